#include "quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "colour_space.h"

namespace {

constexpr rgb DARK_YELLOW{0xAA, 0xAA, 0x00};

// Dark yellow stands for colour 6, so that art drawn with it matches.
rgb canonical(rgb c) { return c == DARK_YELLOW ? RGBI_COLOURS[6] : c; }

std::uint32_t key_of(rgb c, std::uint8_t alpha) {
  return static_cast<std::uint32_t>(c.r) << 24 | static_cast<std::uint32_t>(c.g) << 16 |
         static_cast<std::uint32_t>(c.b) << 8 | alpha;
}

// The colours a choice shows, in the three forms the code needs.
struct screen {
  int count = 4;
  std::array<int, 4> rgbi{};
  std::array<linear_rgb, 4> linear{};
  std::array<oklab, 4> lab{};
};

screen screen_of(const cga_choice& choice) {
  screen s;
  s.count = choice.mode == 6 ? 2 : 4;
  s.rgbi = screen_colours(choice);
  for (int i = 0; i < s.count; ++i) {
    const rgb c = RGBI_COLOURS[static_cast<std::size_t>(s.rgbi[static_cast<std::size_t>(i)])];
    s.linear[static_cast<std::size_t>(i)] = to_linear(c);
    s.lab[static_cast<std::size_t>(i)] = to_oklab(c);
  }
  return s;
}

linear_rgb blend(linear_rgb over, linear_rgb under, std::uint8_t alpha) {
  const float a = static_cast<float>(alpha) / 255.0f;
  return {over.r * a + under.r * (1 - a), over.g * a + under.g * (1 - a),
          over.b * a + under.b * (1 - a)};
}

struct nearest_result {
  int index = 0;
  float error = 0;
};

nearest_result nearest(const screen& s, const oklab& lab) {
  nearest_result best{0, distance_squared(lab, s.lab[0])};
  for (int i = 1; i < s.count; ++i) {
    const float d = distance_squared(lab, s.lab[static_cast<std::size_t>(i)]);
    if (d < best.error) best = {i, d};
  }
  best.error = std::sqrt(best.error);
  return best;
}

// One distinct colour of the picture, with how often it occurs.
struct entry {
  rgb colour;
  std::uint8_t alpha = 255;
  std::size_t count = 0;
  linear_rgb linear;
  oklab lab;
};

std::vector<entry> distinct_colours(const rgb_image& image) {
  std::vector<std::uint32_t> keys(image.pixels.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    keys[i] = key_of(canonical(image.pixels[i]), image.alpha_at(i));
  std::sort(keys.begin(), keys.end());
  std::vector<entry> entries;
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t j = i;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    entry e;
    e.colour = {static_cast<std::uint8_t>(keys[i] >> 24), static_cast<std::uint8_t>(keys[i] >> 16),
                static_cast<std::uint8_t>(keys[i] >> 8)};
    e.alpha = static_cast<std::uint8_t>(keys[i]);
    e.count = j - i;
    e.linear = to_linear(e.colour);
    e.lab = to_oklab(e.linear);
    entries.push_back(e);
    i = j;
  }
  return entries;
}

// The nearest colour of one distinct colour of the picture; exact RGBI
// colours go to their own pixel value however close another one is.
nearest_result nearest_for(const screen& s, const entry& e) {
  if (e.alpha == 0) return {0, 0};
  if (e.alpha == 255) {
    if (const auto index = rgbi_index(e.colour))
      for (int i = 0; i < s.count; ++i)
        if (s.rgbi[static_cast<std::size_t>(i)] == *index) return {i, 0};
    return nearest(s, e.lab);
  }
  return nearest(s, to_oklab(blend(e.linear, s.linear[0], e.alpha)));
}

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
      const float error = distance(to_oklab(m), to_oklab(c)) + 0.2f * pattern;
      if (error < best_error) {
        best_error = error;
        best = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j), amount};
      }
    }
  }
  return best;
}

// Error diffusion in linear light, serpentine: each row goes the other way,
// so the error does not drift to one side.
struct tap {
  int dx, dy;
  float weight;
};
constexpr tap FLOYD_STEINBERG[] = {
    {1, 0, 7 / 16.0f}, {-1, 1, 3 / 16.0f}, {0, 1, 5 / 16.0f}, {1, 1, 1 / 16.0f}};
