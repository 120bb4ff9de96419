// The cube root that Oklab takes, held to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "colour_space.h"

namespace {

// The cube root as it was first written, with the C library's frexp and
// ldexp (which are exact): the inline one must give the same bits for every
// float.
float cube_root_with_frexp(float x) {
  if (x == 0.0f || !std::isfinite(x)) return x;
  int exponent = 0;
  double m = std::frexp(std::fabs(static_cast<double>(x)), &exponent);
  while (exponent % 3 != 0) {
    m *= 0.5;
    ++exponent;
  }
  double y = 0.3545675067880193 +
             (1.3600749699645265 + (-1.199870815897706 + 0.4906754429686127 * m) * m) * m;
  for (int step = 0; step < 2; ++step) {
    const double y3 = y * y * y;
    y *= (y3 + 2.0 * m) / (2.0 * y3 + m);
  }
  const auto root = static_cast<float>(std::ldexp(y, exponent / 3));
  return x > 0.0f ? root : -root;
}

std::uint32_t bits_of(float f) {
  std::uint32_t b = 0;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

TEST(cube_root, gives_the_same_bits_as_the_frexp_version_over_every_exponent) {
  // Every 257th bit pattern: all exponents, subnormals, both signs.
  for (std::uint64_t b = 0; b <= 0xFFFFFFFFu; b += 257) {
    float x = 0;
    const auto pattern = static_cast<std::uint32_t>(b);
    std::memcpy(&x, &pattern, sizeof x);
    if (std::isnan(x)) continue;
    ASSERT_EQ(bits_of(cube_root(x)), bits_of(cube_root_with_frexp(x))) << std::hexfloat << x;
  }
}

TEST(cube_root, four_at_once_give_the_bits_of_one_at_a_time) {
  // Every 251st bit pattern, NaNs included, four lanes of unlike exponents
  // and signs at once, so that a lane that took another's exponent, guess
  // or sign would show.
  const std::uint32_t lane_offsets[4] = {0, 0x3F800000u, 0x80000000u, 0x1234567u};
  for (std::uint64_t b = 0; b <= 0xFFFFFFFFu; b += 251) {
    float x[4], roots[4];
    for (int k = 0; k < 4; ++k) {
      const auto pattern = static_cast<std::uint32_t>(b) + lane_offsets[k];
      std::memcpy(&x[k], &pattern, sizeof x[k]);
    }
    cube_roots(x, roots);
    for (int k = 0; k < 4; ++k) {
      const float one = cube_root(x[k]);
      if (std::isnan(one)) {
        ASSERT_TRUE(std::isnan(roots[k])) << std::hexfloat << x[k];
      } else {
        ASSERT_EQ(bits_of(roots[k]), bits_of(one)) << std::hexfloat << x[k] << " lane " << k;
      }
    }
  }
  const float specials[4] = {0.0f, -0.0f, INFINITY, -INFINITY};
  float roots[4];
  cube_roots(specials, roots);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(bits_of(roots[k]), bits_of(specials[k])) << k;
}

TEST(cube_root, oklab_of_four_colours_at_once_is_that_of_each) {
  // Colours of every kind the diffusion hands over: bytes' light, mixes,
  // black, out of range either way.
  std::vector<linear_rgb> colours;
  for (int i = 0; i < 4096; ++i) {
    const auto v = [i](int shift) { return SRGB_LINEAR[(i * 37 >> shift) & 0xFF]; };
    colours.push_back({v(0), v(3), v(5)});
  }
  colours.push_back({0, 0, 0});
  colours.push_back({-0.25f, 1.5f, 0.5f});
  colours.push_back({1, 1, 1});
  colours.push_back({1e-30f, 2e-38f, 0});
  for (std::size_t i = 0; i + 4 <= colours.size(); i += 4) {
    const linear_rgb four[4] = {colours[i], colours[i + 1], colours[i + 2], colours[i + 3]};
    oklab labs[4];
    to_oklab(four, labs);
    for (int k = 0; k < 4; ++k) {
      const oklab one = to_oklab(four[k]);
      EXPECT_EQ(bits_of(labs[k].l), bits_of(one.l)) << i + k;
      EXPECT_EQ(bits_of(labs[k].a), bits_of(one.a)) << i + k;
      EXPECT_EQ(bits_of(labs[k].b), bits_of(one.b)) << i + k;
    }
  }
}

TEST(cube_root, known_roots) {
  const struct {
    float x, root;
  } cases[] = {{27.0f, 3.0f},       {-8.0f, -2.0f},         {0.125f, 0.5f},
               {1.0f, 1.0f},        {0x1p-149f, 0x1.428a3p-50f}, {0x1.fffffep127f, 0x1.965feap42f},
               {0.5f, 0x1.965feap-1f}};
  for (const auto& c : cases) EXPECT_EQ(cube_root(c.x), c.root) << std::hexfloat << c.x;
  EXPECT_EQ(bits_of(cube_root(-0.0f)), bits_of(-0.0f));
  EXPECT_TRUE(std::isinf(cube_root(INFINITY)));
}

}  // namespace
