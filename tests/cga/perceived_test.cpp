// The two measures of how a screen picture looks beside its source, and
// the automatic choice of palette for dithering that ranks by the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "diffusion.h"
#include "images.h"
#include "palette_search.h"
#include "perceived.h"

namespace {

using cga_colours::screen_of;

// Left half white, right half black.
rgb_image halves() {
  return image_of(24, 24, [](int x, int) { return x < 12 ? rgb{255, 255, 255} : rgb{}; });
}

std::vector<std::uint8_t> values_of(int width, int height, int (*value)(int x, int y)) {
  std::vector<std::uint8_t> v;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) v.push_back(static_cast<std::uint8_t>(value(x, y)));
  return v;
}

// The references are bench/quality.py's, in double arithmetic with numpy's
// cube root and scikit-image's SSIM.
TEST(perceived, both_measures_agree_with_the_bench_reference) {
  const cga_choice c = choice_of(4, 1, true, 0);  // black, cyan, magenta, white
  const auto s = screen_of(c);
  const perceived::seen_source seen(halves(), s.linear[0]);
  const struct {
    const char* name;
    int (*value)(int x, int y);
    double error, ssim;
  } cases[] = {
      {"the same", [](int x, int) { return x < 12 ? 3 : 0; }, 0, 1},
      {"all black", [](int, int) { return 0; }, 0.545353, 0.027848},
      {"a checker for the white",
       [](int x, int y) { return x < 12 && (x + y) % 2 == 0 ? 3 : 0; }, 0.112598, 0.919503},
  };
  for (const auto& k : cases) {
    const std::vector<std::uint8_t> v = values_of(24, 24, k.value);
    EXPECT_NEAR(seen.error(v, s), k.error, 2e-4) << k.name;
    EXPECT_NEAR(seen.ssim(v, s), k.ssim, 2e-3) << k.name;
  }
}

TEST(perceived, stripes_of_two_colours_look_like_their_mix) {
  // Cyan and magenta stripes beside white: near in the blur, not in SSIM's
  // structure alone.
  const rgb_image stripes = image_of(24, 24, [](int x, int) {
    return x % 2 == 0 ? rgb{0xFF, 0x55, 0xFF} : rgb{0x55, 0xFF, 0xFF};
  });
  const auto s = screen_of(choice_of(4, 1, true, 0));
  const perceived::seen_source seen(stripes, s.linear[0]);
  const std::vector<std::uint8_t> white(24 * 24, 3);
  EXPECT_NEAR(seen.error(white, s), 0.184490, 2e-4);
  EXPECT_NEAR(seen.ssim(white, s), 0.974897, 2e-3);
}

TEST(perceived, dark_greys_take_the_linear_part_of_lightness) {
  // Below 0.9% of full light L* is linear in it: a ramp from 0 to 20 of 255.
  const rgb_image dark = image_of(24, 24, [](int x, int) {
    const auto v = static_cast<std::uint8_t>(x * 20 / 23);
    return rgb{v, v, v};
  });
  const auto s = screen_of(choice_of(4, 1, true, 0));
  const perceived::seen_source seen(dark, s.linear[0]);
  const std::vector<std::uint8_t> black(24 * 24, 0);
  EXPECT_NEAR(seen.error(black, s), 0.133430, 2e-4);
  EXPECT_NEAR(seen.ssim(black, s), 0.171352, 2e-3);
}

TEST(perceived, pictures_too_small_for_a_window_and_empty_ones) {
  const auto s = screen_of(choice_of(4, 1, true, 0));
  // SSIM needs an 11 x 11 window inside the picture: 10 wide is too small
  // to judge and counts as alike; 11 is judged.
  const struct {
    int width, height;
    bool judged;
  } sizes[] = {{10, 10, false}, {10, 20, false}, {20, 10, false}, {11, 11, true}};
  for (const auto& k : sizes) {
    const rgb_image white = flat(k.width, k.height, rgb{255, 255, 255});
    const std::vector<std::uint8_t> black(static_cast<std::size_t>(k.width * k.height), 0);
    const double ssim = perceived::seen_source(white, s.linear[0]).ssim(black, s);
    if (!k.judged)
      EXPECT_EQ(ssim, 1) << k.width << " x " << k.height;
    else
      EXPECT_LT(ssim, 0.01) << k.width << " x " << k.height;
  }
  EXPECT_EQ(perceived::seen_source(rgb_image{}, s.linear[0]).error({}, s), 0);
}

