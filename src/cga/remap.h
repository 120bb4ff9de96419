// From a picture to CGA pixel values once the choice is made: the nearest
// colour of each pixel, ordered dithering, error diffusion or the search that
// starts from it (diffusion.h).
// Pure: a picture in, pixel values out.
//
// Colours are compared in Oklab. Art drawn in the RGBI colours (with dark
// yellow AAAA00 taken as colour 6) is matched exactly, so it converts pixel
// for pixel when the palette holds its colours. A pixel that is partly
// transparent is blended in linear light onto the background colour; one
// that is wholly transparent is the background (pixel value 0).
#ifndef CGA_REMAP_H
#define CGA_REMAP_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "cga_choice.h"
#include "colour_space.h"
#include "image.h"

enum class dither_kind { none, ordered, floyd_steinberg, atkinson, best };

struct quantized {
  std::vector<std::uint8_t> indices;  // one pixel value per pixel, row by row
  double mean_error = 0;              // mean Oklab distance of each pixel to its colour
};

// Without with_error, mean_error is left 0: a trial that is judged
// otherwise need not pay a cube root a colour for it. pixel_labs, when
// given, is each pixel's colour in Oklab (before any blending), which
// pictures tried on several screens need work out only once; nearest colours
// and ordered dithering take it from there.
quantized quantize(const rgb_image& image, const cga_choice& choice, dither_kind dither,
                   bool with_error = true, const std::vector<oklab>* pixel_labs = nullptr);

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
