// cgapcx check, pure: the bytes of a picture in, what pcxarray makes of it
// out, in lines of text. The header verdict comes from HEADER_RULES, the
// table pcxarray's own check loops over, so the two cannot disagree; the
// data is decoded to say what the header alone does not.
#ifndef CGA_CHECK_H
#define CGA_CHECK_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cga_choice.h"
#include "pcx_header.h"

// The most a check reads of a picture: the header, the worst run-length
// encoding of the 200 lines of 80 bytes (two bytes per data byte), an
// appended 769-byte palette and room for more. What lies beyond is counted
// from the file's size, not read.
constexpr std::size_t CHECK_READ_LIMIT =
    PCX_HEADER_SIZE + 2 * CGA_LINES * CGA_LINE_BYTES + VGA_PALETTE_SIZE + 4096;

struct check_result {
  bool accepted = false;  // pcxarray takes the picture (its header check)
  bool sound = false;     // accepted, and the data is exactly 200 lines
  // The fields whose rule failed, by their names in pcx_header, in the
  // table's order.
  std::vector<std::string> failed_fields;
  // What to print, one finding a line, each to follow "NAME: ".
  std::vector<std::string> lines;
  // For an accepted picture: its width, and the mode and colours its colour
  // map names, if it names CGA ones.
  unsigned width = 0;
  std::optional<cga_choice> choice;
};

// Checks a picture of file_size bytes whose first n bytes (n <= file_size,
// as many as the reader took) are at bytes. Like pcxarray, it reads the
// bytes missing from a header shorter than 128 as 255. The name goes into
// the cgapcx make command suggested for a refused picture.
check_result check_picture(const std::string& name, const std::uint8_t* bytes, std::size_t n,
                           std::uint64_t file_size);

// The verdict as one line of key=value words for build systems, which must
// not depend on the wording of the lines above: accepted=0, or accepted=1
// sound=0|1 width=320|640 and either mode=none (the colour map names no CGA
// colours) or mode=4|5|6 colour_select=0xHH bits_per_pixel=1|2
// colours=RGBI,... and last description=TEXT, which takes the rest of the
// line ("palette 1 high, background 0").
std::string build_line(const check_result& result);

#endif
