// The colours of one choice in the forms the colour code works in, and the
// distinct colours of a picture: what the palette search, remapping and
// error diffusion share. Pure.
#ifndef CGA_SCREEN_H
#define CGA_SCREEN_H

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "cga_choice.h"
#include "colour_space.h"
#include "image.h"

namespace cga_colours {

constexpr rgb DARK_YELLOW{0xAA, 0xAA, 0x00};

// Dark yellow stands for colour 6, so that art drawn with it matches.
inline rgb canonical(rgb c) { return c == DARK_YELLOW ? RGBI_COLOURS[6] : c; }

// A colour and its opacity as one sortable number. Inline, as the loops
// over pixels take one a pixel.
constexpr std::uint32_t key_of(rgb c, std::uint8_t alpha) {
  return static_cast<std::uint32_t>(c.r) << 24 | static_cast<std::uint32_t>(c.g) << 16 |
         static_cast<std::uint32_t>(c.b) << 8 | alpha;
}

// key_of(canonical(c), alpha) from key_of(c, alpha): dark yellow's key
// moved to colour 6's in the key's bits alone, with no branch on each
// channel, for the loops that take every pixel.
inline std::uint32_t canonical_key(std::uint32_t key) {
  constexpr std::uint32_t yellow = key_of(DARK_YELLOW, 0), six = key_of(RGBI_COLOURS[6], 0);
  return (key & ~0xFFu) == yellow ? (key & 0xFFu) | six : key;
}

// The colours a choice shows, in the three forms the code needs.
struct screen {
  int count = 4;
  std::array<int, 4> rgbi{};
  std::array<linear_rgb, 4> linear{};
  std::array<oklab, 4> lab{};
};

screen screen_of(const cga_choice& choice);

// over with opacity alpha on under, in linear light.
linear_rgb blend(linear_rgb over, linear_rgb under, std::uint8_t alpha);

struct nearest_result {
  int index = 0;
  float error = 0;  // the Oklab distance to that colour
};

// Inline, as the palette search asks it of every colour for every
// candidate.
inline nearest_result nearest(const screen& s, const oklab& lab) {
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

// Keys in ascending order.
void sort_keys(std::vector<std::uint32_t>& keys);

// The picture's colours (dark yellow as colour 6), in the order of key_of.
std::vector<entry> distinct_colours(const rgb_image& image);
// The key of each pixel's colour so, in ascending order.
std::vector<std::uint32_t> colour_keys(const rgb_image& image);
// The colours of such keys; their Oklab only with_lab.
std::vector<entry> distinct_colours(const std::vector<std::uint32_t>& sorted_keys, bool with_lab);
// How many of the sorted keys differ.
std::size_t distinct_keys(const std::vector<std::uint32_t>& sorted_keys);
// How many colours the picture has, with their opacity, dark yellow apart
// from colour 6, from its colour_keys and how many of them differ: its
// search and its summary then sort the pixels once.
std::size_t colour_count_of(const rgb_image& image, const std::vector<std::uint32_t>& sorted_keys,
                            std::size_t distinct);
// The colour of the run of equal keys that starts at `at`, and how many it
// holds (its Oklab left out); `at` is moved past the run. Inline, as a
// photo has a run for nearly every pixel.
inline entry run_colour(const std::vector<std::uint32_t>& sorted_keys, std::size_t& at) {
  const std::uint32_t key = sorted_keys[at];
  std::size_t end = at + 1;
  while (end < sorted_keys.size() && sorted_keys[end] == key) ++end;
  entry e;
  e.colour = {static_cast<std::uint8_t>(key >> 24), static_cast<std::uint8_t>(key >> 16),
              static_cast<std::uint8_t>(key >> 8)};
  e.alpha = static_cast<std::uint8_t>(key);
  e.count = end - at;
  e.linear = to_linear(e.colour);
  at = end;
  return e;
}

// A value worked out for each colour (by its key_of), kept in a small table
// by colour: a picture's repeated colours are worked out once, and a
// photo's, nearly all of their own, pass through without filling memory.
template <class V>
class kept_by_colour {
 public:
  // The value kept for key, or make()'s, kept in its place.
  template <class Make>
  V& at(std::uint32_t key, Make make) {
    const std::size_t slot = slot_of(key);
    if (keys_[slot] != std::uint64_t{key} + 1) {
      keys_[slot] = std::uint64_t{key} + 1;
      values_[slot] = make();
    }
    return values_[slot];
  }

  // The value kept for key, or null; and a value to keep for it.
  const V* find(std::uint32_t key) const {
    const std::size_t slot = slot_of(key);
    return keys_[slot] == std::uint64_t{key} + 1 ? &values_[slot] : nullptr;
  }
  void keep(std::uint32_t key, const V& value) {
    const std::size_t slot = slot_of(key);
    keys_[slot] = std::uint64_t{key} + 1;
    values_[slot] = value;
  }

 private:
  static std::size_t slot_of(std::uint32_t key) {
    const std::uint64_t k = std::uint64_t{key} + 1;  // 0 marks a free slot
    return static_cast<std::size_t>(k * 0x9E3779B97F4A7C15u >> 40) & (SLOTS - 1);
  }

  static constexpr std::size_t SLOTS = 4096;
  std::vector<std::uint64_t> keys_ = std::vector<std::uint64_t>(SLOTS, 0);
  std::vector<V> values_ = std::vector<V>(SLOTS);
};

// Whether looking colours up in a kept_by_colour pays, stretch by stretch
// of pixels: a lookup reads all over the table, and a photo's colours are
// nearly all their own. A stretch that found under a quarter of its
// pixels' colours kept is followed by stretches that look none up, with
// one that looks again now and then. What is worked out is the same.
class lookups_paying {
 public:
  // Whether pixel i looks its colour up: once for each pixel, in order, or
  // for the first of each block of pixels, when the stretch is a whole
  // number of blocks.
  bool at(std::size_t i) {
    if (i % STRETCH == 0 && i > 0) {
      looking_ = looking_ ? found_ * 4 >= STRETCH : (i / STRETCH) % RETRY_EVERY == 0;
      found_ = 0;
    }
    return looking_;
  }
  void found() { ++found_; }

 private:
  static constexpr std::size_t STRETCH = 1024, RETRY_EVERY = 8;
  bool looking_ = true;
  std::size_t found_ = 0;
};

// The nearest colour of one distinct colour of the picture; exact RGBI
// colours go to their own pixel value however close another one is.
nearest_result nearest_for(const screen& s, const entry& e);
// The screen's pixel value of the RGBI colour `rgbi` (rgbi_index of an
// opaque colour), or -1 where it is none of the screen's.
inline int exact_value(const screen& s, std::optional<int> rgbi) {
  if (rgbi)
    for (int i = 0; i < s.count; ++i)
      if (s.rgbi[static_cast<std::size_t>(i)] == *rgbi) return i;
  return -1;
}

// The same as nearest_for, given what rgbi_index says of the colour (only
// asked of an opaque one): for the palette search, which asks of each
// colour once and then takes it to every candidate.
inline nearest_result nearest_for(const screen& s, const entry& e, std::optional<int> rgbi) {
  if (e.alpha == 0) return {0, 0};
  if (e.alpha == 255) {
    if (const int value = exact_value(s, rgbi); value >= 0) return {value, 0};
    return nearest(s, e.lab);
  }
  return nearest(s, to_oklab(blend(e.linear, s.linear[0], e.alpha)));
}

}  // namespace cga_colours

#endif
