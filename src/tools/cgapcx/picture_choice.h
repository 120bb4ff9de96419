// The colour rules that make and the sprite and tile commands share, so that
// a picture's pixels become the same values whichever command takes it.
#ifndef CGAPCX_PICTURE_CHOICE_H
#define CGAPCX_PICTURE_CHOICE_H

#include <cstdint>
#include <string>
#include <vector>

#include "cga_choice.h"
#include "image.h"
#include "palette_search.h"
#include "remap.h"

// Why --exact refuses the picture under the choice, or nothing: the first
// pixel, row by row, that the choice cannot show exactly.
std::string exact_refusal(const rgb_image& image, const cga_choice& choice);

// A picture's pixel values under one choice for the whole of it, as make
// maps them. Pixels flagged transparent (a sprite's mask) take no part in
// the choice and come out as value 0; `transparent` may be empty.
struct art_values {
  cga_choice choice;
  std::vector<std::uint8_t> values;  // one a pixel, row by row
  std::string error;                 // --exact's refusal, or empty
};
art_values choose_art_values(const rgb_image& image, const std::vector<bool>& transparent,
                             const choice_request& request, dither_kind dither, bool exact);

#endif
