#include "picture_choice.h"

#include <cstdio>

#include "art.h"
#include "remap.h"

namespace {

std::string hex(rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

}  // namespace

std::string exact_refusal(const rgb_image& image, const cga_choice& choice) {
  const auto miss = first_colour_outside(image, choice);
  if (!miss) return {};
  const std::string where = " at " + std::to_string(miss->x) + "," + std::to_string(miss->y);
  if (miss->alpha != 255)
    return "pixel " + hex(miss->colour) + " with opacity " + std::to_string(miss->alpha) + where +
           " is partly transparent (--exact)";
  return "colour " + hex(miss->colour) + where + " is not in " + choice.describe() + " (--exact)";
}

namespace {

// Flat art without dithering, as make maps it: its colours assigned as one
// so that its shapes stay apart, the mask's pixels transparent (value 0).
// False when the picture is no flat art.
bool map_as_art(const rgb_image& image, const std::vector<bool>& transparent,
                const choice_request& request, bool exact, art_values& out) {
  rgb_image masked = with_rgbi_colours(image);
  if (masked.alpha.empty()) masked.alpha.assign(masked.pixels.size(), 255);
  for (std::size_t i = 0; i < transparent.size(); ++i)
    if (transparent[i]) masked.alpha[i] = 0;
  if (!is_flat_art(masked)) return false;
  art_fit fit = map_art(masked, candidate_choices(request), {});
  out.choice = fit.choice;
  if (exact) {
    // The mask shows the background, which --exact need not find.
    const rgb background = RGBI_COLOURS[static_cast<std::size_t>(fit.choice.colours()[0])];
    rgb_image shown = masked;
    for (std::size_t i = 0; i < shown.pixels.size(); ++i)
      if (shown.alpha[i] == 0) {
        shown.alpha[i] = 255;
        shown.pixels[i] = background;
      }
    out.error = exact_refusal(shown, out.choice);
    if (!out.error.empty()) return true;
  }
  out.values = std::move(fit.q.indices);
  return true;
}

}  // namespace

art_values choose_art_values(const rgb_image& image, const std::vector<bool>& transparent,
                             const choice_request& request, dither_kind dither, bool exact) {
  art_values out;
  if (dither == dither_kind::none && map_as_art(image, transparent, request, exact, out))
    return out;
  const auto hidden = [&](std::size_t i) { return !transparent.empty() && transparent[i]; };
  // The choice sees the opaque pixels alone, in one row.
  rgb_image seen;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if (hidden(i)) continue;
    seen.pixels.push_back(image.pixels[i]);
    if (!image.alpha.empty()) seen.alpha.push_back(image.alpha[i]);
  }
  seen.width = static_cast<int>(seen.pixels.size());
  seen.height = seen.width > 0 ? 1 : 0;
  const std::vector<cga_choice> candidates = candidate_choices(request);
  out.choice = seen.width > 0 ? choose_palette(seen, candidates, dither).choice : candidates.front();

  // The mask's pixels become the background, opaque, so that they neither
  // count against --exact nor spread an error into their neighbours.
  rgb_image filled = image;
  const rgb background = RGBI_COLOURS[static_cast<std::size_t>(out.choice.colours()[0])];
  for (std::size_t i = 0; i < filled.pixels.size(); ++i)
    if (hidden(i)) {
      filled.pixels[i] = background;
      if (!filled.alpha.empty()) filled.alpha[i] = 255;
    }
  if (exact) {
    out.error = exact_refusal(filled, out.choice);
    if (!out.error.empty()) return out;
  }
  out.values = quantize(filled, out.choice, dither).indices;
  return out;
}
