#include "diffusion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "halftone_search.h"
#include "perceived.h"
#include "screen.h"
#include "simd.h"

using namespace cga_colours;

namespace {

// Error diffusion in linear light, serpentine: each row goes the other way,
// so the error does not drift to one side.
//
// A tap's weight is weight + at_ends * e, where e is how far the tone of the
// pixel's own colour lies towards black or white: |1 - 2t|, t its luminance
// (at most 1). In a nearly black or white area the dots are sparse, and
// Floyd-Steinberg's fixed weights set them in worms and clumps; there it
// passes a quarter of the error from straight below to below and behind
// (7, 7, 1 and 1 sixteenths at black), which spreads them out. The weights
// still sum to 1, so the mean is kept. On the bench's seven photos the sums
// of the error and of the SSIM of lightness went from 0.6198 and 5.705 to
// 0.6169 and 5.793 at 320 x 200, and from 0.7209 and 5.151 to 0.7181 and
// 5.248 at 640 x 200. Moving 3/10 of it gave 0.6179 and 5.801 (0.6169 and
// 5.781 by e squared, 0.6350 and 5.754 at every tone); a twentieth from the
// right to below as well, 0.6180 and 5.790.
struct tap {
  int dx, dy;
  float weight, at_ends;
  // The weight for a pixel whose tone lies `ends` towards black or white.
  float at(float ends) const { return weight + at_ends * ends; }
};
constexpr tap FLOYD_STEINBERG[] = {{1, 0, 7 / 16.0f, 0},
                                   {-1, 1, 3 / 16.0f, 4 / 16.0f},
                                   {0, 1, 5 / 16.0f, -4 / 16.0f},
                                   {1, 1, 1 / 16.0f, 0}};
// Atkinson passes on three quarters of the error, which keeps contrast.
constexpr tap ATKINSON[] = {{1, 0, 1 / 8.0f, 0}, {2, 0, 1 / 8.0f, 0}, {-1, 1, 1 / 8.0f, 0},
                            {0, 1, 1 / 8.0f, 0}, {1, 1, 1 / 8.0f, 0}, {0, 2, 1 / 8.0f, 0}};

// The diffusion's luminance of linear light (Rec. 709's weights), each sum
// taken from red on, by every use below.
constexpr float LUMA[3] = {0.2126f, 0.7152f, 0.0722f};
float luma(float r, float g, float b) { return LUMA[0] * r + LUMA[1] * g + LUMA[2] * b; }

// How far a colour's tone t (its luminance, in the diffusion's terms)
// leans towards black, 1 - 2t: 1 at black, -1 at white.
float lean_of(const linear_rgb& c) { return 1 - 2 * luma(c.r, c.g, c.b); }

// How far a tone of that lean lies towards black or white, for the taps.
float towards_ends(float lean) { return std::min(std::fabs(lean), 1.0f); }

// Error diffusion sets sparse dots (light ones in a dark area, dark ones in
// a light area) at uneven distances: two close together, then a gap, which
// the eye sees as grain. So the choice is pulled towards a dot where the
// pixel lies farther from the nearest dot set so far than the dots of its
// tone lie apart, and away from one where nearer (output-dependent
// feedback): by up to SPACING_PULL, times how far its tone lies towards
// black or white, along grey. Only the choice is pulled; the error passed
// on is that of the colour put there, so the mean is kept (sRGB 404040 and
// 808080 get 5.15% and 21.55% white dots, for 5.13% and 21.59% of white's
// light; 5.15% and 21.59% before). On a flat grey of 1.4% light no two
// dots lie nearer than 5.8 pixels, where some lay 4.1 apart. On the bench's
// seven photos the sums of the error and of the SSIM of lightness went
// from 0.6169 and 5.793 to 0.6128 and 5.807 at 320 x 200, and from 0.7181
// and 5.248 to 0.7149 and 5.261 at 640 x 200; Atkinson's from 0.899 and
// 5.592 to 0.881 and 5.616, and from 0.904 and 4.777 to 0.881 and 4.841.
// The SSIM of the dark ramp rose from 0.7310 to 0.7324 and 0.5604 to
// 0.5680, still below that of tools that dither in sRGB: at its true light
// a dark area's dots are too sparse for more (a hexagonal lattice of dots
// on a flat grey of 2% light has 0.13). Pulled fully towards a dot, and
// with distances kept for light and dark dots apart: pulls of 0.1, 0.15
// and 0.2 gave 0.6135 and 5.802, 0.6124 and 5.810, 0.6118 and 5.794 at
// 320 x 200; at 0.2, the pull only away from dots 0.6120 and 5.804, only
// towards 0.6163 and 5.800, a distance measured exactly in place of in
// steps 0.6118 and 5.802.
constexpr float SPACING_PULL = 0.15f;
// A pixel far from any dot is pulled towards one by at most this share of
// SPACING_PULL: the dots of a thin line lie farther apart than those of an
// area of its tone, and pulled fully they came early, a dot more on each
// line of sRGB 282828 one pixel wide (18% more light). A share of 0.5 gave
// 0.6121 and 5.809.
constexpr float TOWARDS_SHARE = 0.4f;

// How far a pixel lies from the nearest dot set so far, reached in steps
// from the pixel done before it on its row and from the three above it. A
// dot is a pixel given a colour lighter than its own, if its tone is dark,
// or darker, if light; where the two meet, halfway, the pull is nil.
constexpr float FAR_FROM_DOTS = 1e4f;
float reached(float before, const float* above) {
  constexpr float DIAGONAL = 1.41421356f;
  return std::min(std::min(before, above[0]) + 1, std::min(above[-1], above[1]) + DIAGONAL);
}

// The pull on the choice towards light (towards dark if negative) for a
// pixel of the lean and ends given, `apart` from the nearest dot, by up to
// `strength`. A share (1 - ends) / 2 of the pixels of its tone are dots,
// which lie sqrt(2 / (sqrt(3) share)) apart if evenly spaced (a hexagonal
// lattice); `over` is the squared distance over theirs.
float spacing_pull(float lean, float ends, float apart, float strength) {
  const float over = apart * apart * (1 - ends) * (0.8660254f / 2);
  return strength * std::clamp(lean, -1.0f, 1.0f) * (std::min(over, 1 + TOWARDS_SHARE) - 1);
}

// A pixel's distance from the nearest dot once a colour is put there, of
// the lean given, the pixel's own being `lean`.
float with_dot(float apart, float lean, float chosen) { return (lean - chosen) * lean > 0 ? 0 : apart; }

constexpr float ERROR_REACH = 0.5f;

// A pixel's colour with the error it has been passed, in linear light (as
// light adds up), bounded, so that what rounding leaves outside the hull
// cannot pile up.
linear_rgb bounded(const linear_rgb& c) {
  return {std::clamp(c.r, -ERROR_REACH, 1 + ERROR_REACH), std::clamp(c.g, -ERROR_REACH, 1 + ERROR_REACH),
          std::clamp(c.b, -ERROR_REACH, 1 + ERROR_REACH)};
}

// Plain error diffusion waits, in a dark or a light area, until the error
// has grown to half the step to the next colour, so its first dots come late
// and then in clumps, and thin dark lines vanish. So the choice counts the
// error a pixel has been passed error_weight times over: in a nearly flat
// tone the dots come as soon as the error calls for one and spread out
// evenly. Only the choice weighs it so; the error passed on is that of the
// colour itself, so the mean is kept, and a pixel of a screen colour that
// has been passed no error keeps its colour. On the bench's photos this
// lowers the blurred error and raises the SSIM of lightness, at both widths.
// Atkinson counts it one and a half times: four times over, it reached
// mixes that the palette choice, which knows it loses a quarter of the
// error, takes it not to.
//
// And the choice weighs a difference in luminance LUMINANCE_WEIGHT times
// more (squared) than the same difference in linear light: the picture's
// structure lies in its lightness, so of two colours about as near, the one
// of the nearer lightness draws it better.
constexpr float LUMINANCE_WEIGHT = 8;

// How a kind of error diffusion weighs its error: error_weight, above, and
// the terms it diffuses in. Atkinson drops a quarter of the error, so its
// dark areas come out darker than their tone, and the eye sees sparse dots
// on black darker than their mean as well. So it diffuses not in linear
// light itself but in linear light raised to the power 1 - flattening/16,
// with the same taps and the same quarter dropped: more dots in the dark,
// and more light in flat mid greys than their tone (at 3/4, sRGB 808080,
// 21.6% of white's light, gets 29.8% white dots, where it got 16.8%). A
// screen colour is the same colour in these terms, so a pixel of it that
// has been passed no error still keeps it. At 3/4 the sums of the bench's
// seven photos went from 1.005 and 4.873 to 0.899 and 5.592 at 320 x 200,
// and from 1.089 and 3.958 to 0.904 and 4.777 at 640 x 200. Floyd-Steinberg
// keeps the mean in linear light (flattening 0): raised to 15/16 it did
// better by both measures, but a flat grey then got 10% more light.
struct weighing {
  float error_weight;
  int flattening;
};
constexpr weighing FLOYD_STEINBERG_WEIGHING{4, 0};
constexpr weighing ATKINSON_WEIGHING{1.5f, 4};

// The screen's colour to put at a pixel whose own colour, before any error,
// is own, and v with the error it has been passed, both in the diffusion's
// terms (toned): worked out for the screen's four colours at once where the
// processor can, each in the same arithmetic as one by one (a screen of two
// has two more far past white, never the nearest).
class colour_chooser {
 public:
  colour_chooser(const screen& s, const weighing& w) : count_(s.count), w_(w) {
    for (int k = 0; k < 4; ++k) {
      const bool shown = k < s.count;
      const linear_rgb p = toned(s.linear[static_cast<std::size_t>(k)]);
      colours_[static_cast<std::size_t>(k)] = p;
      leans_[static_cast<std::size_t>(k)] = lean_of(p);
      r_[k] = shown ? p.r : 1e30f, g_[k] = shown ? p.g : 1e30f, b_[k] = shown ? p.b : 1e30f;
    }
    pull_ = std::min(SPACING_PULL, pull_limit());
  }

