// The POSIX half of platform.h.
#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform {

namespace {

// The temporary file's name, for the signal handler: an interrupted run must
// not leave it behind.
char pending_temp[4096];

// Installed with SA_RESETHAND, so raising the signal again ends the process
// the way the signal would have.
extern "C" void remove_pending_temp(int sig) {
  if (pending_temp[0] != '\0') ::unlink(pending_temp);
  std::raise(sig);
}

file_info info_of(const struct stat& st) {
  file_info info;
  info.identity.volume = static_cast<std::uint64_t>(st.st_dev);
  info.identity.file = static_cast<std::uint64_t>(st.st_ino);
  info.kind = S_ISREG(st.st_mode)   ? file_kind::regular
              : S_ISDIR(st.st_mode) ? file_kind::directory
                                    : file_kind::other;
  info.size = static_cast<std::int64_t>(st.st_size);
  return info;
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string error_text(int error) { return std::strerror(error); }

std::size_t file_name_start(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

input_file::~input_file() {
  if (fd_ >= 0) ::close(fd_);
}

int input_file::open(const std::string& name) {
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  return fd_ >= 0 ? 0 : errno;
}

int input_file::describe(file_info& info) const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return errno;
  info = info_of(st);
  return 0;
}

int input_file::seek(std::int64_t offset) {
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

void input_file::advise_sequential() { ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }

output_directory::~output_directory() = default;

int output_directory::open(const std::string& directory) {
  path_ = directory;
  return 0;
}

int output_directory::describe(const std::string& name, file_info& info) const {
  struct stat st;
  if (::stat((path_ + name).c_str(), &st) != 0) return errno;
  info = info_of(st);
  return 0;
}

// mkstemp makes the file 0600; commit gives it what a newly created file
// would get.
temp_output::temp_output(const output_directory& directory, const std::string& target)
    : directory_(directory),
      target_(directory.path_ + target),
      name_((directory.path_.empty() ? std::string("./") : directory.path_) +
            ".pcxarray-XXXXXX") {
  if (name_.size() >= sizeof pending_temp) {
    error_ = ENAMETOOLONG;
    return;
  }
  fd_ = ::mkostemp(&name_[0], O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  std::memcpy(pending_temp, name_.c_str(), name_.size() + 1);
  created_ = true;
}

temp_output::~temp_output() {
  if (fd_ >= 0) ::close(fd_);
  if (created_ && !committed_) ::unlink(name_.c_str());
  pending_temp[0] = '\0';
}

// Every step is checked, the close included, as a full disk may show itself
// only there.
int temp_output::commit() {
  if (::fchmod(fd_, new_file_mode()) != 0) return errno;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return errno;
  if (::rename(name_.c_str(), target_.c_str()) != 0) return errno;
  committed_ = true;
  return 0;
}

void install_interrupt_cleanup() {
  // A file-size limit should end in a message and a removed temporary file,
  // not in a kill by SIGXFSZ.
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction cleanup {};
  cleanup.sa_handler = remove_pending_temp;
  cleanup.sa_flags = static_cast<int>(SA_RESETHAND);
  for (const int sig : {SIGHUP, SIGINT, SIGTERM}) ::sigaction(sig, &cleanup, nullptr);
}

}  // namespace platform
