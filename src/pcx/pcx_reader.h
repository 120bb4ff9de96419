// A reader of every common PCX layout, for pictures to convert. Pure: bytes
// in, pixels out.
#ifndef PCX_PCX_READER_H
#define PCX_PCX_READER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image.h"
#include "pcx_header.h"

// What a colour map of zeros stands for, which says nothing: the display's
// own colours. The reader takes them from its caller, who knows the screen.
struct empty_map_colours {
  std::array<rgb, 16> sixteen;  // up to 4 bits per pixel, EGA planes among them
  std::array<rgb, 4> four;      // 2 bits per pixel, the CGA's
};

// A PCX picture read: its colours, and for pictures of at most 8 bits per
// pixel the pixel values and the colours they stand for.
struct pcx_picture {
  rgb_image image;
  int bits_per_pixel = 0;
  int planes = 0;
  std::vector<std::uint8_t> indices;                       // empty for 24-bit pictures
  std::array<std::uint8_t, COLOUR_MAP_SIZE> colour_map{};  // the header's 16-colour map
  std::string error;                                       // empty when the picture was read
};

// Why read_pcx refuses a picture with this header whatever its data, or
// empty when it reads the layout: the one set of layout rules, which
// cgapcx check's verdict on cgapcx make takes too.
std::string pcx_layout_refusal(const pcx_header& header);

// Bytes a file may hold after the worst-case data and the palette: what
// writers pad with, and more.
constexpr std::size_t PCX_SLACK = 4096;

// The most bytes a picture with this header (one that pcx_layout_refusal
// passes) can hold: the header, its data encoded at worst, an appended
// 256-colour palette and PCX_SLACK. Nothing beyond is read.
std::size_t pcx_file_bound(const pcx_header& header);

// Reads 1, 2, 4 or 8 bits per pixel in 1 to 4 planes: 1-bit monochrome, CGA,
// EGA planes with the header's colour map (`defaults` when it is empty),
// 8 bits with the 256-colour palette after the data (grey without it),
// 24 bits in three planes and 32 in four (the last being opacity). Refuses
// a truncated or inconsistent picture, and declared sizes beyond
// MAX_IMAGE_SIDE and MAX_IMAGE_PIXELS, before it allocates.
pcx_picture read_pcx(const std::uint8_t* data, std::size_t n, const empty_map_colours& defaults);

#endif
