// cgapcx unpack: a picture that pcxarray takes, decoded into the 16000 bytes
// that cga_unpack_linear() gives (200 lines of 80 bytes, no banks), for a
// DOS program that loads its screens from disk (dos/cga_load.c).
#include <cstdio>
#include <string>
#include <vector>

#include "check_input.h"
#include "commands.h"
#include "files.h"
#include "message.h"
#include "picture_check.h"
#include "picture_input.h"
#include "rle.h"

namespace {

command_end fail(std::FILE* err, const std::string& name, const std::string& why) {
  message::report(err, name, why);
  return {1, {}};
}

}  // namespace

command_end run_unpack(const unpack_options& o, std::FILE* err) {
  const picture_bytes file = read_for_check(o.picture);
  if (!file.error.empty()) return fail(err, o.picture, file.error);
  const std::vector<std::uint8_t>& bytes = file.bytes;
  const check_result r = check_picture(message::shown_name(o.picture), bytes.data(),
                                       bytes.size(), file.size);
  // Only what cga_unpack_linear() takes whole: exactly 200 lines, no run of
  // length 0, nothing after the last line.
  if (!r.accepted) return fail(err, o.picture, "refused by pcxarray (cgapcx check says why)");
  if (!r.sound)
    return fail(err, o.picture, "not exactly 200 lines of data (cgapcx check says why)");
  if (same_file(o.picture, o.output))
    return fail(err, o.output, "output would overwrite the picture");
  const rle_decoded d = decode_rle(bytes.data() + PCX_HEADER_SIZE,
                                   bytes.size() - PCX_HEADER_SIZE, CGA_LINE_BYTES, CGA_LINES);
  const std::string error = replace_file(o.output, d.pixels);
  if (!error.empty()) return fail(err, o.output, error);
  return {0, {}};
}
