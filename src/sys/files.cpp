#include "files.h"

// Through pcxarray's platform layer on every system, so that cgapcx handles
// files as pcxarray does: the input is opened once and never waited on (a
// FIFO or a device is refused before a byte is read); the temporary file is
// made beside the output, through the output directory's descriptor where
// the system has one, and replaces the output only when it is whole; the
// signals that end a run (Ctrl+C, Ctrl+Break or the console's closing on
// Windows) remove it first. On Windows the layer also takes the names in
// UTF-8 and calls the system with them wide, and opens every file in binary
// mode (text mode would end a PNG at the 0x1A of its signature and turn LF
// into CR LF).
#include <algorithm>
#include <cerrno>
#include <climits>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "message.h"
#include "platform.h"

long read_some(int fd, std::uint8_t* buffer, std::size_t size) {
  const auto part = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
#ifdef _WIN32
  return ::_read(fd, buffer, part);
#else
  for (;;) {
    const ssize_t got = ::read(fd, buffer, part);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
#endif
}

long write_some(int fd, const std::uint8_t* data, std::size_t size) {
  const auto part = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
#ifdef _WIN32
  return ::_write(fd, data, part);
#else
  for (;;) {
    const ssize_t put = ::write(fd, data, part);
    if (put >= 0 || errno != EINTR) return static_cast<long>(put);
  }
#endif
}

std::string open_regular_file(const std::string& name, platform::input_file& in,
                              platform::file_info& info) {
  const int error = in.open(name, info);
  // A socket cannot be opened at all (ENXIO), nor can a FIFO or device
  // node whose other end is missing: none of them is a picture.
  if (error == ENXIO) return "not a regular file";
  if (error != 0) return platform::error_text(error);
  if (info.kind == platform::file_kind::directory) return "is a directory";
  if (info.kind != platform::file_kind::regular) return "not a regular file";
  return {};
}

std::string input_reader::open(const std::string& name) {
  return open_regular_file(name, in_, info_);
}

std::string input_reader::read_until(std::size_t want) {
  while (!ended_ && data_.size() < want) {
    // In blocks of at most 64 KiB past what the size says, so that a file
    // that grows cannot make the buffer leap.
    const std::size_t known = info_.size > 0 ? static_cast<std::size_t>(info_.size) : 0;
    const std::size_t goal = std::min(want, std::max(known, data_.size()) + 65536);
    const std::size_t have = data_.size();
    data_.resize(goal);
    const long got = read_some(in_.fd(), data_.data() + have, goal - have);
    if (got < 0) {
      const int error = errno;
      data_.clear();
      return platform::error_text(error);
    }
    data_.resize(have + static_cast<std::size_t>(got));
    if (got == 0) ended_ = true;
  }
  return {};
}

std::size_t input_reader::read_past(std::uint8_t* buffer, std::size_t size, std::string& why) {
  if (ended_) return 0;
  const long got = read_some(in_.fd(), buffer, size);
  if (got < 0) {
    why = platform::error_text(errno);
    return 0;
  }
  if (got == 0) ended_ = true;
  return static_cast<std::size_t>(got);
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

// By the files' identities (device and inode, or on Windows volume and file
// index), so that names differing in the way the directory is written, or on
// Windows in case, are seen as one file.
bool same_file(const std::string& a, const std::string& b) {
  platform::file_identity x, y;
  return identity_of(a, x) && identity_of(b, y) && x == y;
}

namespace {

// The refusal of output_refusal, in its opened directory.
std::string refusal_in(const platform::output_directory& directory, const std::string& file) {
  // "d/" names the directory itself, which the file part leaves empty.
  if (file.empty()) return platform::error_text(EISDIR);
  platform::file_info info;
  const int error = directory.describe(file, info);
  if (error == ENOENT) return {};  // a new file, or a link to none
  if (error != 0) return platform::error_text(error);
  // With the reason a rename over a directory gives on POSIX (Windows
  // would say "Permission denied").
  if (info.kind == platform::file_kind::directory) return platform::error_text(EISDIR);
  if (info.kind != platform::file_kind::regular) return "not a regular file";
  return {};
}

}  // namespace

namespace {

// What is missing when the output's directory gives ENOENT is the
// directory, not the file: it is named. (Windows opens no directory, and
// finds out on making the temporary file.)
std::string directory_error(const std::string& target, std::size_t cut, int error) {
  if (error == ENOENT)
    return "no directory " + message::shown_name(target.substr(0, cut > 1 ? cut - 1 : cut)) +
           " to write into";
  return platform::error_text(error);
}

}  // namespace

std::string output_refusal(const std::string& target) {
  const std::size_t cut = platform::file_name_start(target);
  platform::output_directory directory;
  const int error = directory.open(target.substr(0, cut));
  if (error != 0) return directory_error(target, cut, error);
  return refusal_in(directory, target.substr(cut));
}

std::string replace_file(const std::string& target, const std::vector<std::uint8_t>& data) {
  // Only make and show write a file, once each; the cleanup goes in then,
  // as a second call would change nothing.
  platform::install_interrupt_cleanup();
  const std::size_t cut = platform::file_name_start(target);
  platform::output_directory directory;
  int error = directory.open(target.substr(0, cut));
  if (error != 0) return directory_error(target, cut, error);
  // Asked again here, in the directory that is written to, before a
  // temporary file is made.
  if (std::string why = refusal_in(directory, target.substr(cut)); !why.empty()) return why;
  const std::string prefix = std::string(".") + message::program() + "-";
  platform::temp_output temp(directory, target.substr(cut), prefix.c_str());
  if (temp.fd() < 0)
    return cut > 0 ? directory_error(target, cut, temp.error()) : platform::error_text(temp.error());
  std::size_t done = 0;
  while (done < data.size()) {
    const long put = write_some(temp.fd(), data.data() + done, data.size() - done);
    if (put < 0) return platform::error_text(errno);  // temp removes the file
    done += static_cast<std::size_t>(put);
  }
  error = temp.commit();
  return error != 0 ? platform::error_text(error) : std::string();
}
