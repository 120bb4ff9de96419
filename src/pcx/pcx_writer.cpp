/*
 * Builds the whole file in one buffer: a zeroed header patched at fixed offsets, then each line
 * packed into bytes and appended run-length encoded. The header must have its full size first,
 * because encoding only adds at the end.
 */
#include "pcx_writer.h"

#include <algorithm>

#include "rle.h"

namespace {

void put_word(std::vector<std::uint8_t>& out, std::size_t at, unsigned v) {
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8 & 0xFF);
}

}  // namespace

std::vector<std::uint8_t> write_cga_pcx(const std::vector<std::uint8_t>& indices,
                                        int bits_per_pixel,
                                        const std::array<std::uint8_t, COLOUR_MAP_SIZE>& colour_map) {
  const auto bits = static_cast<unsigned>(bits_per_pixel);
  // Needs bits of 1 or 2, as 0 would divide by zero; 2 gives 4 pixels per byte and a width of 320.
  const unsigned per_byte = 8 / bits;
  const unsigned width = static_cast<unsigned>(CGA_LINE_BYTES) * per_byte;
  std::vector<std::uint8_t> out(PCX_HEADER_SIZE, 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = static_cast<std::uint8_t>(bits);
  put_word(out, 8, width - 1);
  put_word(out, 10, CGA_LINES - 1);
  put_word(out, 12, width);
  put_word(out, 14, CGA_LINES);
  std::copy(colour_map.begin(), colour_map.end(), out.begin() + COLOUR_MAP_OFFSET);
  out[65] = 1;
  put_word(out, 66, CGA_LINE_BYTES);
  put_word(out, 68, 1);  // palette information: colour
  std::uint8_t line[CGA_LINE_BYTES];
  for (std::size_t y = 0; y < CGA_LINES; ++y) {
    const std::uint8_t* row = indices.data() + y * width;
    for (std::size_t b = 0; b < CGA_LINE_BYTES; ++b) {
      // The first pixel ends in the high bits: values 1, 2, 3, 0 at 2 bits give 0x6C.
      unsigned byte = 0;
      for (unsigned k = 0; k < per_byte; ++k)
        byte = byte << bits | (row[b * per_byte + k] & ((1u << bits) - 1));
      line[b] = static_cast<std::uint8_t>(byte);
    }
    encode_rle_line(line, CGA_LINE_BYTES, out);
  }
  return out;
}
