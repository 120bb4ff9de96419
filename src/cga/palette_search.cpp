#include "palette_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <optional>

#include "diffusion.h"
#include "perceived.h"
#include "screen.h"
#include "simd.h"

using namespace cga_colours;

namespace {

// A photo has tens of thousands of colours; for the search, opaque colours
// that differ only in their low bits count as their mean, which moves
// the error of each choice by far less than the choices differ. Pictures of
// few colours, art among them, are searched colour by colour.
constexpr std::size_t MANY_COLOURS = 4096;
// The cells are 5 bits a channel when colours are matched to their nearest;
// for dithering, where what counts is how near the mixes come, which
// changes slowly with the colour, 4.
constexpr int NEAREST_CELL_BITS = 5;
constexpr int MIX_CELL_BITS = 4;

// The picture's colours as the search takes them, for two sizes of cell at
// once: colour by colour, or for a photo merged first, so that only the
// merged colours take the cost of Oklab. In the order of their keys, so
// that the sums are those of the colours one by one. keys are the
// picture's colour keys, sorted, of which `distinct` differ; the colours
// are read from their runs, once for both, so that a photo's tens of
// thousands are never held one by one.
std::array<std::vector<entry>, 2> search_colours(const std::vector<std::uint32_t>& keys,
                                                 std::size_t distinct,
                                                 const std::array<int, 2>& cell_bits) {
  if (distinct <= MANY_COLOURS) {
    const std::vector<entry> each = distinct_colours(keys, true);
    return {each, each};
  }
  struct bucket {
    double r = 0, g = 0, b = 0;
    std::size_t count = 0;
  };
  std::array<std::vector<bucket>, 2> buckets;
  std::array<std::vector<entry>, 2> out;
  for (std::size_t g = 0; g < 2; ++g) buckets[g].resize(std::size_t{1} << (3 * cell_bits[g]));
  for (std::size_t i = 0; i < keys.size();) {
    entry e = run_colour(keys, i);
    if (e.alpha != 255) {
      e.lab = to_oklab(e.linear);
      out[0].push_back(e), out[1].push_back(e);
      continue;
    }
    const auto n = static_cast<double>(e.count);
    for (std::size_t g = 0; g < 2; ++g) {
      const int bits = cell_bits[g], drop = 8 - bits;
      bucket& k = buckets[g][static_cast<std::size_t>(e.colour.r >> drop) << (2 * bits) |
                             static_cast<std::size_t>(e.colour.g >> drop) << bits |
                             static_cast<std::size_t>(e.colour.b >> drop)];
      k.r += e.linear.r * n;
      k.g += e.linear.g * n;
      k.b += e.linear.b * n;
      k.count += e.count;
    }
  }
  for (std::size_t g = 0; g < 2; ++g)
    for (const bucket& k : buckets[g]) {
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
      out[g].push_back(e);
    }
  return out;
}

// For choosing a palette to dither with: what matters is how near the
// screen's mixes come to a colour, not its nearest single colour. The mixes
// are sampled an eighth apart in each share (165 of four colours), for the
// first guess a quarter (35).
class mixes {
 public:
  bool empty() const { return l_.empty(); }

  // The least of `least` and the squared distances to the mixes. The
  // mixes are in order of lightness, in blocks of four taken at once where
  // the processor can; the blocks are visited outwards from the colour's
  // lightness, and a block whose nearest lightness alone is farther than
  // the best so far cannot be nearer, nor can any beyond it. The least of
  // the same squared distances, whatever the order they are taken in.
  float least_squared(const oklab& lab, float least) const {
    const std::size_t blocks = l_.size() / 4;
    if (blocks == 0) return least;
    // The first block but the last whose last mix is not below the
    // colour's lightness, else the last: from the first such block for the
    // start of the lightness's cell (none after it can be), on.
    std::size_t middle = 0;
    if (lab.l >= 0) middle = from_[lab.l >= 1 ? CELLS : static_cast<std::size_t>(lab.l * CELLS)];
    while (middle + 1 < blocks && l_[4 * middle + 3] < lab.l) ++middle;
    // The least so far is kept in lanes, and taken out of them only for
    // the test of the next block, so that one block need not wait for the
    // last one's least.
    lanes best = block_least(lab, middle, as_lanes(least));
    least = least_of(best);
    for (std::size_t up = middle + 1; up < blocks; ++up) {
      const float dl = l_[4 * up] - lab.l;
      if (dl * dl > least) break;
      best = block_least(lab, up, best);
      least = least_of(best);
    }
    for (std::size_t down = middle; down > 0; --down) {
      const float dl = lab.l - l_[4 * down - 1];
      if (dl * dl > least) break;
      best = block_least(lab, down - 1, best);
      least = least_of(best);
    }
    return least;
  }

