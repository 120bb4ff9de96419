// PCX pictures as bytes: the run-length encoding and the header of the CGA
// layouts that pcxarray accepts, and a reader of every common PCX layout.
// Pure: bytes in, bytes or pixels out.
#ifndef CGAPCX_PCX_CODEC_H
#define CGAPCX_PCX_CODEC_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image.h"
#include "palette.h"

// Appends the encoding of one scan line: runs of at most 63, a byte of 0xC0
// or above always as a run (even alone), single bytes below 0xC0 as
// themselves. Lines are encoded apart, so no run crosses a line's end.
void encode_rle_line(const std::uint8_t* line, std::size_t n, std::vector<std::uint8_t>& out);

// The whole file of a CGA picture: 320 x 200 at 2 bits per pixel (modes 4
// and 5) or 640 x 200 at 1 (mode 6), one pixel value per pixel, row by row.
// The header has version 5, the screen size in the resolution words, one
// plane of 80 bytes per line, and the choice's colours as RGB triples in the
// first entries of the colour map, the rest zero.
std::vector<std::uint8_t> write_cga_pcx(const std::vector<std::uint8_t>& indices,
                                        const cga_choice& choice);

// The screen a choice needs: 320 or 640 by 200.
inline int screen_width(const cga_choice& choice) { return choice.mode == 6 ? 640 : 320; }
constexpr int SCREEN_HEIGHT = 200;

// A PCX picture read: its colours, and for pictures of at most 8 bits per
// pixel the pixel values and the colours they stand for.
struct pcx_picture {
  rgb_image image;
  int bits_per_pixel = 0;
  int planes = 0;
  std::vector<std::uint8_t> indices;          // empty for 24-bit pictures
  std::array<std::uint8_t, 48> colour_map{};  // the header's 16-colour map
  std::string error;                          // empty when the picture was read
};

// Reads 1, 2, 4 or 8 bits per pixel in 1 to 4 planes: 1-bit monochrome, CGA,
// EGA planes with the header's colour map (the RGBI colours when it is
// empty), 8 bits with the 256-colour palette after the data (grey without
// it), 24 bits in three planes and 32 in four (the last being opacity).
// Refuses a truncated or inconsistent picture, and declared sizes beyond
// MAX_IMAGE_SIDE and MAX_IMAGE_PIXELS, before it allocates.
pcx_picture read_pcx(const std::uint8_t* data, std::size_t n);

#endif
