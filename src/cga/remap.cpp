#include "remap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "diffusion.h"
#include "screen.h"
#include "simd.h"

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
// closest to the pixel, how much of the second goes in (0..64), and each
// colour's Oklab distance from the pixel.
struct mix {
  std::uint8_t first = 0, second = 0;
  int amount = 0;
  float first_error = 0, second_error = 0;
};

// Every mix of two of the screen's colours in 64ths, in Oklab, and its
// charge for the pattern it shows: worked out once a screen, as a photo has
// tens of thousands of colours, each with ten pairs to weigh. The pairs
// come in blocks of four: first each colour with itself (never mixed, so
// its amount is 0 and its Oklab the colour's), then the pairs of two;
// a pair's place among all pairs i <= j in order breaks ties.
class mix_table {
 public:
  explicit mix_table(const screen& s) {
    for (int alone = 1; alone >= 0; --alone) {
      int place = 0;
      for (int i = 0; i < s.count; ++i)
        for (int j = i; j < s.count; ++j, ++place)
          if ((i == j) == (alone == 1)) add(s, i, j, place);
      // Pairs that no colour takes, so that the pairs fill whole blocks of
      // four: their charge is past every error.
      while (pairs_.size() % 4 != 0) add_unused();
    }
    for (std::size_t k = 0; k < 4; ++k) {
      const seen_mix& m = mixes_[k * 65];
      alone_l_[k] = m.lab.l, alone_a_[k] = m.lab.a, alone_b_[k] = m.lab.b, alone_charge_[k] = m.charge;
    }
  }

  // For ordered dithering: the two colours whose mix in linear light looks
  // closest to c (whose Oklab is lab), and how much of the second goes in;
  // of equals, the first pair in order. Each step is taken for four pairs
  // at once where the processor can (SSE2), in the same arithmetic as pair
  // by pair: a photo has tens of thousands of colours, each with ten pairs
  // to weigh. The colours alone come first, colour k in lane k, so their
  // errors are their distances from lab (charged nothing), as distance
  // gives them.
  mix best(linear_rgb c, const oklab& lab) const {
    const std::size_t lanes = pairs_.size();
    // Every lane is written before it is read: the colours alone's amounts
    // here, the rest below.
    int amount[LANES];
    float error[LANES];
    std::fill_n(amount, 4, 0);
#if defined(CGA_SSE2)
    // The colours alone: their amount is 0, their Oklab at hand.
    __m128 least = block_error(_mm_loadu_ps(alone_l_), _mm_loadu_ps(alone_a_), _mm_loadu_ps(alone_b_),
                               _mm_loadu_ps(alone_charge_), lab);
    _mm_storeu_ps(&error[0], least);
    for (std::size_t i = 4; i < lanes; i += 4) {
      const __m128 dot = _mm_add_ps(
          _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(c.r), _mm_loadu_ps(&p_r_[i])), _mm_loadu_ps(&d_r_[i])),
                     _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(c.g), _mm_loadu_ps(&p_g_[i])), _mm_loadu_ps(&d_g_[i]))),
          _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(c.b), _mm_loadu_ps(&p_b_[i])), _mm_loadu_ps(&d_b_[i])));
      const __m128 span = _mm_loadu_ps(&span_[i]);
      const __m128 some = _mm_cmpgt_ps(span, _mm_setzero_ps());
      const __m128 t = _mm_and_ps(_mm_div_ps(dot, _mm_or_ps(_mm_and_ps(some, span),
                                                            _mm_andnot_ps(some, _mm_set1_ps(1.0f)))),
                                  some);
      const __m128 share =
          _mm_mul_ps(_mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(1.0f)), _mm_set1_ps(64.0f));
      const __m128i whole = _mm_cvttps_epi32(share);
      const __m128 up = _mm_cmpge_ps(_mm_sub_ps(share, _mm_cvtepi32_ps(whole)), _mm_set1_ps(0.5f));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&amount[i]),
                       _mm_sub_epi32(whole, _mm_castps_si128(up)));
      // Each mix's Oklab and charge as a row, turned into a column each.
      __m128 rows[4];
      for (std::size_t k = 0; k < 4; ++k)
        rows[k] = _mm_loadu_ps(&mixes_[(i + k) * 65 + static_cast<std::size_t>(amount[i + k])].lab.l);
      _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
      const __m128 e = block_error(rows[0], rows[1], rows[2], rows[3], lab);
      _mm_storeu_ps(&error[i], e);
      least = _mm_min_ps(least, e);
    }
    least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 0, 3, 2)));
    least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(2, 3, 0, 1)));
    // Of the pairs of the least error, the first in order (nearly always
    // one alone has it): the unused pairs are charged past every error.
    unsigned equal = 0;
    for (std::size_t i = 0; i < lanes; i += 4)
      equal |= static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(&error[i]), least))) << i;
    auto first = static_cast<std::size_t>(__builtin_ctz(equal));
    for (unsigned others = equal & (equal - 1); others != 0; others &= others - 1) {
      const auto lane = static_cast<std::size_t>(__builtin_ctz(others));
      if (place_[lane] < place_[first]) first = lane;
    }