  // In order of lightness (mixes of one lightness in any order, as the
  // least is the same whichever is taken first), padded to whole blocks
  // with mixes far past white.
  static mixes of(std::vector<oklab> labs) {
    std::sort(labs.begin(), labs.end(), [](const oklab& x, const oklab& y) { return x.l < y.l; });
    labs.resize((labs.size() + 3) / 4 * 4, oklab{1e6f, 0, 0});
    mixes m;
    m.l_.resize(labs.size()), m.a_.resize(labs.size()), m.b_.resize(labs.size());
    for (std::size_t i = 0; i < labs.size(); ++i) m.l_[i] = labs[i].l, m.a_[i] = labs[i].a, m.b_[i] = labs[i].b;
    const std::size_t blocks = labs.size() / 4;
    for (std::size_t c = 0, b = 0; c <= CELLS; ++c) {
      // c / CELLS is exact: CELLS is a power of two.
      while (b + 1 < blocks && m.l_[4 * b + 3] < static_cast<float>(c) / CELLS) ++b;
      m.from_[c] = b;
    }
    return m;
  }

 private:
  // The least squared distances so far: four lanes, each the least of its
  // place in the blocks taken, or where the processor cannot, one. None
  // is ever NaN, so the least of the lanes is the value that taking the
  // distances one by one gives.
#if defined(CGA_SSE2)
  using lanes = __m128;
  static lanes as_lanes(float least) { return _mm_set1_ps(least); }
  static float least_of(lanes v) {
    const __m128 half = _mm_min_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_min_ss(half, _mm_shuffle_ps(half, half, 1)));
  }
#else
  using lanes = float;
  static lanes as_lanes(float least) { return least; }
  static float least_of(lanes v) { return v; }
#endif

  // best, with the squared distances to the block's four mixes taken in.
  lanes block_least(const oklab& lab, std::size_t block, lanes best) const {
    const std::size_t i = 4 * block;
#if defined(CGA_SSE2)
    const __m128 dl = _mm_sub_ps(_mm_set1_ps(lab.l), _mm_loadu_ps(&l_[i]));
    const __m128 da = _mm_sub_ps(_mm_set1_ps(lab.a), _mm_loadu_ps(&a_[i]));
    const __m128 db = _mm_sub_ps(_mm_set1_ps(lab.b), _mm_loadu_ps(&b_[i]));
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dl, dl), _mm_mul_ps(da, da)), _mm_mul_ps(db, db));
    best = _mm_min_ps(d, best);
#else
    for (std::size_t k = i; k < i + 4; ++k)
      best = std::min(best, distance_squared(lab, oklab{l_[k], a_[k], b_[k]}));
#endif
    return best;
  }

  std::vector<float> l_, a_, b_;
  // Lightness 0 to 1 in cells of 1 / CELLS, so that a colour's place among
  // the blocks is found in a step or two, not by halving (whose every step
  // goes either way): for each cell's start, the first block but the last
  // whose last mix is not below it, else the last.
  static constexpr std::size_t CELLS = 64;
  std::array<std::size_t, CELLS + 1> from_{};
};