  // The strength of the pull for spacing on this screen.
  float pull() const { return pull_; }

  // The screen's colour k in the diffusion's terms, and its lean.
  const linear_rgb& colour(int k) const { return colours_[static_cast<std::size_t>(k)]; }
  float lean(int k) const { return leans_[static_cast<std::size_t>(k)]; }

  // A colour in linear light in the diffusion's terms; the power is taken by
  // square roots, multiplications and a division, each exactly rounded on
  // every system.
  linear_rgb toned(const linear_rgb& c) const {
    return w_.flattening == 0 ? c : linear_rgb{toned(c.r), toned(c.g), toned(c.b)};
  }

  // The colour for v, its choice pulled along grey by p (see
  // spacing_pull).
  int operator()(const linear_rgb& v, const linear_rgb& own, float p) const {
    const float e = w_.error_weight;
    const linear_rgb u{own.r + p + e * (v.r - own.r), own.g + p + e * (v.g - own.g),
                       own.b + p + e * (v.b - own.b)};
#if defined(CGA_SSE2)
    const __m128 dr = _mm_sub_ps(_mm_set1_ps(u.r), _mm_loadu_ps(r_));
    const __m128 dg = _mm_sub_ps(_mm_set1_ps(u.g), _mm_loadu_ps(g_));
    const __m128 db = _mm_sub_ps(_mm_set1_ps(u.b), _mm_loadu_ps(b_));
    const __m128 dy = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(LUMA[0]), dr),
                                            _mm_mul_ps(_mm_set1_ps(LUMA[1]), dg)),
                                 _mm_mul_ps(_mm_set1_ps(LUMA[2]), db));
    const __m128 ds = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(dr, dr), _mm_mul_ps(dg, dg)),
                                            _mm_mul_ps(db, db)),
                                 _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(LUMINANCE_WEIGHT), dy), dy));
    // The first of the least, as the loop below finds it: the colours a
    // screen of two lacks are infinitely far.
    __m128 least = _mm_min_ps(ds, _mm_shuffle_ps(ds, ds, _MM_SHUFFLE(2, 3, 0, 1)));
    least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 0, 3, 2)));
    constexpr std::uint8_t FIRST_OF[16] = {0, 0, 1, 0, 2, 0, 1, 0, 3, 0, 1, 0, 2, 0, 1, 0};
    return FIRST_OF[_mm_movemask_ps(_mm_cmpeq_ps(ds, least))];
