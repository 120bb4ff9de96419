// What check, header and unpack read of a picture: at most CHECK_READ_LIMIT
// bytes of it, and never more than its size, which check_picture takes.
#ifndef CGAPCX_CHECK_INPUT_H
#define CGAPCX_CHECK_INPUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "picture_check.h"

struct picture_bytes {
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;  // the file's size, which may be more than was read
  std::string error;       // why it could not be read; empty when it was
};

picture_bytes read_for_check(const std::string& name);

#endif