// The screen's mixes with some of colour 0 in them (the background, or
// black in 640 x 200), or those with none: the same for every background,
// as a share of 0 adds nothing (0 times a colour is +0, and +0 and +0 are
// +0).
mixes mixes_of(const screen& s, int parts, bool with_colour_0) {
  std::vector<linear_rgb> light;
  const int n = s.count == 2 ? 2 * parts : parts;
  light.reserve(static_cast<std::size_t>((n + 1) * (n + 2) * (n + 3) / 6));
  for (int i = with_colour_0 ? 1 : 0; i <= (with_colour_0 ? n : 0); ++i)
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
        light.push_back(p);
      }
  // To Oklab four at a time, the last four padded with the last mix.
  std::vector<oklab> labs(light.size());
  for (std::size_t i = 0; i < light.size(); i += 4) {
    linear_rgb four[4];
    oklab out[4];
    for (std::size_t k = 0; k < 4; ++k) four[k] = light[std::min(i + k, light.size() - 1)];
    to_oklab(four, out);
    for (std::size_t k = 0; k < 4 && i + k < labs.size(); ++k) labs[i + k] = out[k];
  }
  return mixes::of(std::move(labs));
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

namespace {

// For dithering, every candidate whose mixes come within this of the best
// one's is dithered, up to CLOSE_COUNT of them: how near the mixes come
// ranks palettes well, but not how the dots look, which decides between
// near ones (grey or white for a bright sky in 640 x 200). The best two by
// the mixes are enough: with a third the choice was the same on the 14
// bench photos and 40 more pictures with each way of diffusing, and its
// trial cost a twentieth of a 320 x 200 photo's run.
constexpr double CLOSE = 1.10;
constexpr std::size_t CLOSE_COUNT = 2;
// The first guess of each candidate, which orders them so that the bound
// stops the others early, is taken on colours merged by 3 bits a channel;
// those it puts this far past the best are not judged again. Merging moves
// a candidate's error by a few per cent, far less.
constexpr int GUESS_CELL_BITS = 3;
constexpr double FAR = 1.3;
constexpr int MIX_PARTS = 8;
constexpr int GUESS_MIX_PARTS = 4;

// Pictures at least this wide and high are tried at half their size, and
// those at least twice as wide and high at a quarter (80 x 50 for a screen
// of 320 x 200): on every photo of the bench the trials so rank the near
// palettes as the whole picture does, at a sixteenth of its cost.
constexpr int HALVED_FROM = 64;

// The picture at 1 / FACTOR of its size each way (rounded down), each
// pixel the mean of FACTOR x FACTOR in linear light, opaque where any of
// them is. FACTOR is a power of two, so that each pixel's share is one
// too: the product by it is exact, the quotient a division would give, at
// a fraction of a division's time.
template <int FACTOR>
rgb_image shrunk(const rgb_image& image) {
  static_assert(FACTOR > 0 && (FACTOR & (FACTOR - 1)) == 0, "a power of two");
  rgb_image out;
  out.width = image.width / FACTOR;
  out.height = image.height / FACTOR;
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  if (!image.alpha.empty()) out.alpha.resize(out.pixels.size());
  constexpr float share = 1.0f / static_cast<float>(FACTOR * FACTOR);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      linear_rgb sum;
      int alpha = 0;
      for (int dy = 0; dy < FACTOR; ++dy)
        for (int dx = 0; dx < FACTOR; ++dx) {
          const std::size_t i = static_cast<std::size_t>(FACTOR * y + dy) * static_cast<std::size_t>(image.width) +
                                static_cast<std::size_t>(FACTOR * x + dx);
          const linear_rgb c = to_linear(canonical(image.pixels[i]));
          sum.r += c.r * share, sum.g += c.g * share, sum.b += c.b * share;
          alpha = std::max<int>(alpha, image.alpha_at(i));
        }
      const std::size_t o = static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                            static_cast<std::size_t>(x);
      out.pixels[o] = to_srgb(sum);
      if (!out.alpha.empty()) out.alpha[o] = static_cast<std::uint8_t>(alpha);
    }
  return out;
}

struct judged {
  double total = 0;      // the error summed over the colours, or past the bound
  std::size_t order = 0;  // the candidate's place, which settles ties
  bool whole = false;     // whether total is over every colour
  friend bool operator<(const judged& x, const judged& y) {
    return x.total < y.total || (x.total == y.total && x.order < y.order);
  }
};

