#include "screen.h"

#include <algorithm>
#include <bitset>
#include <cmath>

namespace cga_colours {

screen screen_of(const cga_choice& choice) {
  screen s;
  s.count = choice.colour_count();
  s.rgbi = choice.colours();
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

namespace {

// One pass of a radix sort: the keys in order of their bits from shift on
// (`bits` of them), in their order before among equals, from the count of
// each digit (at the digit's place + 1 in start); a digit all keys share
// is passed over.
template <int BITS>
void scatter_by_digit(std::vector<std::uint32_t>& keys, std::vector<std::uint32_t>& other, int shift,
                      std::vector<std::size_t>& start) {
  constexpr std::uint32_t MASK = (1u << BITS) - 1;
  if (start[(keys[0] >> shift & MASK) + 1] == keys.size()) return;
  for (std::size_t b = 0; b + 1 < start.size(); ++b) start[b + 1] += start[b];
  for (const std::uint32_t k : keys) other[start[k >> shift & MASK]++] = k;
  keys.swap(other);
}

template <int BITS>
void sort_by_digit(std::vector<std::uint32_t>& keys, std::vector<std::uint32_t>& other, int shift) {
  std::vector<std::size_t> start((std::size_t{1} << BITS) + 1);
  for (const std::uint32_t k : keys) ++start[(k >> shift & ((1u << BITS) - 1)) + 1];
  scatter_by_digit<BITS>(keys, other, shift, start);
}

}  // namespace

void sort_keys(std::vector<std::uint32_t>& keys) {
  // By digits, lowest first, where a comparison sort of a photo's pixels
  // takes many times as long: when the keys share their low byte (an
  // opaque picture's opacity) two passes of 12 bits over the colour, else
  // four of a byte. Both 12-bit digits are counted in the pass that looks
  // at the low bytes, so that an opaque picture's keys are read once
  // before they are moved.
  if (keys.size() < 2) return;
  std::vector<std::uint32_t> other(keys.size());
  const std::uint32_t low = keys[0] & 0xFF;
  std::vector<std::size_t> middle(4097), high(4097);
  std::uint32_t differ = 0;
  for (const std::uint32_t k : keys) {
    differ |= (k & 0xFF) ^ low;
    ++middle[(k >> 8 & 0xFFF) + 1];
    ++high[(k >> 20) + 1];
  }
  if (differ == 0) {
    scatter_by_digit<12>(keys, other, 8, middle);
    scatter_by_digit<12>(keys, other, 20, high);
    return;
  }
  for (int shift = 0; shift < 32; shift += 8) sort_by_digit<8>(keys, other, shift);
}

std::vector<std::uint32_t> colour_keys(const rgb_image& image) {
  std::vector<std::uint32_t> keys(image.pixels.size());
  // An opaque picture's in a loop of its own, with no opacity to look up.
  if (image.alpha.empty()) {
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = canonical_key(key_of(image.pixels[i], 255));
  } else {
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = canonical_key(key_of(image.pixels[i], image.alpha[i]));
  }
  sort_keys(keys);
  return keys;
}

std::vector<entry> distinct_colours(const rgb_image& image) {
  return distinct_colours(colour_keys(image), true);
}

std::size_t distinct_keys(const std::vector<std::uint32_t>& keys) {
  if (keys.empty()) return 0;
  // The first key, and each that differs from the one before: a loop with
  // no test of its own place, which the compiler takes several keys at a
  // time.
  std::size_t distinct = 1;
  for (std::size_t i = 1; i < keys.size(); ++i) distinct += keys[i] != keys[i - 1] ? 1 : 0;
  return distinct;
}

std::size_t colour_count_of(const rgb_image& image, const std::vector<std::uint32_t>& keys,
                            std::size_t distinct) {
  // The keys take dark yellow as colour 6: at an opacity where the picture
  // has both, one key stands for two colours. Without a key of colour 6
  // (the first key from its least, found by halving) there is none such,
  // and the pixels need not be looked at.
  const std::uint32_t six_key = key_of(RGBI_COLOURS[6], 0);
  const auto first = std::lower_bound(keys.begin(), keys.end(), six_key);
  if (first == keys.end() || (*first ^ six_key) >> 8 != 0) return distinct;
  std::bitset<256> yellow, six;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    if (image.pixels[i] == DARK_YELLOW) yellow.set(image.alpha_at(i));
    if (image.pixels[i] == RGBI_COLOURS[6]) six.set(image.alpha_at(i));
  }
  return distinct + (yellow & six).count();
}

std::vector<entry> distinct_colours(const std::vector<std::uint32_t>& keys, bool with_lab) {
  std::vector<entry> entries;
  entries.reserve(distinct_keys(keys));
  for (std::size_t i = 0; i < keys.size();) {
    entry e = run_colour(keys, i);
    if (with_lab) e.lab = to_oklab(e.linear);
    entries.push_back(e);
  }
  return entries;
}

nearest_result nearest_for(const screen& s, const entry& e) {
  return nearest_for(s, e, e.alpha == 255 ? rgbi_index(e.colour) : std::nullopt);
}

}  // namespace cga_colours