#else
    float ds[4];
    for (int k = 0; k < 4; ++k) ds[k] = apart(u.r - r_[k], u.g - g_[k], u.b - b_[k]);
    int index = 0;
    float least = INFINITY;
    for (int k = 0; k < count_; ++k)
      if (ds[k] < least) least = ds[k], index = k;
    return index;
#endif
  }

 private:
  // Nine tenths of the least pull along grey that would take a pixel of
  // one of the screen's colours, passed no error, to another: no pull up to
  // it moves one, rounding and all. Moved by p, its distance to a colour d
  // from its own (|d|^2 with luminance weighed, as the chooser measures)
  // changes by 2 p (the sum of d's channels + LUMINANCE_WEIGHT dy), and the
  // distance to its own is that of grey times p^2, so the other stays
  // farther while |p| is below |d|^2 over twice that sum.
  float pull_limit() const {
    float limit = INFINITY;
    for (int j = 0; j < count_; ++j)
      for (int k = 0; k < count_; ++k) {
        const linear_rgb &a = colour(j), &b = colour(k);
        const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
        const float d = apart(dr, dg, db);
        const float along = std::fabs(dr + dg + db + LUMINANCE_WEIGHT * luma(dr, dg, db));
        if (d > 0 && along > 0) limit = std::min(limit, 0.9f * d / (2 * along));
      }
    return limit;
  }

  // How far apart two colours look to the chooser, from their difference:
  // squared, with the luminance's weighed LUMINANCE_WEIGHT times more.
  static float apart(float dr, float dg, float db) {
    const float dy = luma(dr, dg, db);
    return dr * dr + dg * dg + db * db + LUMINANCE_WEIGHT * dy * dy;
  }

  float toned(float l) const {
    if (l <= 0) return l;
    const float sixteenth = std::sqrt(std::sqrt(std::sqrt(std::sqrt(l))));
    float taken = sixteenth;
    for (int i = 1; i < w_.flattening; ++i) taken *= sixteenth;
    return l / taken;
  }

  int count_;
  weighing w_;
  std::array<linear_rgb, 4> colours_;
  std::array<float, 4> leans_;
  float r_[4], g_[4], b_[4];
  float pull_;
};

