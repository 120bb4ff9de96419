// Flat art (few colours in large areas of one colour, as opposed to a
// photo) mapped to CGA pixel values without dithering so that neighbouring
// areas of different colours stay apart. The picture's colours are given
// their pixel values as one assignment, judged by their error and by the
// colour edges it keeps, rather than each colour going to its nearest
// alone. Pure.
#ifndef CGA_ART_H
#define CGA_ART_H

#include <cstdint>
#include <vector>

#include "cga_choice.h"
#include "image.h"
#include "remap.h"

// A colour the user sent to a pixel value (--map).
struct colour_pin {
  rgb colour;
  int value = 0;
};

// The colour a pin stands for: an RGBI colour if it is near one, as the
// picture's colours are taken (with_rgbi_colours).
rgb pin_colour(const colour_pin& pin);

// At most ART_COLOURS opaque colours, and at least ART_FLATNESS of the pairs
// of neighbouring pixels of one colour.
constexpr std::size_t ART_COLOURS = 64;
constexpr double ART_FLATNESS = 0.6;
bool is_flat_art(const rgb_image& image);

struct art_fit {
  cga_choice choice;
  quantized q;              // the pixel values and their mean Oklab error
  double edges_kept = 1.0;  // share of the colour edges that still differ
};

// The candidate and assignment that show the art best: the least of the
// mean error (with a charge for showing a chromatic colour by one of a far
// hue) and a charge for each colour edge lost. A picture of no more colours
// than the screen shows gets one pixel value for each. Pins fix a colour's
// value; wholly transparent pixels are pixel value 0. Candidates must not
// be empty.
art_fit map_art(const rgb_image& image, const std::vector<cga_choice>& candidates,
                const std::vector<colour_pin>& pins);

// The picture with each colour within RGBI_TOLERANCE of an RGBI colour made
// that colour, so that art drawn through a 6-bit DAC matches exactly.
rgb_image with_rgbi_colours(rgb_image image);

// The share of pairs of neighbouring pixels (across and down) that differ
// in the picture and still differ in the pixel values; 1 when none differ.
double edges_kept(const rgb_image& image, const std::vector<std::uint8_t>& values);

#endif
