// cgapcx check. Reads each picture (at most CHECK_READ_LIMIT
// bytes of it, and never more than its size), has check_picture judge it
// and prints the findings, one "NAME: ..." line each, to out; a picture that
// cannot be read gets one "cgapcx: NAME: reason" line on err. With
// --format=cmake each picture gets one line of key=value words instead.
#include <cerrno>
#include <cstring>
#include <vector>

#include "commands.h"
#include "files.h"
#include "formats.h"
#include "message.h"
#include "picture_check.h"

namespace {

struct picture_bytes {
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;  // the file's size, which may be more than was read
  std::string error;       // why it could not be read; empty when it was
};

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

picture_bytes read_picture(const std::string& name) {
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

}  // namespace

command_end run_check(const check_options& options, std::FILE* out, std::FILE* err) {
  int status = 0;
  for (const std::string& picture : options.pictures) {
    const picture_bytes p = read_picture(picture);
    if (!p.error.empty()) {
      message::report(err, picture, p.error);
      status = 1;
      continue;
    }
    const std::string shown = message::shown_name(picture);
    // A picture of another kind gets one line saying what it is, not the
    // header fields its bytes would make.
    const picture_format format = format_of(p.bytes.data(), p.bytes.size());
    if (options.format == check_format::text && format != picture_format::pcx &&
        format != picture_format::unknown) {
      std::fprintf(out, "%s: not a PCX picture but a %s; make one with: cgapcx make %s %s\n",
                   shown.c_str(), format_name(format), shown.c_str(), "OUTPUT.PCX");
      status = 1;
      continue;
    }
    const check_result r = check_picture(shown, p.bytes.data(), p.bytes.size(), p.size);
    if (options.format == check_format::cmake) {
      std::fprintf(out, "%s\n", build_line(r).c_str());
    } else {
      for (const std::string& line : r.lines)
        std::fprintf(out, "%s: %s\n", shown.c_str(), line.c_str());
    }
    if (!r.sound) status = 1;
  }
  if (std::fflush(out) != 0) {
    message::report(err, "standard output", std::strerror(errno));
    return {1, {}};
  }
  return {status, {}};
}