// Error diffusion starts with no error, so in a dark area the first dots
// wait rows down until enough has piled up, and then come in a clump. So it
// starts above the picture, on this many rows that mirror its top: the
// first row inherits the error a picture that went on upwards would pass.
constexpr int WARM_ROWS = 16;

// A pixel's colour in linear light, blended onto the background.
linear_rgb source_light(const rgb_image& image, const screen& s, std::size_t i) {
  const linear_rgb c = to_linear(canonical(image.pixels[i]));
  const std::uint8_t a = image.alpha_at(i);
  return a == 255 ? c : blend(c, s.linear[0], a);
}

// A colour outside the hull is moved to where it looks nearest, but with
// its lightness weighed 30 times (squared) as much as its hue and chroma:
// the picture's structure lies in its lightness, which the screen can
// nearly always keep, while the chroma it cannot show is given up. On the
// bench's photos this keeps the same blurred error and raises the SSIM of
// lightness by up to 0.2.
constexpr float LIGHT_WEIGHT = 30;
float mapped_distance(const oklab& x, const oklab& y) {
  const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return LIGHT_WEIGHT * dl * dl + da * da + db * db;
}

// The colours a screen can show by mixing its own, in linear light: the
// convex hull of its colours. A colour outside it cannot be dithered to;
// error diffusion that aims at it piles up error and smears it into
// neighbouring colours. So each colour outside is first moved to the point
// of the hull that looks nearest, in Oklab (by mapped_distance): the
// nearest of points spaced a sixteenth apart in each mix, refined by moving
// ever smaller shares of the mix from one colour to another while that
// looks nearer.
class gamut {
 public:
  explicit gamut(const screen& s) : s_(s) {
    const int n = s.count == 2 ? 64 : 16, part = PARTS / n;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; i + j <= n; ++j)
        for (int k = 0; i + j + k <= n; ++k)
          if (s.count == 4 || (j == 0 && k == 0))
            grid_.push_back({i * part, (n - i - j - k) * part, j * part, k * part});
    for (const mix_weights& w : grid_) grid_lab_.push_back(perceived::one_rough_oklab(point(w)));
    by_lightness_.resize(grid_.size());
    for (std::size_t i = 0; i < by_lightness_.size(); ++i) by_lightness_[i] = i;
    std::stable_sort(by_lightness_.begin(), by_lightness_.end(), [this](std::size_t x, std::size_t y) {
      return grid_lab_[x].l < grid_lab_[y].l;
    });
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
        // A coordinate is three products summed, of differences of colours
        // up to 1: each rounding is at most 2^-24 of what it rounds.
        for (int r = 0; r < 3; ++r) {
          margin_[r] = 1e-7f;
          for (int c = 0; c < 3; ++c) margin_[r] += 1.2e-6f * std::fabs(inverse_[r][c]);
          sum_margin_ += margin_[r];
        }
        sum_margin_ += 1e-6f;
      }
    }
  }

  // The colour itself when the screen can mix it, else the nearest it can.
  // The search is done once for each cell of colours that agree in their
  // top 4 bits a channel, for the cell's centre; a colour of the cell is
  // moved as its centre is, so that near colours stay apart. Every pixel
  // comes here, so what a cell holds is kept small (a byte of where it lies,
  // and where its centre goes) and its first visit is out of the way.
  linear_rgb map(rgb c) {
    const linear_rgb l = to_linear(c);
    const std::size_t key = static_cast<std::size_t>(c.r >> 4) << 8 |
                            static_cast<std::size_t>(c.g >> 4) << 4 | (c.b >> 4);
    const std::uint8_t k = cells_[key];
    const auto where = static_cast<side>(k & ~MAPPED);
    if (where == side::inside || (where == side::across && inside(l))) return l;
    if ((k & MAPPED) == 0 && !first_visit(c, key)) return l;
    const linear_rgb& m = moved_to_[key];
    const linear_rgb centre = to_linear(centre_of(c));
    return {m.r + l.r - centre.r, m.g + l.g - centre.g, m.b + l.b - centre.b};
  }

 private:
  // A mix: the share of each of the screen's colours, in PARTS parts (the
  // grid's 16ths and 64ths and the refinement's steps are whole numbers of
  // them, and the float shares they stand for are exact).
  static constexpr int PARTS = 128;
  using mix_weights = std::array<int, 4>;
  enum class side : std::uint8_t { unknown, inside, outside, across };
  // A cell's byte: its side, and MAPPED once its centre has been moved.
  static constexpr std::uint8_t MAPPED = 0x80;

  static rgb centre_of(rgb c) {
    return {static_cast<std::uint8_t>((c.r & 0xF0) | 8), static_cast<std::uint8_t>((c.g & 0xF0) | 8),
            static_cast<std::uint8_t>((c.b & 0xF0) | 8)};
  }

  // The first visit of c's cell that is not known to be inside: where the
  // cell lies, if not yet known, and when c is not inside after all, the
  // search for where the cell's centre goes. Says whether c is to be moved.
  [[gnu::noinline]] bool first_visit(rgb c, std::size_t key) {
    std::uint8_t& k = cells_[key];
    if (k == static_cast<std::uint8_t>(side::unknown)) {
      k = static_cast<std::uint8_t>(side_of(c));
      const auto where = static_cast<side>(k);
      if (where == side::inside || (where == side::across && inside(to_linear(c)))) return false;
    }
    moved_to_[key] = point(nearest_mix(perceived::one_rough_oklab(to_linear(centre_of(c)))));
    k |= MAPPED;
    return true;
  }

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

  // Where a cell's colours lie, from the corners of its box in linear
  // light: barycentric coordinates are affine, so if every corner is inside
  // the hull (outside one face) by more than float rounding can move them,
  // every colour of the cell is, and its own test would say so. A cell
  // that holds one of the screen's colours is never wholly outside.
  side side_of(rgb c) const {
    if (s_.count != 4 || !solid_) return side::across;
    const std::uint8_t low[3] = {static_cast<std::uint8_t>(c.r & 0xF0),
                                 static_cast<std::uint8_t>(c.g & 0xF0),
                                 static_cast<std::uint8_t>(c.b & 0xF0)};
    const linear_rgb& o = s_.linear[0];
    const float origin[3] = {o.r, o.g, o.b};
    float least[3] = {INFINITY, INFINITY, INFINITY}, most[3] = {-INFINITY, -INFINITY, -INFINITY};
    float least_sum = INFINITY, most_sum = -INFINITY;
    for (int corner = 0; corner < 8; ++corner) {
      float d[3];
      for (int ch = 0; ch < 3; ++ch) {
        const auto byte = static_cast<std::uint8_t>(low[ch] | ((corner >> ch & 1) != 0 ? 0x0F : 0));
        d[ch] = srgb_to_linear(byte) - origin[ch];
      }
      float sum = 0;
      for (int r = 0; r < 3; ++r) {
        const float w = inverse_[r][0] * d[0] + inverse_[r][1] * d[1] + inverse_[r][2] * d[2];
        least[r] = std::min(least[r], w), most[r] = std::max(most[r], w);
        sum += w;
      }
      least_sum = std::min(least_sum, sum), most_sum = std::max(most_sum, sum);
    }
    bool in = most_sum <= 1 + 1e-5f - sum_margin_;
    bool out = least_sum > 1 + 1e-5f + sum_margin_;
    for (int r = 0; r < 3; ++r) {
      in = in && least[r] >= -1e-5f + margin_[r];
      out = out || most[r] < -1e-5f - margin_[r];
    }
    if (in) return side::inside;
    for (int i = 0; i < 4 && out; ++i) {
      const linear_rgb& p = s_.linear[static_cast<std::size_t>(i)];
      const float v[3] = {p.r, p.g, p.b};
      bool held = true;
      for (int ch = 0; ch < 3; ++ch)
        held = held && v[ch] >= srgb_to_linear(low[ch]) &&
               v[ch] <= srgb_to_linear(static_cast<std::uint8_t>(low[ch] | 0x0F));
      out = !held;
    }
    return out ? side::outside : side::across;
  }

  linear_rgb point(const mix_weights& w) const {
    linear_rgb p;
    for (int i = 0; i < s_.count; ++i) {
      const linear_rgb& c = s_.linear[static_cast<std::size_t>(i)];
      const float share = static_cast<float>(w[static_cast<std::size_t>(i)]) * (1.0f / PARTS);
      p.r += share * c.r;
      p.g += share * c.g;
      p.b += share * c.b;
    }
    return p;
  }

  // The first grid point of least distance. The points are visited outwards
  // from the colour's lightness; a point whose lightness alone is farther
  // than the best so far cannot be nearer, nor can any beyond it.
  mix_weights nearest_mix(const oklab& lab) const {
    std::size_t best = 0;
    float best_d = INFINITY;
    const auto consider = [&](std::size_t i) {
      const float dl = lab.l - grid_lab_[i].l;
      if (LIGHT_WEIGHT * dl * dl > best_d) return false;
      const float d = mapped_distance(lab, grid_lab_[i]);
      if (d < best_d || (d == best_d && i < best)) best_d = d, best = i;
      return true;
    };
    const auto middle = std::partition_point(
        by_lightness_.begin(), by_lightness_.end(),
        [&](std::size_t i) { return grid_lab_[i].l < lab.l; });
    for (auto up = middle; up != by_lightness_.end() && consider(*up); ++up) {
    }
    for (auto down = middle; down != by_lightness_.begin() && consider(*(down - 1)); --down) {
    }
    mix_weights w = grid_[best];
    // Shares of a 32nd, a 64th and a 128th.
    for (int step = PARTS / 32; step >= 1; step /= 2) {
      for (bool moved = true; moved;) {
        moved = false;
        for (int from = 0; from < s_.count; ++from)
          for (int to = 0; to < s_.count; ++to) {
            const auto f = static_cast<std::size_t>(from), t = static_cast<std::size_t>(to);
            if (from == to || w[f] < step) continue;
            mix_weights v = w;
            v[f] -= step;
            v[t] += step;
            const float d = mapped_distance(lab, mix_lab(v));
            if (d < best_d) best_d = d, w = v, moved = true;
          }
      }
    }
    return w;
  }

  // The rough Oklab of a mix the refinement tries, kept by its shares (they
  // sum to PARTS, so no key is 0): near cells try many of the same mixes.
  oklab mix_lab(const mix_weights& v) const {
    std::uint32_t key = 0;
    for (std::size_t i = 0; i < 4; ++i) key |= static_cast<std::uint32_t>(v[i]) << (8 * i);
    if (tried_keys_.empty()) tried_keys_.assign(TRIED_SLOTS, 0), tried_labs_.resize(TRIED_SLOTS);
    const std::size_t slot = (key * 0x9E3779B1u) >> (32 - TRIED_BITS);
    if (tried_keys_[slot] != key) {
      tried_keys_[slot] = key;
      tried_labs_[slot] = perceived::one_rough_oklab(point(v));
    }
    return tried_labs_[slot];
  }

  static constexpr int TRIED_BITS = 13;
  static constexpr std::size_t TRIED_SLOTS = std::size_t{1} << TRIED_BITS;
  mutable std::vector<std::uint32_t> tried_keys_;
  mutable std::vector<oklab> tried_labs_;

  const screen& s_;
  std::vector<mix_weights> grid_;
  std::vector<oklab> grid_lab_;
  std::vector<std::size_t> by_lightness_;  // the grid's points by Oklab lightness
  bool solid_ = false;
  float inverse_[3][3] = {};
  // How far float rounding may move a barycentric coordinate, and their sum.
  float margin_[3] = {};
  float sum_margin_ = 0;
  std::vector<std::uint8_t> cells_ = std::vector<std::uint8_t>(std::size_t{1} << 12);
  std::vector<linear_rgb> moved_to_ = std::vector<linear_rgb>(std::size_t{1} << 12);  // when MAPPED
};

