// The driver's calls to the operating system, behind one small interface so
// that each system has a half of its own: platform_posix.cpp for Linux and
// the other POSIX systems, platform_win.cpp for Windows. Nothing here names a
// system type. Error codes are errno values, which the Windows C runtime has
// as well, and descriptors are C runtime descriptors, which the core's
// reader and writer take.
#ifndef SYS_PLATFORM_H
#define SYS_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "path.h"

namespace platform {

// The text for an error code, as strerror gives it.
std::string error_text(int error);

// file_name_start, where the file part of a path starts, is in path.h.

// What tells two names of one file apart from two files: the device and
// inode number on POSIX, the volume serial number and file index on Windows.
struct file_identity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const file_identity& other) const {
    return volume == other.volume && file == other.file;
  }
};

enum class file_kind { regular, directory, other };

struct file_info {
  file_identity identity;
  file_kind kind = file_kind::other;
  std::int64_t size = 0;  // in bytes, as the file system says
};

// The picture, open for reading.
class input_file {
 public:
  input_file() = default;
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;
  ~input_file();

  // Opens the named file for reading and says what it is: 0 and info, or
  // the error. Opening never waits (for a FIFO's writer, say), and only a
  // regular file is made ready to read; nothing is read here.
  int open(const std::string& name, file_info& info);
  // Reads one byte, to tell whether the file goes on where it stands:
  // 0 and more, or the error.
  int read_past_end(bool& more);
  // Tells the system that the file will be read once from start to end.
  void advise_sequential();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// The directory that is to hold the output.
class output_directory {
 public:
  output_directory() = default;
  output_directory(const output_directory&) = delete;
  output_directory& operator=(const output_directory&) = delete;
  ~output_directory();

  // Opens the directory part of the output's path, as file_name_start
  // splits it ("" is the current directory): 0, or the error.
  int open(const std::string& directory);
  // What the entry called name (no directory part) is, links followed:
  // 0 and info, or the error (ENOENT when there is no such entry).
  int describe(const std::string& name, file_info& info) const;

 private:
  friend class temp_output;
  std::string path_;
  std::intptr_t handle_ = -1;
};

// A new file beside the output, in the output's directory, that replaces
// the output only once it is complete. Until then, and if anything fails, the
// output is left as it was, and the file is removed again when the object
// goes, or when a signal ends the run (see install_interrupt_cleanup).
class temp_output {
 public:
  // Creates the file in directory, which must stay open while this object
  // lives, named prefix and six letters (the prefix names the tool, so that a
  // file left by SIGKILL says whose it is; at most 20 characters); error()
  // tells why when fd() is negative.
  temp_output(const output_directory& directory, const std::string& target,
              const char* prefix = ".pcxarray-");
  temp_output(const temp_output&) = delete;
  temp_output& operator=(const temp_output&) = delete;
  ~temp_output();

  int fd() const { return fd_; }
  int error() const { return error_; }

  // Gives the file the permissions that a newly created file gets, closes it
  // and renames it over the target, checking every step: 0, or the error.
  int commit();

 private:
  const output_directory& directory_;
  std::string target_;
  std::string name_;
  int fd_ = -1;
  int error_ = 0;
  bool created_ = false;
  bool committed_ = false;
};

// Makes the signals that end a run remove the temporary file first (all but
// those that were ignored when the run started, which stay ignored), and
// turns a file-size limit into a failed write instead of a kill.
void install_interrupt_cleanup();

// Asks the C library to keep the memory a run frees for the run's next
// allocations, neither handing it back to the system nor taking large
// blocks from the system one by one: a run's buffers come and go in turn,
// and each page the system hands out afresh costs a fault. Only speed
// depends on it (nothing where the library has no such setting).
void keep_freed_memory();

// Removes the temporary file at once, for a run that must end where it is
// (out of memory). Safe to call when there is none.
void discard_temp_now();

}  // namespace platform

#endif