// Both measures held to the bit on a picture with edges near its borders,
// where the blur's repeated edges count.
TEST(perceived, both_measures_are_the_same_on_every_system) {
  const rgb_image corner = image_of(20, 16, [](int x, int y) {
    return x < 3 || y > 12 ? rgb{255, 85, 255} : rgb{static_cast<std::uint8_t>(x * 12), 40, 200};
  });
  const auto s = screen_of(choice_of(4, 1, true, 0));
  const std::vector<std::uint8_t> values = values_of(20, 16, [](int x, int y) {
    return (x * 7 + y * 3) % 4;
  });
  const perceived::seen_source seen(corner, s.linear[0]);
  EXPECT_DOUBLE_EQ(seen.error(values, s), 0.32117974839460761);
  EXPECT_DOUBLE_EQ(seen.ssim(values, s), 0.35079860857987849);
}

// The rough root is held to the bit: what the measures rank by, on every
// system alike. Each of these shows a slip in the starting guess or one
// Halley step more or fewer (0.25's third step would give 0x1.428a2ep-1).
TEST(perceived, rough_cube_root_is_held_to_the_bit) {
  const struct {
    float x, root;
  } cases[] = {
      {0.25f, 0x1.428a3p-1f},         {0x1.a36e2ep-14f, 0x1.7c3d2ep-5f},
      {0.75f, 0x1.d12edp-1f},         {0.002f, 0x1.020828p-3f},
      {1.0f, 1.0f},                   {8.0f, 2.0f},
      {0.0f, 0.0f},                   {-0.5f, 0.0f},
      {std::nanf(""), 0.0f},
  };
  for (const auto& k : cases) EXPECT_EQ(perceived::rough_cube_root(k.x), k.root) << k.x;
}

// The gamut search's Oklab of one colour at a time is rough_oklab's to the
// bit: over the corners and mid points of the cube, colours a little past
// it either way (mixes and errors reach there), tiny and NaN channels, and
// a spread of others. A slip in the guess's division by 3 or a step's
// order shows in the low bits of some.
TEST(perceived, one_rough_oklab_is_rough_oklab_to_the_bit) {
  std::vector<linear_rgb> colours;
  const float levels[] = {0.0f, 1e-30f, 0x1p-20f, 0.0031308f, 0.25f, 0.5f, 1.0f, -0.25f, 1.5f, -0.0f};
  for (float r : levels)
    for (float g : levels)
      for (float b : levels) colours.push_back({r, g, b});
  colours.push_back({std::nanf(""), 0.5f, 0.5f});
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f * 1.4f - 0.2f;
  };
  for (int i = 0; i < 100000; ++i) {
    const float r = next(), g = next(), b = next();
    colours.push_back({r, g, b});
  }
  const auto bits = [](float v) {
    std::uint32_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    return u;
  };
  for (const linear_rgb& c : colours) {
    const oklab want = perceived::rough_oklab(c), got = perceived::one_rough_oklab(c);
    ASSERT_EQ(bits(got.l), bits(want.l)) << c.r << " " << c.g << " " << c.b;
    ASSERT_EQ(bits(got.a), bits(want.a)) << c.r << " " << c.g << " " << c.b;
    ASSERT_EQ(bits(got.b), bits(want.b)) << c.r << " " << c.g << " " << c.b;
  }
}