// The picture's colours in linear light, blended onto the background, on
// the rows of the diffusion: first `lead` rows mirroring the top.
std::vector<linear_rgb> diffusion_rows(const rgb_image& image, const screen& s, int lead) {
  const auto w = static_cast<std::size_t>(image.width);
  std::vector<linear_rgb> work((static_cast<std::size_t>(lead) + static_cast<std::size_t>(image.height)) * w);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const linear_rgb c = to_linear(canonical(image.pixels[i]));
    const std::uint8_t a = image.alpha_at(i);
    work[i + static_cast<std::size_t>(lead) * w] = a == 255 ? c : blend(c, s.linear[0], a);
  }
  for (int y = 0; y < lead; ++y)
    std::copy_n(work.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(2 * lead - 1 - y) * w),
                w, work.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * w));
  return work;
}

// For a wholly opaque picture, the same diffusion with less to test and
// little memory: the rows are padded by PAD pixels either side, where the
// error that falls outside the picture lands and is never read, and only
// the rows the error reaches are held, in turn (a photo's rows whole would
// be megabytes, each page of them faulted in afresh). A row is filled with
// its own colours just before the first error reaches it, so each pixel's
// sums are made in the same order as over the whole picture at once.
template <std::size_t N>
void diffuse_opaque(const rgb_image& image, const screen& s, const tap (&taps)[N],
                    const weighing& weights, quantized& q, gamut& reach) {
  constexpr int PAD = 2;
  int reach_down = 0;
  for (const tap& t : taps) reach_down = std::max(reach_down, t.dy);
  const int w = image.width, h = image.height, lead = std::min(h, WARM_ROWS), rows = lead + h;
  const int held = reach_down + 1;
  const auto stride = static_cast<std::ptrdiff_t>(w) + 2 * PAD;
  std::vector<linear_rgb> work(static_cast<std::size_t>(held * stride));
  std::vector<linear_rgb> own(work.size());
  const colour_chooser choose(s, weights);
  std::vector<float> dots(work.size(), FAR_FROM_DOTS);
  // Row y of the diffusion, in its place; the first lead rows mirror the
  // picture's top.
  const auto row = [&](int y) { return static_cast<std::ptrdiff_t>(y % held) * stride + PAD; };
  const auto fill = [&](int y) {
    const rgb* from = image.pixels.data() + static_cast<std::ptrdiff_t>(y < lead ? lead - 1 - y : y - lead) * w;
    linear_rgb* to = work.data() + row(y);
    for (int x = 0; x < w; ++x) to[x] = choose.toned(reach.map(canonical(from[x])));
    std::copy_n(to, w, own.data() + row(y));
  };
  for (int y = 0; y < std::min(rows, reach_down); ++y) fill(y);
  for (int y = 0; y < rows; ++y) {
    if (y + reach_down < rows) fill(y + reach_down);
    const bool backwards = (y + lead) % 2 == 1;
    // Where each tap lands from this row; a row below the ring's last
    // wraps round to its start.
    std::ptrdiff_t to[N];
    for (std::size_t k = 0; k < N; ++k) {
      const int down = (y % held + taps[k].dy) % held;
      to[k] = static_cast<std::ptrdiff_t>(down - y % held) * stride + (backwards ? -taps[k].dx : taps[k].dx);
    }
    std::uint8_t* out = y >= lead ? q.indices.data() + static_cast<std::ptrdiff_t>(y - lead) * w : nullptr;
    linear_rgb* line = work.data() + row(y);
    const linear_rgb* own_line = own.data() + row(y);
    float* dots_line = dots.data() + row(y);
    const float* dots_above = dots.data() + row(y + held - 1);
    float before = FAR_FROM_DOTS;
    for (int step = 0; step < w; ++step) {
      const int x = backwards ? w - 1 - step : step;
      linear_rgb* here = line + x;
      const linear_rgb v = bounded(*here);
      const float lean = lean_of(own_line[x]), ends = towards_ends(lean);
      const float near = reached(before, dots_above + x);
      const int index = choose(v, own_line[x], spacing_pull(lean, ends, near, choose.pull()));
      before = dots_line[x] = with_dot(near, lean, choose.lean(index));
      const linear_rgb& p = choose.colour(index);
      const float er = v.r - p.r, eg = v.g - p.g, eb = v.b - p.b;
      for (std::size_t k = 0; k < N; ++k) {
        linear_rgb& n = here[to[k]];
        const float weight = taps[k].at(ends);
        n.r += er * weight, n.g += eg * weight, n.b += eb * weight;
      }
      if (out != nullptr) out[x] = static_cast<std::uint8_t>(index);
    }
  }
}