class judge {
 public:
  judge(const std::vector<entry>& entries, dither_kind dither, int parts)
      : entries_(entries), dither_(dither), parts_(parts),
        nearest_share_(dither == dither_kind::atkinson ? 0.5 : 0.1), heaviest_(entries.size()),
        rgbi_(entries.size()) {
    for (std::size_t i = 0; i < heaviest_.size(); ++i) heaviest_[i] = i;
    for (std::size_t i = 0; i < rgbi_.size(); ++i)
      if (entries[i].alpha == 255) rgbi_[i] = rgbi_index(entries[i].colour);
    std::stable_sort(heaviest_.begin(), heaviest_.end(),
                     [&](std::size_t x, std::size_t y) { return entries[x].count > entries[y].count; });
  }

  // The candidate's error summed over the colours in their order, and
  // whether it stays within bound (past it, not at it: of equals, the first
  // candidate wins). The sum only grows, so it is past the bound when the
  // whole is: the colours of most pixels are weighed first, and a candidate
  // whose sum of those alone is clearly past the bound (by far more than
  // the order of the sum can move it) is judged no further.
  judged total(const cga_choice& choice, std::size_t order, double bound) const {
    const screen s = screen_of(choice);
    const reach r{&unmixed_with_0(s), dither_ == dither_kind::none ? mixes{} : mixes_of(s, parts_, true)};
    errors_.resize(entries_.size());
    double heavy_first = 0;
    for (const std::size_t n : heaviest_) {
      errors_[n] = weighed(s, r, n);
      heavy_first += errors_[n];
      if (heavy_first > bound * (1 + 1e-9)) return {heavy_first, order, false};
    }
    judged out{0, order, true};
    for (const double e : errors_) out.total += e;
    out.whole = !(out.total > bound);
    return out;
  }

 private:
  // The mixes of colours 1 to 3 (or 1) alone, which the candidates that
  // differ only in colour 0 share, and the least squared distance of each
  // opaque colour to them once it is known (-1 until then); and, kept the
  // same way for its nearest colour, its least squared distance to colours
  // 1 to 3 themselves (the nearest of all is the nearer of that and colour
  // 0).
  struct unmixed {
    std::array<int, 4> rgbi{};
    int count = 0;
    mixes m;
    std::vector<float> least, nearest;
  };
  // A candidate's mixes: those it shares, and those with its colour 0
  // (none without dithering).
  struct reach {
    unmixed* shared = nullptr;
    mixes own;
  };

  unmixed& unmixed_with_0(const screen& s) const {
    for (unmixed& u : unmixed_)
      if (u.count == s.count && std::equal(u.rgbi.begin() + 1, u.rgbi.end(), s.rgbi.begin() + 1)) return u;
    const std::vector<float> unknown(entries_.size(), -1);
    unmixed_.push_back({s.rgbi, s.count, dither_ == dither_kind::none ? mixes{} : mixes_of(s, parts_, false),
                        unknown, unknown});
    return unmixed_.back();
  }

  // nearest_for's distance, for an opaque colour from its distances to
  // colour 0 and (kept) to the others.
  float nearest_distance(const screen& s, unmixed& u, std::size_t n) const {
    const entry& e = entries_[n];
    if (e.alpha != 255) return nearest_for(s, e, std::nullopt).error;
    if (exact_value(s, rgbi_[n]) >= 0) return 0;
    float& others = u.nearest[n];
    if (others < 0) {
      others = INFINITY;
      for (std::size_t i = 1; i < static_cast<std::size_t>(s.count); ++i)
        others = std::min(others, distance_squared(e.lab, s.lab[i]));
    }
    return std::sqrt(std::min(distance_squared(e.lab, s.lab[0]), others));
  }

  // The distance to the nearest mix: the least over both sets of mixes,
  // the shared ones first, where an opaque colour's least is kept (a
  // translucent one is blended onto the candidate's own colour 0).
  static float mix_distance(const screen& s, const reach& r, const entry& e, std::size_t n) {
    if (e.alpha != 255) {
      const oklab lab = to_oklab(blend(e.linear, s.linear[0], e.alpha));
      return std::sqrt(r.own.least_squared(lab, r.shared->m.least_squared(lab, INFINITY)));
    }
    float& shared = r.shared->least[n];
    if (shared < 0) shared = r.shared->m.least_squared(e.lab, INFINITY);
    return std::sqrt(r.own.least_squared(e.lab, shared));
  }