// L* is the line y * 24389 / 27 up to (6/29)^3 of full light, about
// 0.0088565, and 116 times the rough cube root less 16 above it, held to
// the bit: just above the join the line would give 8.0001339778, the root
// gives its own rounding.
TEST(perceived, lightness_is_the_line_in_the_dark_and_the_cube_root_above) {
  const struct {
    double y, lightness;
  } cases[] = {
      {0.0, 0.0},
      {0.008, 7.2263703703703701},
      {0.0088564, 7.9999533185185197},
      {0.0088566, 8.000135600566864},
      {0.125, 42.0},
      {1.0, 100.0},
  };
  for (const auto& k : cases) EXPECT_DOUBLE_EQ(perceived::lightness_of(k.y), k.lightness) << k.y;
}

TEST(perceived, partly_transparent_pixels_are_seen_on_the_background) {
  rgb_image clear = flat(16, 16, rgb{255, 255, 255});
  clear.alpha.assign(clear.pixels.size(), 0);
  const auto s = screen_of(choice_of(4, 1, false, 1));  // blue background
  const std::vector<std::uint8_t> background(16 * 16, 0);
  EXPECT_EQ(perceived::seen_source(clear, s.linear[0]).error(background, s), 0);
  EXPECT_GT(perceived::seen_source(clear, linear_rgb{}).error(background, s), 0.1);
}

// A photo-like picture: smooth hues and lights with a fixed grain.
rgb_image grainy(int width, int height, int seed) {
  return image_of(width, height, [=](int x, int y) {
    const auto v = [&](int c) {
      const double wave = 0.5 + 0.35 * std::sin(x / (7.0 + seed) + c * 2.1 + std::sin(y / 5.0)) *
                                    std::cos(y / (11.0 + seed) - c);
      const unsigned hash = (static_cast<unsigned>(x) * 73856093u) ^
                            (static_cast<unsigned>(y) * 19349663u) ^
                            (static_cast<unsigned>(c) * 83492791u);
      const double grain = static_cast<double>(hash % 31) / 255.0 - 15.0 / 255.0;
      return static_cast<std::uint8_t>(std::clamp(wave + grain, 0.0, 1.0) * 255);
    };
    return rgb{v(0), v(1), v(2)};
  });
}

// Grey, with a sky brighter than light grey: white is seen as nearer,
// though light grey holds most of it undithered.
rgb_image bright_sky(int width, int height) {
  return image_of(width, height, [=](int x, int y) {
    const auto v = static_cast<std::uint8_t>(y < height * 3 / 10 ? 240 : 40 + 130 * x / (width - 1));
    return rgb{v, v, v};
  });
}

double seen_error(const rgb_image& image, const cga_choice& c, dither_kind d) {
  const auto s = screen_of(c);
  return perceived::seen_source(image, s.linear[0]).error(quantize(image, c, d).indices, s);
}

// The automatic choice is the best of every forced one, by the blurred
// error it ranks by, to within 1 per cent.
TEST(automatic_choice, is_as_near_as_the_best_forced_choice) {
  choice_request wide;
  wide.wide = true;
  const struct {
    const char* name;
    rgb_image image;
    choice_request request;
  } cases[] = {
      // At half size, and (below 64 pixels high) at its own.
      {"grain 1", grainy(80, 64, 0), {}},
      {"grain 2", grainy(64, 40, 5), {}},
      {"grain, 640", grainy(160, 64, 2), wide},
      {"bright sky, 640", bright_sky(160, 64), wide},
  };
  for (const auto& k : cases)
    for (const dither_kind d : {dither_kind::floyd_steinberg, dither_kind::atkinson}) {
      const std::vector<cga_choice> all = candidate_choices(k.request);
      const palette_fit fit = choose_palette(k.image, all, d);
      double best = INFINITY;
      cga_choice best_choice = all.front();
      for (const cga_choice& c : all)
        if (const double e = seen_error(k.image, c, d); e < best) best = e, best_choice = c;
      EXPECT_LE(seen_error(k.image, fit.choice, d), best * 1.01)
          << k.name << ", dither " << static_cast<int>(d) << ": chose " << fit.choice.describe()
          << ", not " << best_choice.describe();
      ASSERT_TRUE(fit.runner_up) << k.name;
      EXPECT_FALSE(*fit.runner_up == fit.choice) << k.name;
    }
}