template <std::size_t N>
void diffuse(const rgb_image& image, const screen& s, const tap (&taps)[N], const weighing& weights,
             quantized& q, gamut& reach) {
  const int w = image.width, h = image.height, lead = std::min(h, WARM_ROWS), rows = lead + h;
  if (image.alpha.empty()) return diffuse_opaque(image, s, taps, weights, q, reach);
  const auto at = [w](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
  };
  // The alpha of a row of the diffusion: that of the picture's row it shows.
  const auto alpha = [&](int x, int y) {
    return image.alpha_at(at(x, y < lead ? lead - 1 - y : y - lead));
  };
  std::vector<linear_rgb> work = diffusion_rows(image, s, lead);
  const colour_chooser choose(s, weights);
  // An opaque pixel's own bytes are what its linear light rounds back to.
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t a = alpha(x, y);
      const std::size_t i = at(x, y < lead ? lead - 1 - y : y - lead);
      if (a != 0)
        work[at(x, y)] =
            choose.toned(reach.map(a == 255 ? canonical(image.pixels[i]) : to_srgb(work[at(x, y)])));
    }
  const std::vector<linear_rgb> own = work;
  // The distances of each row, with a pixel beyond either end and a row
  // above, all far from any dot.
  const auto dots_width = static_cast<std::size_t>(w) + 2;
  std::vector<float> dots((static_cast<std::size_t>(rows) + 1) * dots_width, FAR_FROM_DOTS);
  for (int y = 0; y < rows; ++y) {
    const bool backwards = (y + lead) % 2 == 1;
    float* dots_line = dots.data() + (static_cast<std::size_t>(y) + 1) * dots_width + 1;
    float before = FAR_FROM_DOTS;
    for (int step = 0; step < w; ++step) {
      const int x = backwards ? w - 1 - step : step;
      const std::size_t i = at(x, y);
      int index = 0;
      float near = reached(before, dots_line + x - dots_width);
      if (alpha(x, y) != 0) {
        const linear_rgb v = bounded(work[i]);
        const float lean = lean_of(own[i]), ends = towards_ends(lean);
        index = choose(v, own[i], spacing_pull(lean, ends, near, choose.pull()));
        near = with_dot(near, lean, choose.lean(index));
        const linear_rgb& p = choose.colour(index);
        const float er = v.r - p.r, eg = v.g - p.g, eb = v.b - p.b;
        for (const tap& t : taps) {
          const int nx = x + (backwards ? -t.dx : t.dx), ny = y + t.dy;
          if (nx < 0 || nx >= w || ny >= rows || alpha(nx, ny) == 0) continue;
          linear_rgb& n = work[at(nx, ny)];
          const float weight = t.at(ends);
          n.r += er * weight, n.g += eg * weight, n.b += eb * weight;
        }
      }
      before = dots_line[x] = near;
      if (y >= lead) q.indices[at(x, y - lead)] = static_cast<std::uint8_t>(index);
    }
  }
}

