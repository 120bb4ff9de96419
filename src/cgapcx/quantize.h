// From a picture to CGA pixel values: the choice of palette and background
// (or foreground) that shows it best, the nearest colour of each pixel, and
// dithering. Pure: a picture in, pixel values out.
//
// Colours are compared in Oklab. Art drawn in the RGBI colours (with dark
// yellow AAAA00 taken as colour 6) is matched exactly, so it converts pixel
// for pixel when the palette holds its colours. A pixel that is partly
// transparent is blended in linear light onto the background colour; one
// that is wholly transparent is the background (pixel value 0).
#ifndef CGAPCX_QUANTIZE_H
#define CGAPCX_QUANTIZE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "image.h"
#include "palette.h"

enum class dither_kind { none, ordered, floyd_steinberg, atkinson };

// What the user fixed; whatever is left empty is searched.
struct choice_request {
  bool wide = false;           // 640 x 200 in two colours (mode 6)
  std::optional<int> palette;  // 0, 1 or 2 (2 is mode 5)
  std::optional<bool> high;
  std::optional<int> background;  // 0..15
  std::optional<int> foreground;  // 0..15, mode 6
};

// Every choice the request leaves open, in the order ties are settled:
// palette 1, 0, then 2; low before high; background 0 first; foreground 15
// first.
std::vector<cga_choice> candidate_choices(const choice_request& request);

struct palette_fit {
  cga_choice choice;
  double mean_error = 0;  // the mean Oklab distance the choice was judged by
};

// The candidate whose nearest colours are closest to the picture's pixels,
// the first of equals; for dithering, the one whose mixes of colours come
// closest. Candidates must not be empty.
palette_fit choose_palette(const rgb_image& image, const std::vector<cga_choice>& candidates,
                           dither_kind dither = dither_kind::none);

struct quantized {
  std::vector<std::uint8_t> indices;  // one pixel value per pixel, row by row
  double mean_error = 0;              // mean Oklab distance of each pixel to its colour
};

quantized quantize(const rgb_image& image, const cga_choice& choice, dither_kind dither);

// The number of different colours (with their opacity) in the picture.
std::size_t count_colours(const rgb_image& image);

// The first pixel, row by row, that the choice cannot show exactly.
struct colour_miss {
  int x = 0, y = 0;
  rgb colour;
  std::uint8_t alpha = 255;
};
std::optional<colour_miss> first_colour_outside(const rgb_image& image, const cga_choice& choice);

#endif