// Atkinson passes on three quarters of the error, which keeps contrast.
constexpr tap ATKINSON[] = {{1, 0, 1 / 8.0f}, {2, 0, 1 / 8.0f}, {-1, 1, 1 / 8.0f},
                            {0, 1, 1 / 8.0f}, {1, 1, 1 / 8.0f}, {0, 2, 1 / 8.0f}};

constexpr float ERROR_REACH = 0.5f;

// The colours a screen can show by mixing its own, in linear light: the
// convex hull of its colours. A colour outside it cannot be dithered to;
// error diffusion that aims at it piles up error and smears it into
// neighbouring colours. So each colour outside is first moved to the point
// of the hull that looks nearest, in Oklab: the nearest of points spaced a
// sixteenth apart in each mix, refined by moving ever smaller shares of the
// mix from one colour to another while that looks nearer.
class gamut {
 public:
  explicit gamut(const screen& s) : s_(s) {
    const int n = s.count == 2 ? 64 : 16;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; i + j <= n; ++j)
        for (int k = 0; i + j + k <= n; ++k) {
          if (s.count == 2 && (j != 0 || k != 0)) continue;
          const float f = 1.0f / static_cast<float>(n);
          mix_weights w{static_cast<float>(i) * f, static_cast<float>(n - i - j - k) * f,
                        static_cast<float>(j) * f, static_cast<float>(k) * f};
          grid_.push_back(w);
          grid_lab_.push_back(to_oklab(point(w)));
        }
    // Barycentric coordinates, for telling colours inside the hull.
    if (s.count == 4) {
      const linear_rgb& o = s.linear[0];
      float m[3][3];
      for (int c = 0; c < 3; ++c) {
        const linear_rgb& p = s.linear[static_cast<std::size_t>(c) + 1];
        m[0][c] = p.r - o.r;
        m[1][c] = p.g - o.g;
        m[2][c] = p.b - o.b;
      }
      const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                        m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
      solid_ = std::fabs(det) > 1e-6f;
      if (solid_) {
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inverse_[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
          }
      }
    }
  }

  // The colour itself when the screen can mix it, else the nearest it can.
  // The search is done once for each cell of colours that agree in their
  // top 5 bits a channel, for the cell's centre; a colour of the cell is
  // moved as its centre is, so that near colours stay apart.
  linear_rgb map(rgb c) {
    const linear_rgb l = to_linear(c);
    if (inside(l)) return l;
    const std::size_t key = static_cast<std::size_t>(c.r >> 3) << 10 |
                            static_cast<std::size_t>(c.g >> 3) << 5 | (c.b >> 3);
    const rgb centre{static_cast<std::uint8_t>((c.r & 0xF8) | 4),
                     static_cast<std::uint8_t>((c.g & 0xF8) | 4),
                     static_cast<std::uint8_t>((c.b & 0xF8) | 4)};
    const linear_rgb centre_linear = to_linear(centre);
    if (cache_.empty()) cache_.assign(std::size_t{1} << 15, -1);
    if (cache_[key] < 0) {
      cache_[key] = static_cast<int>(mapped_.size());
      mapped_.push_back(point(nearest_mix(to_oklab(centre_linear))));
    }
    const linear_rgb& m = mapped_[static_cast<std::size_t>(cache_[key])];
    return {m.r + l.r - centre_linear.r, m.g + l.g - centre_linear.g, m.b + l.b - centre_linear.b};
  }

 private:
  using mix_weights = std::array<float, 4>;

  bool inside(const linear_rgb& l) const {
    const linear_rgb& o = s_.linear[0];
    for (int i = 0; i < s_.count; ++i) {
      const linear_rgb& p = s_.linear[static_cast<std::size_t>(i)];
      if (p.r == l.r && p.g == l.g && p.b == l.b) return true;
    }
    if (s_.count == 2) {  // on the line from black to the foreground
      const linear_rgb& p = s_.linear[1];
      const float dr = p.r - o.r, dg = p.g - o.g, db = p.b - o.b;
      const float span = dr * dr + dg * dg + db * db;
      if (span == 0) return false;
      const float t = ((l.r - o.r) * dr + (l.g - o.g) * dg + (l.b - o.b) * db) / span;
      const float er = l.r - o.r - t * dr, eg = l.g - o.g - t * dg, eb = l.b - o.b - t * db;
      return t >= 0 && t <= 1 && er * er + eg * eg + eb * eb < 1e-8f;
    }
    if (!solid_) return false;
    const float d[3] = {l.r - o.r, l.g - o.g, l.b - o.b};
    float sum = 0;
    for (int r = 0; r < 3; ++r) {
      const float w = inverse_[r][0] * d[0] + inverse_[r][1] * d[1] + inverse_[r][2] * d[2];
      if (w < -1e-5f) return false;
      sum += w;
    }
    return sum <= 1 + 1e-5f;
  }

  linear_rgb point(const mix_weights& w) const {
    linear_rgb p;
    for (int i = 0; i < s_.count; ++i) {
      const linear_rgb& c = s_.linear[static_cast<std::size_t>(i)];
      p.r += w[static_cast<std::size_t>(i)] * c.r;
      p.g += w[static_cast<std::size_t>(i)] * c.g;
      p.b += w[static_cast<std::size_t>(i)] * c.b;
    }
    return p;
  }

  mix_weights nearest_mix(const oklab& lab) const {
    std::size_t best = 0;
    float best_d = INFINITY;
    for (std::size_t i = 0; i < grid_lab_.size(); ++i) {
      const float d = distance_squared(lab, grid_lab_[i]);
      if (d < best_d) best_d = d, best = i;
    }
    mix_weights w = grid_[best];
    for (float step = 1.0f / 32; step > 1.0f / 1024; step /= 2) {
      for (bool moved = true; moved;) {
        moved = false;
        for (int from = 0; from < s_.count; ++from)
          for (int to = 0; to < s_.count; ++to) {
            const auto f = static_cast<std::size_t>(from), t = static_cast<std::size_t>(to);
            if (from == to || w[f] < step) continue;
            mix_weights v = w;
            v[f] -= step;
            v[t] += step;
            const float d = distance_squared(lab, to_oklab(point(v)));
            if (d < best_d) best_d = d, w = v, moved = true;
          }
      }
    }
    return w;
  }

  const screen& s_;
  std::vector<mix_weights> grid_;
  std::vector<oklab> grid_lab_;
  bool solid_ = false;
  float inverse_[3][3] = {};
  std::vector<int> cache_;
  std::vector<linear_rgb> mapped_;
};