// The mean Oklab distance of each pixel to its colour. Each colour's Oklab
// costs three cube roots: those of colours seen last are kept (art repeats
// its few) while that pays, and the others (a photo's, nearly all of their
// own) are worked out four at a time.
double mean_error_of(const rgb_image& image, const screen& s, const std::vector<std::uint8_t>& indices) {
  double total = 0;
  kept_by_colour<oklab> kept;
  lookups_paying paying;
  for (std::size_t i = 0; i < indices.size(); i += 4) {
    const bool looking = paying.at(i);
    const std::size_t count = std::min<std::size_t>(4, indices.size() - i);
    std::uint32_t keys[4];
    oklab labs[4], made[4];
    linear_rgb missing[4];
    std::size_t which[4], misses = 0;
    for (std::size_t k = 0; k < count; ++k) {
      if (looking) {
        keys[k] = key_of(image.pixels[i + k], image.alpha_at(i + k));
        if (const oklab* lab = kept.find(keys[k])) {
          labs[k] = *lab;
          paying.found();
          continue;
        }
      }
      which[misses] = k;
      missing[misses++] = source_light(image, s, i + k);
    }
    if (misses > 0) to_oklab(missing, made);
    for (std::size_t m = 0; m < misses; ++m) {
      labs[which[m]] = made[m];
      if (looking) kept.keep(keys[which[m]], made[m]);
    }
    for (std::size_t k = 0; k < count; ++k)
      total += distance(labs[k], s.lab[static_cast<std::size_t>(indices[i + k])]);
  }
  return indices.empty() ? 0 : total / static_cast<double>(indices.size());
}

}  // namespace

