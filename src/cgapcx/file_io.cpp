#include "file_io.h"

#ifdef _WIN32

// Windows: through pcxarray's platform layer, which takes the names in UTF-8
// and calls the system with them wide, opens every file in binary mode (text
// mode would end a PNG at the 0x1A of its signature and turn LF into CR LF),
// and makes the temporary file so that Ctrl+C, Ctrl+Break or the closing of
// the console removes it.
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform.h"

file_contents read_whole_file(const std::string& name, std::size_t limit) {
  file_contents f;
  platform::input_file in;
  platform::file_info info;
  const int error = in.open(name, info);
  if (error != 0) {
    f.error = platform::error_text(error);
    return f;
  }
  // A device or a pipe could feed the limit's worth of bytes, or never end.
  if (info.kind != platform::file_kind::regular) {
    f.error = info.kind == platform::file_kind::directory ? "is a directory" : "not a regular file";
    return f;
  }
  std::uint8_t block[65536];
  for (;;) {
    const int got = ::_read(in.fd(), block, sizeof block);
    if (got < 0) {
      f.error = platform::error_text(errno);
      break;
    }
    if (got == 0) break;
    if (f.data.size() + static_cast<std::size_t>(got) > limit) {
      f.error = "too large a file (more than " + std::to_string(limit >> 20) + " MiB)";
      break;
    }
    f.data.insert(f.data.end(), block, block + got);
  }
  if (!f.error.empty()) f.data.clear();
  return f;
}

namespace {

bool identity_of(const std::string& name, platform::file_identity& identity) {
  const std::size_t cut = platform::file_name_start(name);
  platform::output_directory directory;
  platform::file_info info;
  if (directory.open(name.substr(0, cut)) != 0 || directory.describe(name.substr(cut), info) != 0)
    return false;
  identity = info.identity;
  return true;
}

}  // namespace

// By volume and file index, so that names differing in case, or in the way
// the directory is written, are seen as one file.
bool same_file(const std::string& a, const std::string& b) {
  platform::file_identity x, y;
  return identity_of(a, x) && identity_of(b, y) && x == y;
}

std::string replace_file(const std::string& target, const std::vector<std::uint8_t>& data) {
  static const bool cleanup_installed = [] {
    platform::install_interrupt_cleanup();
    return true;
  }();
  (void)cleanup_installed;
  const std::size_t cut = platform::file_name_start(target);
  platform::output_directory directory;
  int error = directory.open(target.substr(0, cut));
  if (error != 0) return platform::error_text(error);
  // Refused before a temporary file is made, with the reason a rename over
  // a directory gives elsewhere rather than Windows' "Permission denied".
  platform::file_info info;
  if (directory.describe(target.substr(cut), info) == 0 &&
      info.kind == platform::file_kind::directory)
    return platform::error_text(EISDIR);
  platform::temp_output temp(directory, target.substr(cut), ".cgapcx-");
  if (temp.fd() < 0) return platform::error_text(temp.error());
  std::size_t done = 0;
  while (done < data.size()) {
    const auto part = static_cast<unsigned>(std::min<std::size_t>(data.size() - done, INT_MAX));
    const int put = ::_write(temp.fd(), data.data() + done, part);
    if (put < 0) return platform::error_text(errno);  // temp removes the file
    done += static_cast<std::size_t>(put);
  }
  error = temp.commit();
  return error != 0 ? platform::error_text(error) : std::string();
}

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // mkstemp makes the file 0600; the output gets what a newly created file
  // would.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) error = std::strerror(errno);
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
  std::error_code ec;
  if (error.empty()) std::filesystem::rename(temp, target, ec);
  if (ec) error = ec.message();
  if (!error.empty()) std::remove(temp.c_str());
  return error;
}

#endif