template <std::size_t N>
void diffuse(const rgb_image& image, const screen& s, const tap (&taps)[N], quantized& q) {
  const int w = image.width, h = image.height;
  std::vector<linear_rgb> work(image.pixels.size());
  for (std::size_t i = 0; i < work.size(); ++i) {
    const linear_rgb c = to_linear(canonical(image.pixels[i]));
    const std::uint8_t a = image.alpha_at(i);
    work[i] = a == 255 ? c : blend(c, s.linear[0], a);
  }
  std::vector<linear_rgb> source = work;
  gamut reach(s);
  for (std::size_t i = 0; i < work.size(); ++i)
    if (image.alpha_at(i) != 0) work[i] = reach.map(to_srgb(work[i]));
  double total = 0;
  for (int y = 0; y < h; ++y) {
    const bool backwards = y % 2 == 1;
    for (int step = 0; step < w; ++step) {
      const int x = backwards ? w - 1 - step : step;
      const std::size_t i =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      int index = 0;
      if (image.alpha_at(i) != 0) {
        // Light adds up, so the colour that leaves the least error to pass
        // on is the nearest in linear light. The error is bounded, so that
        // what rounding leaves outside the hull cannot pile up.
        const linear_rgb v{std::clamp(work[i].r, -ERROR_REACH, 1 + ERROR_REACH),
                           std::clamp(work[i].g, -ERROR_REACH, 1 + ERROR_REACH),
                           std::clamp(work[i].b, -ERROR_REACH, 1 + ERROR_REACH)};
        float least = INFINITY;
        for (int k = 0; k < s.count; ++k) {
          const linear_rgb& p = s.linear[static_cast<std::size_t>(k)];
          const float d =
              (v.r - p.r) * (v.r - p.r) + (v.g - p.g) * (v.g - p.g) + (v.b - p.b) * (v.b - p.b);
          if (d < least) least = d, index = k;
        }
        const linear_rgb& p = s.linear[static_cast<std::size_t>(index)];
        const float er = v.r - p.r, eg = v.g - p.g, eb = v.b - p.b;
        for (const tap& t : taps) {
          const int nx = x + (backwards ? -t.dx : t.dx), ny = y + t.dy;
          if (nx < 0 || nx >= w || ny >= h) continue;
          const std::size_t n = static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) +
                                static_cast<std::size_t>(nx);
          if (image.alpha_at(n) == 0) continue;
          work[n].r += er * t.weight;
          work[n].g += eg * t.weight;
          work[n].b += eb * t.weight;
        }
      }
      q.indices[i] = static_cast<std::uint8_t>(index);
      total += distance(to_oklab(source[i]), s.lab[static_cast<std::size_t>(index)]);
    }
  }
  q.mean_error = q.indices.empty() ? 0 : total / static_cast<double>(q.indices.size());
}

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
      cga_choice c;
      c.mode = 6;
      c.foreground = f;
      out.push_back(c);
    }
    return out;
  }
  for (const int palette : {1, 0, 2}) {
    if (r.palette && *r.palette != palette) continue;
    for (const bool high : {false, true}) {
      if (r.high && *r.high != high) continue;
      for (int background = 0; background < 16; ++background) {
        if (r.background && *r.background != background) continue;
        cga_choice c;
        c.mode = palette == 2 ? 5 : 4;
        c.palette = palette;
        c.high = high;
        c.background = background;
        out.push_back(c);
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

quantized quantize(const rgb_image& image, const cga_choice& choice, dither_kind dither) {
  const screen s = screen_of(choice);
  quantized q;
  q.indices.assign(image.pixels.size(), 0);
  if (dither == dither_kind::floyd_steinberg) {
    diffuse(image, s, FLOYD_STEINBERG, q);
    return q;
  }
  if (dither == dither_kind::atkinson) {
    diffuse(image, s, ATKINSON, q);
    return q;
  }
  // Nearest colours and ordered mixes depend on the colour alone: work them
  // out once for each distinct colour.
  std::unordered_map<std::uint32_t, nearest_result> nearest_of;
  std::unordered_map<std::uint32_t, mix> mix_of;
  double total = 0;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const rgb c = canonical(image.pixels[i]);
    const std::uint8_t a = image.alpha_at(i);
    const std::uint32_t key = key_of(c, a);
    auto found = nearest_of.find(key);
    if (found == nearest_of.end()) {
      entry e;
      e.colour = c;
      e.alpha = a;
      e.linear = to_linear(c);
      e.lab = to_oklab(e.linear);
      found = nearest_of.emplace(key, nearest_for(s, e)).first;
    }
    int index = found->second.index;
    float error = found->second.error;
    // Colours shown exactly, and transparent pixels, stay undithered.
    if (dither == dither_kind::ordered && error > 0) {
      auto m = mix_of.find(key);
      if (m == mix_of.end()) {
        const linear_rgb l = to_linear(c);
        m = mix_of.emplace(key, best_mix(s, a == 255 ? l : blend(l, s.linear[0], a))).first;
      }
      const std::size_t x = i % static_cast<std::size_t>(image.width);
      const std::size_t y = i / static_cast<std::size_t>(image.width);
      index = m->second.amount > BAYER[y % 8][x % 8] ? m->second.second : m->second.first;
      const linear_rgb l = to_linear(c);
      error = distance(to_oklab(a == 255 ? l : blend(l, s.linear[0], a)),
                       s.lab[static_cast<std::size_t>(index)]);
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
  std::sort(keys.begin(), keys.end());
  return static_cast<std::size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
}

std::optional<colour_miss> first_colour_outside(const rgb_image& image, const cga_choice& choice) {
  const screen s = screen_of(choice);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint8_t a = image.alpha_at(i);
    if (a == 0) continue;
    const auto index = rgbi_index(image.pixels[i]);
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