// Trials of a picture 64 pixels wide and high or more are at half its
// size, so that what they dithered is not the picture's and is not handed
// back; smaller ones are tried at their own.
TEST(automatic_choice, tries_large_pictures_at_half_their_size) {
  const struct {
    int width, height;
    bool own_size;
  } cases[] = {{64, 64, false}, {80, 64, false}, {63, 64, true}, {64, 63, true}, {48, 30, true}};
  // Ordered dithering hands back only a picture tried at its own size;
  // error diffusion dithers the whole after a trial at half size too.
  for (const auto& k : cases) {
    const rgb_image image = grainy(k.width, k.height, 3);
    const palette_fit fit = choose_palette(image, candidate_choices({}), dither_kind::ordered);
    EXPECT_EQ(static_cast<bool>(fit.dithered), k.own_size) << k.width << " x " << k.height;
    EXPECT_TRUE(fit.runner_up) << k.width << " x " << k.height;
    for (const dither_kind kind : {dither_kind::floyd_steinberg, dither_kind::atkinson}) {
      const palette_fit diffused = choose_palette(image, candidate_choices({}), kind);
      ASSERT_TRUE(diffused.dithered) << k.width << " x " << k.height;
      EXPECT_EQ(diffused.dithered->indices, quantize(image, diffused.choice, kind).indices)
          << k.width << " x " << k.height;
      EXPECT_EQ(diffused.dithered->mean_error, quantize(image, diffused.choice, kind).mean_error)
          << k.width << " x " << k.height;
    }
  }
  // Without dithering there is nothing to try, but a runner-up all the same.
  const palette_fit plain = choose_palette(grainy(48, 30, 3), candidate_choices({}));
  EXPECT_FALSE(plain.dithered);
  ASSERT_TRUE(plain.runner_up);
  EXPECT_FALSE(*plain.runner_up == plain.choice);
  EXPECT_GT(plain.mean_error, 0);
}

// Error diffusion's moves kept in a memo from one picture to the next, of
// the same screen or another, leave every pixel as a fresh start gives it.
TEST(automatic_choice, error_diffusion_gives_the_same_pixels_with_a_memo_kept_between_pictures) {
  const rgb_image pictures[] = {grainy(40, 30, 1), grainy(64, 48, 2), grainy(40, 30, 3)};
  const cga_choice screens[] = {choice_of(4, 1, true, 0), choice_of(4, 0, false, 1),
                                choice_of(4, 1, true, 0), choice_of(6, 0, false, 0, 11)};
  for (const dither_kind kind : {dither_kind::floyd_steinberg, dither_kind::atkinson}) {
    gamut_memo memo;
    for (const cga_choice& screen : screens)
      for (const rgb_image& picture : pictures) {
        quantized kept;
        kept.indices.assign(picture.pixels.size(), 0);
        diffuse_error(picture, screen, kind, kept, true, &memo);
        const quantized fresh = quantize(picture, screen, kind);
        EXPECT_EQ(kept.indices, fresh.indices) << screen.describe();
        EXPECT_EQ(kept.mean_error, fresh.mean_error) << screen.describe();
      }
  }
}

TEST(automatic_choice, hands_back_the_picture_it_dithered_as_quantize_makes_it) {
  // Small enough to be tried at its own size.
  const rgb_image image = grainy(48, 30, 3);
  const palette_fit fit =
      choose_palette(image, candidate_choices({}), dither_kind::floyd_steinberg);
  ASSERT_TRUE(fit.dithered);
  EXPECT_EQ(fit.dithered->indices,
            quantize(image, fit.choice, dither_kind::floyd_steinberg).indices);
  // A forced choice leaves nothing to settle, and no runner-up.
  choice_request one;
  one.palette = 1, one.high = true, one.background = 0;
  const palette_fit forced = choose_palette(image, candidate_choices(one), dither_kind::floyd_steinberg);
  EXPECT_FALSE(forced.runner_up);
  EXPECT_FALSE(forced.dithered);
  EXPECT_EQ(forced.mean_error, 0);
  EXPECT_GT(fit.mean_error, 0);
}

}  // namespace