  // A colour's error on the screen, times its pixels.
  double weighed(const screen& s, const reach& r, std::size_t n) const {
    const entry& e = entries_[n];
    double error = nearest_distance(s, *r.shared, n);
    // A share of the nearest colour's distance still counts: of palettes
    // that mix a colour equally well, the one that holds it is better,
    // with less of a pattern (and art in its colours stays exact). A
    // tenth; half for Atkinson, which passes on only three quarters of
    // the error and so falls short of mixes far from the nearest colour.
    if (dither_ != dither_kind::none && error > 0) error = mix_distance(s, r, e, n) + nearest_share_ * error;
    return error * static_cast<double>(e.count);
  }

  const std::vector<entry>& entries_;
  dither_kind dither_;
  int parts_;
  double nearest_share_;
  std::vector<std::size_t> heaviest_;  // the colours, most pixels first
  std::vector<std::optional<int>> rgbi_;  // each opaque colour's rgbi_index
  mutable std::vector<double> errors_;
  // Held in a deque, so that a candidate's reach stays where it points.
  mutable std::deque<unmixed> unmixed_;
};

// Dithers the near candidates (a large picture at a half or a quarter of
// its size) and takes the one whose picture looks nearest to the source,
// and the next as runner-up.
void settle_by_trials(const rgb_image& image, const std::vector<cga_choice>& candidates,
                      const std::vector<judged>& near, dither_kind dither, palette_fit& fit) {
  const dither_kind trial = dither == dither_kind::best ? dither_kind::floyd_steinberg : dither;
  const bool shrink = image.width >= HALVED_FROM && image.height >= HALVED_FROM;
  rgb_image smaller;
  if (shrink)
    smaller = image.width >= 2 * HALVED_FROM && image.height >= 2 * HALVED_FROM ? shrunk<4>(image) : shrunk<2>(image);
  const rgb_image& tried = shrink ? smaller : image;
  const bool clear = !tried.alpha.empty();
  std::optional<perceived::seen_source> shared;
  if (!clear) shared.emplace(tried, linear_rgb{});
  const bool diffused = trial != dither_kind::ordered;
  // Each pixel's Oklab, once for all the screens tried (art's few colours
  // each once).
  std::vector<oklab> labs;
  if (!diffused) {
    labs.resize(tried.pixels.size());
    kept_by_colour<oklab> kept;
    for (std::size_t i = 0; i < labs.size(); ++i) {
      const rgb c = canonical(tried.pixels[i]);
      labs[i] = kept.at(key_of(c, 0), [&] { return to_oklab(to_linear(c)); });
    }
  }
  struct trial_result {
    const judged* of = nullptr;
    double seen = 0;
    quantized q;
    gamut_memo memo;  // error diffusion's moves on this screen
  };
  std::vector<trial_result> trials;
  for (const judged& j : near) {
    const cga_choice& choice = candidates[j.order];
    const screen s = screen_of(choice);
    // The picture handed back is dithered at its own size, and its error
    // is then wanted.
    trial_result t;
    t.of = &j;
    if (diffused) {
      t.q.indices.assign(tried.pixels.size(), 0);
      diffuse_error(tried, choice, trial, t.q, !shrink, &t.memo);
    } else {
      t.q = quantize(tried, choice, trial, !shrink, &labs);
    }
    t.seen = clear ? perceived::seen_source(tried, s.linear[0]).error(t.q.indices, s)
                   : shared->error(t.q.indices, s);
    trials.push_back(std::move(t));
  }
  std::stable_sort(trials.begin(), trials.end(), [](const trial_result& x, const trial_result& y) {
    return x.seen < y.seen;
  });
  const std::size_t n = image.pixels.size();
  trial_result& won = trials.front();
  fit.choice = candidates[won.of->order];
  fit.mean_error = n == 0 ? 0 : won.of->total / static_cast<double>(n);
  fit.runner_up = candidates[trials[1].of->order];
  if (!shrink) {
    fit.dithered = std::move(won.q);
  } else if (diffused && dither != dither_kind::best) {
    // The whole picture, with the moves its trial already worked out.
    quantized whole;
    whole.indices.assign(image.pixels.size(), 0);
    diffuse_error(image, fit.choice, dither, whole, true, &won.memo);
    fit.dithered = std::move(whole);
  }
}

