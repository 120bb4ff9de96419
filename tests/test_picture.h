// A valid picture built in code, for the tests and for the helper that
// writes pictures into the package tests' builds. No test framework here.
#ifndef PCXARRAY_TEST_PICTURE_H
#define PCXARRAY_TEST_PICTURE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pcx_header.h"

using bytes = std::vector<std::uint8_t>;

// A little-endian word of a header.
inline void put_word(bytes& h, std::size_t at, unsigned v) {
  h[at] = static_cast<std::uint8_t>(v & 0xFF);
  h[at + 1] = static_cast<std::uint8_t>(v >> 8 & 0xFF);
}

// A 320 x 200 header at 2 bits per pixel, or its 640 x 200 counterpart at
// 1 bit per pixel, with every tested field right and the rest left at zero.
inline bytes valid_header(bool wide = false) {
  bytes h(PCX_HEADER_SIZE, 0);
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = wide ? 1 : 2;
  put_word(h, 8, wide ? 639 : 319);
  put_word(h, 10, 199);
  put_word(h, 12, wide ? 640 : 320);
  put_word(h, 14, 200);
  h[65] = 1;
  put_word(h, 66, 80);
  return h;
}

inline bytes picture(const bytes& data, bool wide = false) {
  const bytes h = valid_header(wide);
  bytes p(h.size() + data.size());
  std::copy(h.begin(), h.end(), p.begin());
  std::copy(data.begin(), data.end(), p.begin() + static_cast<std::ptrdiff_t>(h.size()));
  return p;
}

#endif
