/*
 * Converts colours between 8-bit sRGB, linear light and Oklab. Decoding goes through a table of
 * all 256 channel values, while encoding computes the curve for each channel. Oklab is reached
 * from linear light, so an sRGB colour is decoded first.
 */
#include "colour_space.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

float srgb_decode(float v) {
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float srgb_encode(float v) {
  return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// Built on the first call and kept, so that decoding a channel costs a lookup rather than a pow.
const std::array<float, 256>& linear_table() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i)
      t[static_cast<std::size_t>(i)] = srgb_decode(static_cast<float>(i) / 255.0f);
    return t;
  }();
  return table;
}

}  // namespace

float srgb_to_linear(std::uint8_t value) { return linear_table()[value]; }

std::uint8_t linear_to_srgb(float value) {
  // Without the clamp, a value outside 0 to 1 could wrap in the 8-bit cast. Linear 0.5 encodes to
  // about 0.735 and rounds to 188.
  const float v = std::clamp(value, 0.0f, 1.0f);
  return static_cast<std::uint8_t>(std::lround(srgb_encode(v) * 255.0f));
}

linear_rgb to_linear(rgb c) {
  return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)};
}

rgb to_srgb(linear_rgb c) {
  return {linear_to_srgb(c.r), linear_to_srgb(c.g), linear_to_srgb(c.b)};
}

// Björn Ottosson's matrices, from linear sRGB through LMS cone responses.
oklab to_oklab(linear_rgb c) {
  const float l = 0.4122214708f * c.r + 0.5363325363f * c.g + 0.0514459929f * c.b;
  const float m = 0.2119034982f * c.r + 0.6806995451f * c.g + 0.1073969566f * c.b;
  const float s = 0.0883024619f * c.r + 0.2817188376f * c.g + 0.6299787005f * c.b;
  // cbrt also takes negative values, where pow with a fractional exponent would give NaN.
  const float l3 = std::cbrt(l), m3 = std::cbrt(m), s3 = std::cbrt(s);
  return {0.2104542553f * l3 + 0.7936177850f * m3 - 0.0040720468f * s3,
          1.9779984951f * l3 - 2.4285922050f * m3 + 0.4505937099f * s3,
          0.0259040371f * l3 + 0.7827717662f * m3 - 0.8086757660f * s3};
}

float distance(const oklab& x, const oklab& y) { return std::sqrt(distance_squared(x, y)); }