#else
    for (std::size_t i = 0; i < lanes; ++i) {
      const float dot = (c.r - p_r_[i]) * d_r_[i] + (c.g - p_g_[i]) * d_g_[i] + (c.b - p_b_[i]) * d_b_[i];
      const float t = span_[i] > 0 ? dot / span_[i] : 0.0f;
      // Rounded half away from zero, as lround does, without its call: the
      // fraction of a float is exact.
      const float share = std::clamp(t, 0.0f, 1.0f) * 64;
      const int whole = static_cast<int>(share);
      amount[i] = whole + (share - static_cast<float>(whole) >= 0.5f ? 1 : 0);
      const std::size_t at = i * 65 + static_cast<std::size_t>(amount[i]);
      error[i] = distance(mixes_[at].lab, lab) + mixes_[at].charge;
    }
    std::size_t first = 0;
    for (std::size_t i = 1; i < lanes; ++i)
      if (error[i] < error[first] || (error[i] == error[first] && place_[i] < place_[first])) first = i;
#endif
    const pair_of& p = pairs_[first];
    return {p.first, p.second, amount[first], error[p.first], error[p.second]};
  }

 private:
  void add(const screen& s, int i, int j, int place) {
    const linear_rgb& p = s.linear[static_cast<std::size_t>(i)];
    const linear_rgb& q = s.linear[static_cast<std::size_t>(j)];
    const float dr = q.r - p.r, dg = q.g - p.g, db = q.b - p.b;
    pairs_.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j)});
    place_.push_back(place);
    p_r_.push_back(p.r), p_g_.push_back(p.g), p_b_.push_back(p.b);
    d_r_.push_back(dr), d_g_.push_back(dg), d_b_.push_back(db);
    span_.push_back(dr * dr + dg * dg + db * db);
    for (int amount = 0; amount <= 64; ++amount) {
      const float f = static_cast<float>(amount) / 64;
      const linear_rgb m{p.r + f * dr, p.g + f * dg, p.b + f * db};
      // A mix of far-apart colours shows as a coarse pattern; prefer
      // close pairs a little.
      const float pattern =
          f * (1 - f) * distance(s.lab[static_cast<std::size_t>(i)], s.lab[static_cast<std::size_t>(j)]);
      // With none of the second colour the mix is the first, whose Oklab is known.
      mixes_.push_back({amount == 0 ? s.lab[static_cast<std::size_t>(i)] : to_oklab(m), 0.2f * pattern});
    }
  }

  void add_unused() {
    pairs_.push_back({0, 0});
    place_.push_back(static_cast<int>(LANES));
    p_r_.push_back(0), p_g_.push_back(0), p_b_.push_back(0);
    d_r_.push_back(0), d_g_.push_back(0), d_b_.push_back(0);
    span_.push_back(0);
    mixes_.resize(mixes_.size() + 65, {oklab{}, INFINITY});
  }

#if defined(CGA_SSE2)
  // The error of four pairs: the distance of their mixes' Oklab to lab,
  // plus their charges.
  static __m128 block_error(__m128 l, __m128 a, __m128 b, __m128 charge, const oklab& lab) {
    const __m128 dl = _mm_sub_ps(l, _mm_set1_ps(lab.l));
    const __m128 da = _mm_sub_ps(a, _mm_set1_ps(lab.a));
    const __m128 db = _mm_sub_ps(b, _mm_set1_ps(lab.b));
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dl, dl), _mm_mul_ps(da, da)), _mm_mul_ps(db, db));
    return _mm_add_ps(_mm_sqrt_ps(d), charge);
  }
#endif

  // The four colours alone and the six pairs of two, each padded to whole
  // blocks of four (two colours: two alone, one pair).
  static constexpr std::size_t LANES = 12;
  struct pair_of {
    std::uint8_t first, second;
  };
  std::vector<pair_of> pairs_;  // i <= j
  std::vector<int> place_;      // among all pairs i <= j in order; LANES for an unused one
  // Pair by pair: the first colour, from it to the second, and that
  // distance squared.
  std::vector<float> p_r_, p_g_, p_b_, d_r_, d_g_, d_b_, span_;
  // Pair by pair, 65 amounts each: the mix's Oklab and its charge, side by
  // side, so that four pairs' come as four rows of four floats.
  struct seen_mix {
    oklab lab;
    float charge;
  };
  static_assert(sizeof(seen_mix) == 4 * sizeof(float));
  std::vector<seen_mix> mixes_;
  // The first block's Oklab and charges, the colours alone.
  float alone_l_[4], alone_a_[4], alone_b_[4], alone_charge_[4];
};

constexpr std::size_t SORTED_COUNT_LIMIT = std::size_t{1} << 18;