// The picture's colours as search_colours takes them for the dither, and
// how many it has as count_colours counts them (`colours`). Its keys, one a
// pixel, are let go here, before the search goes on: the trials' pictures
// then take the same memory rather than pages fresh from the system.
std::array<std::vector<entry>, 2> picture_colours(const rgb_image& image, dither_kind dither,
                                                  std::size_t& colours) {
  const std::vector<std::uint32_t> keys = colour_keys(image);
  const std::size_t distinct = distinct_keys(keys);
  colours = colour_count_of(image, keys, distinct);
  return search_colours(keys, distinct,
                        {dither == dither_kind::none ? NEAREST_CELL_BITS : MIX_CELL_BITS, GUESS_CELL_BITS});
}

}  // namespace

palette_fit choose_palette(const rgb_image& image, const std::vector<cga_choice>& candidates,
                           dither_kind dither) {
  // Nothing to choose (and the error it was judged by is not needed).
  if (candidates.size() == 1) return {candidates.front(), 0, {}, {}, {}};
  // The colours to judge by, and merged coarsely for a first guess of each
  // candidate, to judge the likely best first and to pass over those far
  // from it.
  std::size_t colours = 0;
  const std::array<std::vector<entry>, 2> merged = picture_colours(image, dither, colours);
  const std::vector<entry>& entries = merged[0];
  const std::vector<entry>& coarse = merged[1];
  const judge by(entries, dither, MIX_PARTS);
  const judge roughly(coarse, dither, GUESS_MIX_PARTS);
  // Those past FAR times the least guess so far are past it of the least
  // of all, and need not be guessed whole.
  std::vector<judged> guesses, passed;
  double least = INFINITY;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const judged g = roughly.total(candidates[c], c, least * FAR);
    if (!g.whole) {
      passed.push_back(g);
      continue;
    }
    guesses.push_back(g);
    least = std::min(least, g.total);
  }
  std::sort(guesses.begin(), guesses.end());
  while (guesses.size() > 1 && guesses.back().total > guesses.front().total * FAR) {
    passed.push_back(guesses.back());
    guesses.pop_back();
  }

  const double close = dither == dither_kind::none ? 1.0 : CLOSE;
  std::vector<judged> whole;
  double best = INFINITY;
  for (const judged& g : guesses) {
    const judged j = by.total(candidates[g.order], g.order, best * close);
    if (!j.whole) continue;
    whole.push_back(j);
    best = std::min(best, j.total);
  }
  std::sort(whole.begin(), whole.end());
  // Those past the bound of the best at the end are not near it.
  while (whole.size() > 1 && whole.back().total > whole.front().total * close) whole.pop_back();

  palette_fit fit;
  fit.colours = colours;
  fit.choice = candidates[whole.front().order];
  const std::size_t n = image.pixels.size();
  fit.mean_error = n == 0 ? 0 : whole.front().total / static_cast<double>(n);
  // Those to dither: the near ones, and when none came near, the next by
  // the guess, as the mixes do not foresee all (Atkinson's lost error
  // keeps black and white from showing mid greys).
  std::vector<judged> near(whole.begin(),
                           whole.begin() + static_cast<std::ptrdiff_t>(std::min(whole.size(), CLOSE_COUNT)));
  if (near.size() == 1) {
    // The next by the guess: one within FAR of the least when there is
    // one, else the least of those past it, guessed whole.
    std::vector<judged> others;
    for (const judged& g : guesses)
      if (g.order != near.front().order) others.push_back(g);
    if (others.empty())
      for (const judged& p : passed)
        others.push_back(p.whole ? p : roughly.total(candidates[p.order], p.order, INFINITY));
    if (!others.empty()) near.push_back(*std::min_element(others.begin(), others.end()));
  }
  if (near.size() > 1) fit.runner_up = candidates[near[1].order];
  if (dither == dither_kind::none || near.size() < 2 || image.height < 2) return fit;

  settle_by_trials(image, candidates, near, dither, fit);
  return fit;
}