struct gamut_memo::state {
  screen s;
  std::unique_ptr<gamut> reach;
};

gamut_memo::gamut_memo() = default;
gamut_memo::~gamut_memo() = default;
gamut_memo::gamut_memo(gamut_memo&&) noexcept = default;
gamut_memo& gamut_memo::operator=(gamut_memo&&) noexcept = default;

void diffuse_error(const rgb_image& image, const cga_choice& choice, dither_kind dither,
                   quantized& q, bool with_error, gamut_memo* memo) {
  const screen s = screen_of(choice);
  // A memo of another screen starts anew.
  gamut_memo own;
  gamut_memo& m = memo != nullptr ? *memo : own;
  if (!m.kept || m.kept->s.count != s.count || m.kept->s.rgbi != s.rgbi) {
    m.kept = std::make_unique<gamut_memo::state>();
    m.kept->s = s;
    m.kept->reach = std::make_unique<gamut>(m.kept->s);
  }
  gamut& reach = *m.kept->reach;
  if (dither == dither_kind::atkinson) {
    diffuse(image, s, ATKINSON, ATKINSON_WEIGHING, q, reach);
  } else {
    diffuse(image, s, FLOYD_STEINBERG, FLOYD_STEINBERG_WEIGHING, q, reach);
    if (dither == dither_kind::best) search_halftone(image, s, q.indices);
  }
  if (with_error) q.mean_error = mean_error_of(image, s, q.indices);
}
