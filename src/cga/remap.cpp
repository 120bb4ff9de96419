#include "remap.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "diffusion.h"
#include "screen.h"

using namespace cga_colours;

namespace {

// The 8 x 8 Bayer matrix: thresholds spread so that every mix of two
// colours in 64ths gets an even pattern.
constexpr std::uint8_t BAYER[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// For ordered dithering: the two colours whose mix in linear light looks
// closest to the pixel, and how much of the second goes in (0..64).
struct mix {
  std::uint8_t first = 0, second = 0;
  int amount = 0;
};

mix best_mix(const screen& s, linear_rgb c) {
  mix best;
  float best_error = INFINITY;
  const oklab target = to_oklab(c);
  for (int i = 0; i < s.count; ++i) {
    for (int j = i; j < s.count; ++j) {
      const linear_rgb& p = s.linear[static_cast<std::size_t>(i)];
      const linear_rgb& q = s.linear[static_cast<std::size_t>(j)];
      const float dr = q.r - p.r, dg = q.g - p.g, db = q.b - p.b;
      const float span = dr * dr + dg * dg + db * db;
      float t = 0;
      if (span > 0) t = ((c.r - p.r) * dr + (c.g - p.g) * dg + (c.b - p.b) * db) / span;
      const int amount = static_cast<int>(std::lround(std::clamp(t, 0.0f, 1.0f) * 64));
      const float f = static_cast<float>(amount) / 64;
      const linear_rgb m{p.r + f * dr, p.g + f * dg, p.b + f * db};
      // A mix of far-apart colours shows as a coarse pattern; prefer close
      // pairs a little.
      const float pattern =
          f * (1 - f) *
          distance(s.lab[static_cast<std::size_t>(i)], s.lab[static_cast<std::size_t>(j)]);
      // With none of the second colour the mix is the first, whose Oklab is known.
      const oklab mixed = amount == 0 ? s.lab[static_cast<std::size_t>(i)] : to_oklab(m);
      const float error = distance(mixed, target) + 0.2f * pattern;
      if (error < best_error) {
        best_error = error;
        best = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j), amount};
      }
    }
  }
  return best;
}

}  // namespace

quantized quantize(const rgb_image& image, const cga_choice& choice, dither_kind dither) {
  const screen s = screen_of(choice);
  quantized q;
  q.indices.assign(image.pixels.size(), 0);
  if (dither == dither_kind::floyd_steinberg || dither == dither_kind::atkinson ||
      dither == dither_kind::best) {
    diffuse_error(image, choice, dither, q);
    return q;
  }
  // Nearest colours and ordered mixes depend on the colour alone: work them
  // out once for each distinct colour, in one table.
  struct colour_result {
    nearest_result nearest;
    bool mixed = false;
    mix m;
    oklab lab;  // of the colour, blended onto the background, when mixed
  };
  std::unordered_map<std::uint32_t, colour_result> result_of;
  result_of.reserve(std::min<std::size_t>(image.pixels.size(), std::size_t{1} << 16));
  double total = 0;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const rgb c = canonical(image.pixels[i]);
    const std::uint8_t a = image.alpha_at(i);
    const std::uint32_t key = key_of(c, a);
    auto found = result_of.find(key);
    if (found == result_of.end()) {
      entry e;
      e.colour = c;
      e.alpha = a;
      e.linear = to_linear(c);
      e.lab = to_oklab(e.linear);
      colour_result r;
      r.nearest = nearest_for(s, e);
      // Colours shown exactly, and transparent pixels, stay undithered.
      if (dither == dither_kind::ordered && r.nearest.error > 0) {
        const linear_rgb v = a == 255 ? e.linear : blend(e.linear, s.linear[0], a);
        r.mixed = true;
        r.m = best_mix(s, v);
        r.lab = to_oklab(v);
      }
      found = result_of.emplace(key, r).first;
    }
    const colour_result& r = found->second;
    int index = r.nearest.index;
    float error = r.nearest.error;
    if (r.mixed) {
      const std::size_t x = i % static_cast<std::size_t>(image.width);
      const std::size_t y = i / static_cast<std::size_t>(image.width);
      index = r.m.amount > BAYER[y % 8][x % 8] ? r.m.second : r.m.first;
      error = distance(r.lab, s.lab[static_cast<std::size_t>(index)]);
    }
    q.indices[i] = static_cast<std::uint8_t>(index);
    total += static_cast<double>(error);
  }
  q.mean_error = q.indices.empty() ? 0 : total / static_cast<double>(q.indices.size());
  return q;
}

std::size_t count_colours(const rgb_image& image) {
  std::vector<std::uint32_t> keys(image.pixels.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    keys[i] = key_of(image.pixels[i], image.alpha_at(i));
  sort_keys(keys);
  return static_cast<std::size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
}

std::optional<colour_miss> first_colour_outside(const rgb_image& image, const cga_choice& choice) {
  const screen s = screen_of(choice);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint8_t a = image.alpha_at(i);
    if (a == 0) continue;
    const auto index = near_rgbi_index(image.pixels[i]);
    bool shown = false;
    for (int k = 0; k < s.count && a == 255 && index; ++k)
      shown = shown || s.rgbi[static_cast<std::size_t>(k)] == *index;
    if (!shown) {
      const auto w = static_cast<std::size_t>(image.width);
      return colour_miss{static_cast<int>(i % w), static_cast<int>(i / w), image.pixels[i], a};
    }
  }
  return std::nullopt;
}
