// Whole files in and out, for the drivers. Kept small and plain: the only
// code of cgapcx that knows how the system names, opens and replaces files
// (pcxarray streams through platform.h itself).
#ifndef SYS_FILES_H
#define SYS_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform.h"

// Opens the named file for reading, refusing anything but a regular file
// before a byte is read from it (a FIFO, a device or a directory could block,
// never end or be no picture at all): the error, or empty when `in` is open
// and `info` says what the file is.
std::string open_regular_file(const std::string& name, platform::input_file& in,
                              platform::file_info& info);

// The C runtime's read, at most INT_MAX bytes a call: the count, 0 at the
// end, or -1 and errno on failure. A call cut short by a signal is made
// again.
long read_some(int fd, std::uint8_t* buffer, std::size_t size);

// As read_some, for writing: the count written, or -1 and errno.
long write_some(int fd, const std::uint8_t* data, std::size_t size);

// A regular file opened once and read in parts: first the bytes that tell
// its format, then only as far as that format can need, so that what a file
// holds beyond that is never read.
class input_reader {
 public:
  // Opens the file, refusing anything but a regular file as
  // open_regular_file does: the error, or empty.
  std::string open(const std::string& name);
  // Reads on until `data()` holds `want` bytes or the file ends: the error
  // (and then no data), or empty.
  std::string read_until(std::size_t want);
  const std::vector<std::uint8_t>& data() const { return data_; }
  // Reads up to `size` bytes past `data()` into `buffer`, which `data()`
  // does not keep, for a reader that takes the file a piece at a time: how
  // many, 0 at the end of the file; or the error in `why`, and 0.
  std::size_t read_past(std::uint8_t* buffer, std::size_t size, std::string& why);
  // The file's size as opening it found it.
  std::uint64_t size() const { return info_.size > 0 ? static_cast<std::uint64_t>(info_.size) : 0; }

 private:
  platform::input_file in_;
  platform::file_info info_;
  std::vector<std::uint8_t> data_;
  bool ended_ = false;
};

// True when both names lead to one existing file.
bool same_file(const std::string& a, const std::string& b);

// Why `target` cannot be written, or empty: an existing output must be a
// regular file, or a link to one (the link is followed to look, and then
// replaced itself, as pcxarray does). A directory, a device, a FIFO or a
// socket is refused, as a rename would put a file in its place. Asked before
// the input is read, so that a refusal costs nothing.
std::string output_refusal(const std::string& target);

// Writes the bytes to a new temporary file beside `target` and renames it to
// `target`, so that a failed run leaves any older file whole and no
// temporary file behind. Returns the error, or an empty string.
std::string replace_file(const std::string& target, const std::vector<std::uint8_t>& data);

#endif
