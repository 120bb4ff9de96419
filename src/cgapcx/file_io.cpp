#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

file_contents read_whole_file(const std::string& name, std::size_t limit) {
  file_contents f;
  // A device or a FIFO could feed the limit's worth of bytes, or never end.
  std::error_code ec;
  const auto status = std::filesystem::status(name, ec);
  if (!ec && std::filesystem::is_directory(status)) {
    f.error = "is a directory";
    return f;
  }
  if (!ec && !std::filesystem::is_regular_file(status)) {
    f.error = "not a regular file";
    return f;
  }
  std::FILE* in = std::fopen(name.c_str(), "rb");
  if (in == nullptr) {
    f.error = std::strerror(errno);
    return f;
  }
  std::uint8_t block[65536];
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, in);
    if (f.data.size() + got > limit) {
      f.error = "too large a file (more than " + std::to_string(limit >> 20) + " MiB)";
      break;
    }
    f.data.insert(f.data.end(), block, block + got);
    if (got < sizeof block) {
      if (std::ferror(in)) f.error = std::strerror(errno);
      break;
    }
  }
  std::fclose(in);
  if (!f.error.empty()) f.data.clear();
  return f;
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

namespace {

// The temporary file being written, for the signal handler: a run ended by
// SIGINT or SIGTERM (or SIGHUP) removes it first.
char pending_temp[4096];

extern "C" void remove_pending_temp(int sig) {
  if (pending_temp[0] != '\0') std::remove(pending_temp);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM,
#ifdef SIGHUP
                                   SIGHUP
#endif
};

// Removes the file on the signals above while it lives, except those that
// were ignored when the run started (nohup), which stay ignored.
class pending_file {
 public:
  pending_file() {
    for (const int sig : CLEANUP_SIGNALS)
      if (std::signal(sig, remove_pending_temp) == SIG_IGN) std::signal(sig, SIG_IGN);
  }
  void set(const std::string& path) {
    if (path.size() < sizeof pending_temp) std::memcpy(pending_temp, path.c_str(), path.size() + 1);
  }
  pending_file(const pending_file&) = delete;
  pending_file& operator=(const pending_file&) = delete;
  ~pending_file() {
    for (const int sig : CLEANUP_SIGNALS)
      if (std::signal(sig, SIG_DFL) == SIG_IGN) std::signal(sig, SIG_IGN);
    pending_temp[0] = '\0';
  }
};

}  // namespace

std::string replace_file(const std::string& target, const std::vector<std::uint8_t>& data) {
  std::string temp = target + ".XXXXXX";
  pending_file pending;
  const int fd = ::mkstemp(&temp[0]);
  if (fd < 0) return std::strerror(errno);
  pending.set(temp);
  std::string error;
#ifdef _WIN32
  if (::_setmode(fd, _O_BINARY) < 0) error = std::strerror(errno);
#else
  // mkstemp makes the file 0600; the output gets what a newly created file
  // would.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) error = std::strerror(errno);
#endif
  std::size_t done = 0;
  while (error.empty() && done < data.size()) {
    const auto put =
        ::write(fd, data.data() + done,
                static_cast<unsigned>(std::min<std::size_t>(data.size() - done, 1 << 30)));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0)
      error = std::strerror(errno);
    else
      done += static_cast<std::size_t>(put);
  }
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
  // std::filesystem::rename replaces an existing target on Windows too.
  std::error_code ec;
  if (error.empty()) std::filesystem::rename(temp, target, ec);
  if (ec) error = ec.message();
  if (!error.empty()) std::remove(temp.c_str());
  return error;
}
