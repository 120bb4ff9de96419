// PNG files built byte by byte, for the tests of what the reader refuses:
// chunks with their CRCs, and image data in stored (uncompressed) deflate
// blocks with its Adler-32, so that any field can be set at will.
#ifndef PCXARRAY_PNG_BYTES_H
#define PCXARRAY_PNG_BYTES_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "test_picture.h"

inline std::uint32_t png_crc(const bytes& b, std::size_t from, std::size_t to) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < to; ++i) {
    crc ^= b[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

inline void put_be(bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk of the given type and data, with its length and CRC.
inline void add_chunk(bytes& png, const char* type, const bytes& data) {
  put_be(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put_be(png, png_crc(png, start, png.size()));
}

// The signature and an IHDR chunk, nothing more.
inline bytes png_head(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                      std::uint8_t colour_type, std::uint8_t interlace = 0) {
  bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  bytes ihdr;
  put_be(ihdr, width);
  put_be(ihdr, height);
  ihdr.insert(ihdr.end(), {depth, colour_type, 0, 0, interlace});
  add_chunk(png, "IHDR", ihdr);
  return png;
}

// The zlib stream of the rows (each with its filter byte) in stored
// blocks of at most 65535 bytes: one for up to that many.
inline bytes zlib_stored(const bytes& rows) {
  bytes z = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(rows.size() - at, 65535);
    const auto k = static_cast<std::uint32_t>(n);
    z.insert(z.end(), {static_cast<std::uint8_t>(at + n == rows.size()),
                       static_cast<std::uint8_t>(k & 0xFF), static_cast<std::uint8_t>(k >> 8),
                       static_cast<std::uint8_t>(~k & 0xFF),
                       static_cast<std::uint8_t>((~k >> 8) & 0xFF)});
    z.insert(z.end(), rows.begin() + static_cast<std::ptrdiff_t>(at),
             rows.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < rows.size());
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : rows) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put_be(z, b << 16 | a);
  return z;
}

#endif
