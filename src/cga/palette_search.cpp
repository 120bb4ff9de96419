#include "palette_search.h"

#include <algorithm>
#include <cmath>

#include "screen.h"

using namespace cga_colours;

namespace {

// A photo has tens of thousands of colours; for the search, opaque colours
// that differ only below 5 bits a channel count as their mean, which moves
// the error of each choice by far less than the choices differ. Pictures of
// few colours, art among them, are searched colour by colour.
constexpr std::size_t MANY_COLOURS = 4096;

std::vector<entry> merged_colours(std::vector<entry> entries) {
  if (entries.size() <= MANY_COLOURS) return entries;
  struct bucket {
    double r = 0, g = 0, b = 0;
    std::size_t count = 0;
  };
  std::vector<bucket> buckets(std::size_t{1} << 15);
  std::vector<entry> out;
  for (const entry& e : entries) {
    if (e.alpha != 255) {
      out.push_back(e);
      continue;
    }
    bucket& k = buckets[static_cast<std::size_t>(e.colour.r >> 3) << 10 |
                        static_cast<std::size_t>(e.colour.g >> 3) << 5 | (e.colour.b >> 3)];
    const auto n = static_cast<double>(e.count);
    k.r += e.linear.r * n;
    k.g += e.linear.g * n;
    k.b += e.linear.b * n;
    k.count += e.count;
  }
  for (const bucket& k : buckets) {
    if (k.count == 0) continue;
    const auto n = static_cast<double>(k.count);
    entry e;
    e.count = k.count;
    e.linear = {static_cast<float>(k.r / n), static_cast<float>(k.g / n),
                static_cast<float>(k.b / n)};
    e.lab = to_oklab(e.linear);
    e.colour = to_srgb(e.linear);
    // The mean of colours is no RGBI colour, even if it rounds to one.
    if (rgbi_index(e.colour)) e.colour.b = static_cast<std::uint8_t>(e.colour.b ^ 1);
    out.push_back(e);
  }
  return out;
}

// For choosing a palette to dither with: what matters is how near the
// screen's mixes come to a colour, not its nearest single colour. The mixes
// are sampled an eighth apart in each share (165 of four colours).
struct mixes {
  std::vector<oklab> labs;

  float distance(const screen& s, const entry& e) const {
    oklab lab = e.lab;
    if (e.alpha != 255) lab = to_oklab(blend(e.linear, s.linear[0], e.alpha));
    float best = INFINITY;
    for (const oklab& m : labs) best = std::min(best, distance_squared(lab, m));
    return std::sqrt(best);
  }
};

mixes mixes_of(const screen& s) {
  mixes m;
  const int n = s.count == 2 ? 16 : 8;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; i + j <= n; ++j)
      for (int k = 0; i + j + k <= n; ++k) {
        if (s.count == 2 && (j != 0 || k != 0)) continue;
        const float f = 1.0f / static_cast<float>(n);
        const float w[4] = {static_cast<float>(i) * f, static_cast<float>(n - i - j - k) * f,
                            static_cast<float>(j) * f, static_cast<float>(k) * f};
        linear_rgb p;
        for (int c = 0; c < s.count; ++c) {
          const linear_rgb& v = s.linear[static_cast<std::size_t>(c)];
          p.r += w[c] * v.r;
          p.g += w[c] * v.g;
          p.b += w[c] * v.b;
        }
        m.labs.push_back(to_oklab(p));
      }
  return m;
}

}  // namespace

std::vector<cga_choice> candidate_choices(const choice_request& r) {
  std::vector<cga_choice> out;
  if (r.wide) {
    std::vector<int> fores;
    if (r.foreground) {
      fores.push_back(*r.foreground);
    } else {
      for (int f = 15; f >= 0; --f) fores.push_back(f);
    }
    for (const int f : fores) {
      out.push_back(cga_choice::two_colours(f));
    }
    return out;
  }
  for (const int palette : {1, 0, 2}) {
    if (r.palette && *r.palette != palette) continue;
    for (const bool high : {false, true}) {
      if (r.high && *r.high != high) continue;
      for (int background = 0; background < 16; ++background) {
        if (r.background && *r.background != background) continue;
        out.push_back(cga_choice::four_colours(palette, high, background));
      }
    }
  }
  return out;
}

palette_fit choose_palette(const rgb_image& image, const std::vector<cga_choice>& candidates,
                           dither_kind dither) {
  const std::vector<entry> entries = merged_colours(distinct_colours(image));
  palette_fit best;
  double best_total = INFINITY;
  for (const cga_choice& choice : candidates) {
    const screen s = screen_of(choice);
    const mixes reach = dither == dither_kind::none ? mixes{} : mixes_of(s);
    double total = 0;
    for (const entry& e : entries) {
      double error = nearest_for(s, e).error;
      // A tenth of the nearest colour's distance still counts: of palettes
      // that mix a colour equally well, the one that holds it is better,
      // with less of a pattern (and art in its colours stays exact).
      if (!reach.labs.empty() && error > 0) error = reach.distance(s, e) + 0.1 * error;
      total += error * static_cast<double>(e.count);
      if (total >= best_total) break;
    }
    if (total < best_total) {
      best_total = total;
      best.choice = choice;
    }
  }
  const std::size_t n = image.pixels.size();
  best.mean_error = n == 0 ? 0 : best_total / static_cast<double>(n);
  return best;
}
