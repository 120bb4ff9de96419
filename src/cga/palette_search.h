// The choice of palette and background (or foreground) that shows a picture
// best, among those the user left open. Pure.
#ifndef CGA_PALETTE_SEARCH_H
#define CGA_PALETTE_SEARCH_H

#include <optional>
#include <vector>

#include "cga_choice.h"
#include "image.h"
#include "remap.h"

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
  double mean_error = 0;  // the mean Oklab distance the choice was judged by (0 for one candidate)
  // The candidate that came next, when there was more than one.
  std::optional<cga_choice> runner_up;
  // When dithering the closest candidates settled the choice: the picture
  // as quantize gives it with the choice and the same dither, if the
  // search made it (at the picture's own size, or for error diffusion
  // whole after the trial at a smaller size, with the moves the trial
  // found).
  std::optional<quantized> dithered;
  // The picture's colours as count_colours counts them, when the search
  // sorted them.
  std::optional<std::size_t> colours;
};

// The candidate whose nearest colours are closest to the picture's pixels,
// the first of equals. For dithering, the candidates whose mixes of colours
// come closest are found first; when more than one comes near the best,
// each is dithered and the one whose picture looks closest to the source
// (perceived.h) is taken. Candidates must not be empty.
palette_fit choose_palette(const rgb_image& image, const std::vector<cga_choice>& candidates,
                           dither_kind dither = dither_kind::none);

#endif