// The Oklab of the colours of pixels i to i + 3 (those the picture has),
// four at once, when one of them is not kept yet (a photo's nearly all are
// new) or the kept are not looked up; else nothing is worked out, as the
// kept results are used.
template <class Kept>
std::array<oklab, 4> labs_of_block(const rgb_image& image, std::size_t i, const Kept& kept, bool looking) {
  linear_rgb light[4];
  bool wanted = !looking;
  for (std::size_t k = 0; k < 4 && i + k < image.pixels.size(); ++k) {
    const rgb c = canonical(image.pixels[i + k]);
    light[k] = to_linear(c);
    wanted = wanted || kept.find(key_of(c, image.alpha_at(i + k))) == nullptr;
  }
  oklab labs[4];
  if (wanted) to_oklab(light, labs);
  return {labs[0], labs[1], labs[2], labs[3]};
}

}  // namespace

quantized quantize(const rgb_image& image, const cga_choice& choice, dither_kind dither,
                   bool with_error, const std::vector<oklab>* pixel_labs) {
  const screen s = screen_of(choice);
  quantized q;
  q.indices.assign(image.pixels.size(), 0);
  if (dither == dither_kind::floyd_steinberg || dither == dither_kind::atkinson ||
      dither == dither_kind::best) {
    diffuse_error(image, choice, dither, q, with_error);
    return q;
  }
  // Nearest colours and ordered mixes depend on the colour alone.
  struct colour_result {
    nearest_result nearest;
    bool mixed = false;
    mix m;
  };
  kept_by_colour<colour_result> results;
  lookups_paying paying;
  std::optional<mix_table> mixes;
  double total = 0;
  // The pixel's place, kept as it goes rather than divided out.
  std::size_t x = 0, y = 0;
  std::array<oklab, 4> block_labs;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const bool looking = paying.at(i);
    if (i % 4 == 0 && pixel_labs == nullptr) block_labs = labs_of_block(image, i, results, looking);
    const rgb c = canonical(image.pixels[i]);
    const std::uint8_t a = image.alpha_at(i);
    const auto work_out = [&] {
      colour_result made;
      entry e;
      e.colour = c;
      e.alpha = a;
      e.linear = to_linear(c);
      e.lab = pixel_labs != nullptr ? (*pixel_labs)[i] : block_labs[i % 4];
      // Colours shown exactly, and transparent pixels, stay undithered. An
      // opaque colour not of the screen's own is never at no distance from
      // them (the colour tests hold each of the 16 million so), so it is
      // mixed without asking for its nearest.
      const bool ordered = dither == dither_kind::ordered;
      const bool off_screen = ordered && a == 255 && exact_value(s, rgbi_index(c)) < 0;
      if (!off_screen) made.nearest = nearest_for(s, e);
      if (off_screen || (ordered && made.nearest.error > 0)) {
        const linear_rgb v = a == 255 ? e.linear : blend(e.linear, s.linear[0], a);
        const oklab lab = a == 255 ? e.lab : to_oklab(v);
        if (!mixes) mixes.emplace(s);
        made.mixed = true;
        made.m = mixes->best(v, lab);
      }
      return made;
    };
    colour_result fresh;
    const colour_result* kept = nullptr;
    if (looking) {
      const std::uint32_t key = key_of(c, a);
      kept = results.find(key);
      if (kept != nullptr) paying.found();
      else results.keep(key, fresh = work_out());
    } else {
      fresh = work_out();
    }
    const colour_result& r = kept != nullptr ? *kept : fresh;
    int index = r.nearest.index;
    float error = r.nearest.error;
    if (r.mixed) {
      const bool second = r.m.amount > BAYER[y % 8][x % 8];
      index = second ? r.m.second : r.m.first;
      error = second ? r.m.second_error : r.m.first_error;
    }
    q.indices[i] = static_cast<std::uint8_t>(index);
    total += static_cast<double>(error);
    if (++x == static_cast<std::size_t>(image.width)) x = 0, ++y;
  }
  q.mean_error = q.indices.empty() ? 0 : total / static_cast<double>(q.indices.size());
  return q;
}

std::size_t count_colours(const rgb_image& image) {
  // A picture the size of a screen or so by its sorted keys, which stream
  // through the cache; a larger one with its opaque colours as bits of
  // every RGB colour (2 MiB, touched at random), the others by their keys,
  // a run of one key taken once, sorted.
  if (image.pixels.size() <= SORTED_COUNT_LIMIT) {
    const std::vector<std::uint32_t> keys = colour_keys(image);
    return colour_count_of(image, keys, distinct_keys(keys));
  }
  std::vector<std::uint64_t> opaque(std::size_t{1} << 18);
  std::vector<std::uint32_t> keys;
  std::size_t count = 0;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint8_t a = image.alpha_at(i);
    const std::uint32_t key = key_of(image.pixels[i], a);
    if (a == 255) {
      std::uint64_t& word = opaque[key >> 14];
      const std::uint64_t bit = std::uint64_t{1} << (key >> 8 & 63);
      count += (word & bit) == 0;
      word |= bit;
    } else if (keys.empty() || keys.back() != key) {
      keys.push_back(key);
    }
  }
  sort_keys(keys);
  return count + static_cast<std::size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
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
