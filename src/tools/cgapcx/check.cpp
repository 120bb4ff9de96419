// cgapcx check. Reads each picture (at most CHECK_READ_LIMIT
// bytes of it, and never more than its size), has check_picture judge it
// and prints the findings, one "NAME: ..." line each, to out; a picture that
// cannot be read gets one "cgapcx: NAME: reason" line on err. With
// --format=cmake each picture gets one line of key=value words instead.
#include <cerrno>
#include <cstring>
#include <vector>

#include "check_input.h"
#include "commands.h"
#include "files.h"
#include "message.h"
#include "picture_check.h"


namespace {

// Checks one picture and prints its findings: true when it is sound.
bool check_one(const std::string& picture, check_format format, std::FILE* out,
               std::FILE* err) {
  const picture_bytes p = read_for_check(picture);
  if (!p.error.empty()) {
    message::report(err, picture, p.error);
    return false;
  }
  const std::string shown = message::shown_name(picture);
  const check_result r = check_picture(shown, p.bytes.data(), p.bytes.size(), p.size);
  if (format == check_format::cmake) {
    std::fprintf(out, "%s\n", build_line(r).c_str());
  } else {
    for (const std::string& line : r.lines)
      std::fprintf(out, "%s: %s\n", shown.c_str(), line.c_str());
  }
  return r.sound;
}

}  // namespace

command_end run_check(const check_options& options, std::FILE* out, std::FILE* err) {
  int status = 0;
  for (const std::string& picture : options.pictures) {
    reading(picture);
    if (!check_one(picture, options.format, out, err)) status = 1;
  }
  if (std::fflush(out) != 0) {
    message::report(err, "standard output", std::strerror(errno));
    return {1, {}};
  }
  return {status, {}};
}
