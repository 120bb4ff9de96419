// cgapcx check, pure: the bytes of a picture in, what pcxarray makes of it
// out, in lines of text. The header verdict comes from HEADER_RULES, the
// table pcxarray's own check loops over, so the two cannot disagree; the
// data is decoded to say what the header alone does not.
#ifndef CGAPCX_CHECK_H
#define CGAPCX_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The most a check reads of a picture: the header, the worst run-length
// encoding of the 200 lines of 80 bytes (two bytes per data byte), an
// appended 769-byte palette and room for more. What lies beyond is counted
// from the file's size, not read.
constexpr std::size_t CHECK_READ_LIMIT = 128 + 2 * 200 * 80 + 769 + 4096;

struct check_result {
  bool accepted = false;  // pcxarray takes the picture (its header check)
  bool sound = false;     // accepted, and the data is exactly 200 lines
  // The fields whose rule failed, by their names in pcx_header, in the
  // table's order.
  std::vector<std::string> failed_fields;
  // What to print, one finding a line, each to follow "NAME: ".
  std::vector<std::string> lines;
};

// Checks a picture of file_size bytes whose first n bytes (n <= file_size,
// as many as the reader took) are at bytes. Like pcxarray, it reads the
// bytes missing from a header shorter than 128 as 255. The name goes into
// the cgapcx make command suggested for a refused picture.
check_result check_picture(const std::string& name, const std::uint8_t* bytes, std::size_t n,
                           std::uint64_t file_size);

// A file name as it can be shown in a one-line message: control bytes and
// DEL as \xHH, the rest as given.
std::string printable_name(const std::string& name);

#endif
