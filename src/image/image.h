// A picture as the readers give it and the converter takes it: sRGB pixels
// row by row from the top left, and their opacity.
#ifndef IMAGE_IMAGE_H
#define IMAGE_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(rgb x, rgb y) { return x.r == y.r && x.g == y.g && x.b == y.b; }
  friend bool operator!=(rgb x, rgb y) { return !(x == y); }
};

struct rgb_image {
  int width = 0, height = 0;
  std::vector<rgb> pixels;
  // One opacity per pixel, 0 transparent to 255 opaque; empty when every
  // pixel is opaque. Transparent parts take the background colour.
  std::vector<std::uint8_t> alpha;

  std::uint8_t alpha_at(std::size_t i) const { return alpha.empty() ? 255 : alpha[i]; }
};

// What a reader gives: the picture, or why there is none.
struct image_result {
  rgb_image image;
  std::string error;  // empty when the picture was read
};

// The largest picture the readers take, in either direction and in all: far
// above any screen, and small enough that a hostile header cannot make them
// allocate much.
constexpr int MAX_IMAGE_SIDE = 16384;
constexpr std::size_t MAX_IMAGE_PIXELS = std::size_t{1} << 24;

#endif
