#include "check_input.h"

#include <cerrno>

#include "files.h"

namespace {

// Reads what the picture holds, up to CHECK_READ_LIMIT bytes, from fd.
void read_head(int fd, picture_bytes& p) {
  const std::size_t want =
      p.size < CHECK_READ_LIMIT ? static_cast<std::size_t>(p.size) : CHECK_READ_LIMIT;
  p.bytes.resize(want);
  std::size_t have = 0;
  while (have < want) {
    const long got = read_some(fd, p.bytes.data() + have, want - have);
    if (got < 0) {
      p.error = platform::error_text(errno);
      break;
    }
    if (got == 0) {  // it shrank since it was measured: judge what is there
      p.size = have;
      break;
    }
    have += static_cast<std::size_t>(got);
  }
  p.bytes.resize(have);
}

}  // namespace

picture_bytes read_for_check(const std::string& name) {
  picture_bytes p;
  platform::input_file in;
  platform::file_info info;
  p.error = open_regular_file(name, in, info);
  if (p.error.empty()) {
    p.size = static_cast<std::uint64_t>(info.size);
    read_head(in.fd(), p);
  }
  return p;
}

