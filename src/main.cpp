// pcxarray PICTURE: checks that PICTURE is a CGA-layout PCX picture and
// writes its data bytes, still run-length encoded, as C source beside it.
// A refused picture or a wrong argument count is silent and exits 0; a
// conversion that fails after the picture was accepted prints one line and
// exits 1, leaving the picture and any older output as they were.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "c_writer.h"
#include "pcx_header.h"

namespace {

// Cuts at the first space, full stop or line feed that follows the first
// character outside that set, so TITLE.PCX gives TITLE, .hidden.pcx gives
// .hidden and LOGO stays LOGO. Only the file part is cut: a full stop in a
// directory name must not send the output elsewhere.
std::string derive_base_name(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t file = slash == std::string::npos ? 0 : slash + 1;
  const char* const delimiters = " .\n";
  const std::size_t start = name.find_first_not_of(delimiters, file);
  if (start == std::string::npos) return name;
  return name.substr(0, name.find_first_of(delimiters, start));
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int fail(std::FILE* err, const std::string& name, const char* why) {
  std::fprintf(err, "pcxarray: %s: %s\n", name.c_str(), why);
  return 1;
}

// The temporary file's name, for the signal handler: an interrupted run must
// not leave it behind.
char pending_temp[4096];

// Installed with SA_RESETHAND, so raising the signal again ends the process
// the way the signal would have.
extern "C" void remove_pending_temp(int sig) {
  if (pending_temp[0] != '\0') ::unlink(pending_temp);
  std::raise(sig);
}

// The listing goes to a temporary file beside the output, which is renamed
// over the output only once it is complete: a failure at any point leaves the
// older output whole and no temporary file behind.
class temp_output {
 public:
  explicit temp_output(const std::string& target)
      : target_(target), path_(directory_of(target) + "/.pcxarray-XXXXXX") {
    if (path_.size() >= sizeof pending_temp) {
      errno = ENAMETOOLONG;
      return;
    }
    fd_ = ::mkostemp(&path_[0], O_CLOEXEC);
    if (fd_ >= 0) std::memcpy(pending_temp, path_.c_str(), path_.size() + 1);
    created_ = fd_ >= 0;
  }
  temp_output(const temp_output&) = delete;
  temp_output& operator=(const temp_output&) = delete;

  ~temp_output() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !committed_) ::unlink(path_.c_str());
    pending_temp[0] = '\0';
  }

  int fd() const { return fd_; }

  // mkstemp makes the file 0600; the output gets what a newly created file
  // would get. Every step is checked, the close included, as a full disk may
  // show itself only there.
  bool commit(mode_t mode) {
    if (::fchmod(fd_, mode) != 0) return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return false;
    if (::rename(path_.c_str(), target_.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

 private:
  std::string target_;
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
  bool committed_ = false;
};

class input_file {
 public:
  explicit input_file(const std::string& name) : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {}
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;
  ~input_file() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

// Returns 0 when the source was written, -1 when the picture was refused
// (nothing printed, nothing written) and 1 when the conversion failed after
// the picture was accepted (one line printed to err, nothing changed).
int convert_picture(const std::string& name, std::FILE* err) {
  const std::string base_name = derive_base_name(name);
  const std::string output_name = base_name + ".c";

  if (check_pcx_header(name.c_str()) != 0) return -1;

  const input_file picture(name);
  if (picture.fd() < 0) return fail(err, name, std::strerror(errno));
  struct stat picture_stat;
  if (::fstat(picture.fd(), &picture_stat) != 0) return fail(err, name, std::strerror(errno));
  if (!S_ISREG(picture_stat.st_mode)) return fail(err, name, "not a regular file");

  // Creating the output must never empty the picture: not when the picture is
  // named like the output, nor through a link of that name.
  struct stat output_stat;
  if (::stat(output_name.c_str(), &output_stat) == 0) {
    if (output_stat.st_dev == picture_stat.st_dev && output_stat.st_ino == picture_stat.st_ino)
      return fail(err, output_name, "output would overwrite the picture");
    if (S_ISDIR(output_stat.st_mode)) return fail(err, output_name, std::strerror(EISDIR));
  }

  // Files of 68 to 127 bytes pass the check with no data after the header.
  const std::int64_t input_length = picture_stat.st_size;
  const std::int64_t data_length =
      input_length > static_cast<std::int64_t>(PCX_HEADER_SIZE)
          ? input_length - static_cast<std::int64_t>(PCX_HEADER_SIZE)
          : 0;
  if (data_length > 0 &&
      ::lseek(picture.fd(), static_cast<off_t>(PCX_HEADER_SIZE), SEEK_SET) < 0)
    return fail(err, name, std::strerror(errno));
  ::posix_fadvise(picture.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);

  temp_output output(output_name);
  if (output.fd() < 0) return fail(err, output_name, std::strerror(errno));

  const write_result written =
      write_c_array(output.fd(), picture.fd(), c_identifier(base_name), data_length);
  switch (written.failure) {
    case write_failure::none:
      break;
    case write_failure::input_read:
      return fail(err, name, std::strerror(written.error));
    case write_failure::input_ended:
      return fail(err, name, "unexpected end of file");
    case write_failure::output_write:
      return fail(err, output_name, std::strerror(written.error));
  }
  if (!output.commit(new_file_mode())) return fail(err, output_name, std::strerror(errno));
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2) return 0;
  // A file-size limit should end in a message and a removed temporary file,
  // not in a kill by SIGXFSZ.
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction cleanup {};
  cleanup.sa_handler = remove_pending_temp;
  cleanup.sa_flags = static_cast<int>(SA_RESETHAND);
  for (const int sig : {SIGHUP, SIGINT, SIGTERM}) ::sigaction(sig, &cleanup, nullptr);
  return convert_picture(argv[1], stderr) == 1 ? 1 : 0;
}
