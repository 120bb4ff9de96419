// The palette search, nearest colours and dithering, on pictures built in
// code.
#include <gtest/gtest.h>

#include <numeric>

#include "colour_space.h"
#include "images.h"
#include "palette_search.h"

namespace {

bool same_choice(const cga_choice& a, const cga_choice& b) {
  if (a.mode() != b.mode()) return false;
  if (a.mode() == 6) return a.foreground() == b.foreground();
  return a.palette() == b.palette() && a.high() == b.high() && a.background() == b.background();
}

std::string name_of(const cga_choice& c) {
  return "mode " + std::to_string(c.mode()) + ", " + c.describe();
}

choice_request request_for(const cga_choice& c) {
  choice_request r;
  r.wide = c.mode() == 6;
  return r;
}

double share_of(const std::vector<std::uint8_t>& values, std::uint8_t value) {
  return static_cast<double>(std::count(values.begin(), values.end(), value)) /
         static_cast<double>(values.size());
}

// Art drawn in the colours of each choice comes back as that choice and the
// very pixel values it was drawn with, however it is dithered.
TEST(quantize, art_in_the_rgbi_colours_converts_pixel_for_pixel_in_every_palette) {
  const cga_choice cases[] = {
      choice_of(4, 1, false, 0),     choice_of(4, 1, true, 0),      choice_of(4, 1, true, 8),
      choice_of(4, 0, false, 1),     choice_of(4, 0, true, 9),      choice_of(4, 0, false, 15),
      choice_of(5, 2, false, 0),     choice_of(5, 2, true, 1),      choice_of(5, 2, true, 6),
      choice_of(6, 1, false, 0, 15), choice_of(6, 1, false, 0, 14), choice_of(6, 1, false, 0, 1),
  };
  for (const cga_choice& expected : cases) {
    SCOPED_TRACE(name_of(expected));
    const rgb_image art = pattern_art(expected);
    const palette_fit fit = choose_palette(art, candidate_choices(request_for(expected)));
    EXPECT_TRUE(same_choice(fit.choice, expected)) << "chose " << name_of(fit.choice);
    EXPECT_EQ(fit.mean_error, 0);
    for (const dither_kind d : {dither_kind::none, dither_kind::ordered,
                                dither_kind::floyd_steinberg, dither_kind::atkinson}) {
      const quantized q = quantize(art, fit.choice, d);
      EXPECT_EQ(q.indices, pattern_values(expected)) << "dither " << static_cast<int>(d);
      EXPECT_EQ(q.mean_error, 0);
    }
  }
}

TEST(quantize, dark_yellow_is_taken_as_colour_6) {
  const cga_choice low0 = choice_of(4, 0, false, 0);
  rgb_image art = pattern_art(low0);
  for (rgb& p : art.pixels)
    if (p == RGBI_COLOURS[6]) p = rgb{0xAA, 0xAA, 0x00};
  const palette_fit fit = choose_palette(art, candidate_choices({}));
  EXPECT_TRUE(same_choice(fit.choice, low0)) << name_of(fit.choice);
  EXPECT_EQ(quantize(art, fit.choice, dither_kind::none).indices, pattern_values(low0));
  EXPECT_FALSE(first_colour_outside(art, fit.choice));
}

TEST(quantize, candidates_follow_the_request_and_settle_ties_in_a_fixed_order) {
  EXPECT_EQ(candidate_choices({}).size(), 96u);
  choice_request one_palette;
  one_palette.palette = 2;
  one_palette.high = true;
  const auto palette2 = candidate_choices(one_palette);
  ASSERT_EQ(palette2.size(), 16u);
  EXPECT_TRUE(same_choice(palette2[0], choice_of(5, 2, true, 0)));
  one_palette.background = 9;
  ASSERT_EQ(candidate_choices(one_palette).size(), 1u);
  EXPECT_TRUE(same_choice(candidate_choices(one_palette)[0], choice_of(5, 2, true, 9)));
  choice_request wide;
  wide.wide = true;
  EXPECT_EQ(candidate_choices(wide).size(), 16u);
  wide.foreground = 3;
  ASSERT_EQ(candidate_choices(wide).size(), 1u);
  EXPECT_EQ(candidate_choices(wide)[0].foreground(), 3);

  // A black picture fits many choices exactly; the first wins.
  const rgb_image black = flat(320, 200, rgb{});
  EXPECT_TRUE(
      same_choice(choose_palette(black, candidate_choices({})).choice, choice_of(4, 1, false, 0)));
  choice_request wide_auto;
  wide_auto.wide = true;
  EXPECT_EQ(choose_palette(flat(640, 200, rgb{}), candidate_choices(wide_auto)).choice.foreground(),
            15);
}

TEST(quantize, colours_are_compared_in_oklab_not_in_srgb) {
  // In sRGB, 606060 is nearest to black; to the eye, and in Oklab, it is
  // nearer to magenta.
  const cga_choice c = choice_of(4, 1, true, 0);
  const quantized q = quantize(flat(320, 200, rgb{0x60, 0x60, 0x60}), c, dither_kind::none);
  EXPECT_EQ(q.indices[0], 2);
  EXPECT_NEAR(q.mean_error, distance(to_oklab(rgb{0x60, 0x60, 0x60}), to_oklab(RGBI_COLOURS[13])),
              1e-6);

  // A picture mostly in dark blue and brown: palette 0 holds brown, and the
  // search takes the blue as background.
  const rgb_image blue_brown = image_of(320, 200, [](int x, int) {
    return x < 200 ? rgb{0x10, 0x10, 0xA0} : rgb{0xA0, 0x50, 0x10};
  });
  const palette_fit fit = choose_palette(blue_brown, candidate_choices({}));
  EXPECT_EQ(fit.choice.palette(), 0);
  EXPECT_EQ(fit.choice.background(), 1);
}

// Dithered, a grey ramp needs black and white, which mix into every grey;
// mapped to the nearest colours, it is better off with the two greys.
TEST(quantize, the_palette_for_dithering_is_the_one_whose_mixes_come_nearest) {
  const rgb_image ramp = image_of(320, 200, [](int x, int) {
    const auto v = static_cast<std::uint8_t>(x * 255 / 319);
    return rgb{v, v, v};
  });
  const cga_choice plain = choose_palette(ramp, candidate_choices({})).choice;
  EXPECT_TRUE(same_choice(plain, choice_of(4, 1, false, 8))) << name_of(plain);
  for (const dither_kind d : {dither_kind::ordered, dither_kind::floyd_steinberg}) {
    const cga_choice mixed = choose_palette(ramp, candidate_choices({}), d).choice;
    const auto colours = mixed.colours();
    EXPECT_EQ(colours[0], 0) << name_of(mixed);
    EXPECT_NE(std::find(colours.begin(), colours.end(), 15), colours.end()) << name_of(mixed);
  }
  // Atkinson passes on three quarters of the error, so black and white
  // show the ramp in bands; dithered and seen, the dark grey background
  // comes nearer.
  const cga_choice atkinson =
      choose_palette(ramp, candidate_choices({}), dither_kind::atkinson).choice;
  const auto colours = atkinson.colours();
  EXPECT_EQ(colours[0], 8) << name_of(atkinson);
  EXPECT_NE(std::find(colours.begin(), colours.end(), 15), colours.end()) << name_of(atkinson);
  // Art in the colours of a palette is still best shown in that palette.
  for (const cga_choice& c : {choice_of(4, 0, false, 1), choice_of(5, 2, true, 6)}) {
    const palette_fit fit =
        choose_palette(pattern_art(c), candidate_choices({}), dither_kind::floyd_steinberg);
    EXPECT_TRUE(same_choice(fit.choice, c)) << name_of(fit.choice);
    EXPECT_EQ(fit.mean_error, 0);
  }
}

TEST(quantize, transparent_pixels_are_the_background_and_partly_transparent_ones_blend_onto_it) {
  rgb_image image = flat(320, 200, RGBI_COLOURS[15]);
  image.alpha.assign(image.pixels.size(), 255);
  // Hidden, so none of them counts or is dithered: colours of every kind
  // but the screen's.
  for (std::size_t i = 0; i < 320 * 100; ++i) {
    image.alpha[i] = 0;
    image.pixels[i] = rgb{static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 13), 0x56};
  }
  choice_request on_black;
  on_black.background = 0;
  const palette_fit fit = choose_palette(image, candidate_choices(on_black));
  EXPECT_EQ(fit.mean_error, 0);
  for (const dither_kind d : {dither_kind::none, dither_kind::ordered, dither_kind::floyd_steinberg,
                              dither_kind::atkinson}) {
    const quantized q = quantize(image, fit.choice, d);
    EXPECT_EQ(share_of(q.indices, 0), 0.5) << static_cast<int>(d);
    EXPECT_EQ(fit.choice.colours()[q.indices.back()], 15);
  }
  // Not a white and a black choice apart: with the white shown as the
  // background, the transparent half is white too.
  EXPECT_EQ(choose_palette(image, candidate_choices({})).choice.background(), 15);

  // White at half opacity on black gives half the light: the grey BCBCBC,
  // whose nearest colour in palette 1 high is cyan, not black or white.
  rgb_image half = flat(320, 200, RGBI_COLOURS[15]);
  half.alpha.assign(half.pixels.size(), 128);
  const cga_choice c = choice_of(4, 1, true, 0);
  const quantized q = quantize(half, c, dither_kind::none);
  EXPECT_EQ(q.indices[0], 1);
  EXPECT_EQ(q.indices,
            quantize(flat(320, 200, rgb{0xBC, 0xBC, 0xBC}), c, dither_kind::none).indices);
  EXPECT_EQ(quantize(half, choice_of(4, 1, true, 15), dither_kind::none).indices[0], 0);
}

// Light adds up in linear light: a grey of sRGB 808080 is 21.6% of white's
// light, so a dithered field of it has about that share of white pixels,
// not the half that dithering sRGB values would give.
TEST(quantize, dithering_mixes_colours_in_linear_light) {
  const rgb_image grey = flat(640, 200, rgb{0x80, 0x80, 0x80});
  const cga_choice white_on_black = choice_of(6, 1, false, 0, 15);
  const double light = static_cast<double>(srgb_to_linear(0x80));
  const struct {
    dither_kind kind;
    double tolerance;
  } cases[] = {{dither_kind::floyd_steinberg, 0.005},
               {dither_kind::ordered, 0.01},
               // Atkinson drops a quarter of the error, so it strays further.
               {dither_kind::atkinson, 0.1}};
  for (const auto& c : cases) {
    const quantized q = quantize(grey, white_on_black, c.kind);
    EXPECT_NEAR(share_of(q.indices, 1), light, c.tolerance) << static_cast<int>(c.kind);
  }
  EXPECT_EQ(share_of(quantize(grey, white_on_black, dither_kind::none).indices, 1), 1.0);
}

TEST(quantize, ordered_dithering_repeats_the_bayer_pattern) {
  const quantized q = quantize(flat(640, 200, rgb{0x80, 0x80, 0x80}), choice_of(6, 1, false, 0, 15),
                               dither_kind::ordered);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(q.indices[static_cast<std::size_t>(y * 640 + x)],
                q.indices[static_cast<std::size_t>((y % 8) * 640 + x % 8)])
          << x << "," << y;
}

// Over the greys from black to white, each cell of an 8 x 8 tile turns
// white at its own level, in the order of the Bayer matrix: the cell of
// threshold 0 first, that of 63 last.
TEST(quantize, ordered_dithering_lights_the_cells_of_a_tile_in_bayer_order) {
  constexpr int BAYER_ORDER[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
      {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
      {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
  };
  // Grey v fills the tile at columns 8v to 8v + 7.
  const rgb_image greys = image_of(8 * 256, 8, [](int x, int) {
    const auto v = static_cast<std::uint8_t>(x / 8);
    return rgb{v, v, v};
  });
  const quantized q = quantize(greys, choice_of(6, 1, false, 0, 15), dither_kind::ordered);
  int white_levels[8][8] = {};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8 * 256; ++x)
      white_levels[y][x % 8] += q.indices[static_cast<std::size_t>(y * 8 * 256 + x)];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      int earlier = 0;  // the cells that turn white at a lower level
      for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) earlier += white_levels[v][u] > white_levels[y][x];
      EXPECT_EQ(earlier, BAYER_ORDER[y][x]) << x << "," << y;
    }
}

// A colour whose share of white falls exactly halfway between two of the
// 64 amounts takes the greater, as lround does: each of these lies on the
// line from black to white at k + 1/2 of 64, to the bit in float.
TEST(quantize, ordered_dithering_rounds_a_share_halfway_between_amounts_up) {
  const struct {
    rgb colour;
    int white_cells;
  } cases[] = {
      {{16, 51, 129}, 6},     // 5.5 of 64
      {{28, 81, 215}, 17},    // 16.5
      {{113, 130, 232}, 26},  // 25.5
      {{207, 212, 254}, 49},  // 48.5
  };
  for (const auto& c : cases) {
    const quantized q = quantize(flat(8, 8, c.colour), choice_of(6, 1, false, 0, 15),
                                 dither_kind::ordered);
    EXPECT_EQ(std::accumulate(q.indices.begin(), q.indices.end(), 0), c.white_cells)
        << int{c.colour.r} << "," << int{c.colour.g} << "," << int{c.colour.b};
  }
}

// Each row of the error diffusion runs the other way from the one before.
// Below black rows, which pass on no error (nor do the rows the diffusion
// starts on above the picture, which mirror them), a ramp on an even row is
// dithered as the mirrored ramp on the odd row after, mirrored.
TEST(quantize, error_diffusion_runs_each_row_the_other_way) {
  const auto ramp = [](int x) {
    const auto v = static_cast<std::uint8_t>(40 + x * 150 / 639);
    return rgb{v, v, v};
  };
  const auto mirrored = [](std::vector<std::uint8_t> v) {
    std::reverse(v.begin(), v.end());
    return v;
  };
  const auto row = [](const quantized& q, int y) {
    return std::vector<std::uint8_t>(q.indices.begin() + y * 640, q.indices.begin() + y * 640 + 640);
  };
  for (const dither_kind d : {dither_kind::floyd_steinberg, dither_kind::atkinson}) {
    SCOPED_TRACE(static_cast<int>(d));
    const cga_choice c = choice_of(6, 1, false, 0, 15);
    const auto below_black = [&](int black, bool mirror) {
      return quantize(image_of(640, black + 1,
                               [&](int x, int y) {
                                 return y < black ? rgb{} : ramp(mirror ? 639 - x : x);
                               }),
                      c, d);
    };
    const quantized even = below_black(32, false);
    ASSERT_NE(mirrored(row(below_black(32, true), 32)), row(even, 32));  // the direction shows
    EXPECT_EQ(row(below_black(33, true), 33), mirrored(row(even, 32)));
  }
}

// Thin dark lines keep their light: error diffusion puts as many white dots
// on and beside lines of dark grey one pixel wide as their light calls for
// (diffusion that waits for half a step of error before a dot gave 22% of
// it for the darkest, 84% for the lightest).
TEST(quantize, error_diffusion_keeps_the_light_of_thin_dark_lines) {
  for (const int grey : {0x28, 0x30, 0x38, 0x40, 0x48}) {
    const auto v = static_cast<std::uint8_t>(grey);
    const rgb_image lines = image_of(640, 200, [v](int x, int) {
      return x % 16 == 8 ? rgb{v, v, v} : rgb{};
    });
    const quantized q = quantize(lines, choice_of(6, 1, false, 0, 15), dither_kind::floyd_steinberg);
    const double light = static_cast<double>(srgb_to_linear(v)) * 200 * 40;  // 40 lines
    EXPECT_NEAR(share_of(q.indices, 1) * 640 * 200 / light, 1.0, 0.1) << grey;
  }
}

// Sparse dots lie evenly apart: on a flat dark grey, error diffusion keeps
// the grey's light and sets no two of its dots (pixels not black) nearer
// than the spacing of its tone allows (plain Floyd-Steinberg set some at a
// squared distance of 17 on black and white, and 10 in four colours).
TEST(quantize, error_diffusion_spaces_the_dots_of_a_dark_grey_evenly) {
  const struct {
    const char* name;
    int width;
    cga_choice choice;
    std::size_t dots;
    int least;  // the least squared distance between two dots
  } cases[] = {// the grey's light calls for 1849 white dots
               {"black and white", 640, choice_of(6, 1, false, 0, 15), 1855, 34},
               {"palette 1 high", 320, choice_of(4, 1, true, 0), 1654, 17}};
  for (const auto& c : cases) {
    const quantized q = quantize(flat(c.width, 200, rgb{0x20, 0x20, 0x20}), c.choice,
                                 dither_kind::floyd_steinberg);
    std::vector<std::pair<int, int>> dots;
    for (std::size_t i = 0; i < q.indices.size(); ++i)
      if (q.indices[i] != 0)
        dots.emplace_back(static_cast<int>(i) % c.width, static_cast<int>(i) / c.width);
    int least = 1 << 30;
    for (std::size_t i = 0; i < dots.size(); ++i)
      for (std::size_t j = i + 1; j < dots.size(); ++j) {
        const int dx = dots[i].first - dots[j].first, dy = dots[i].second - dots[j].second;
        least = std::min(least, dx * dx + dy * dy);
      }
    EXPECT_EQ(dots.size(), c.dots) << c.name;
    EXPECT_EQ(least, c.least) << c.name;
  }
}

// Remapping stops looking up the colours it has kept where that finds
// few (a stretch of a photo's own colours) and works each out afresh: a
// colour seen in an earlier stretch is remapped as it was there, in every
// way that depends on the colour alone.
TEST(quantize, a_colour_is_remapped_alike_after_a_stretch_of_new_ones) {
  // 2048 colours of their own, then the same again in the same order.
  rgb_image image = flat(256, 16, rgb{});
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::size_t k = i % 2048;
    image.pixels[i] = rgb{static_cast<std::uint8_t>(k * 37), static_cast<std::uint8_t>(k >> 3),
                          static_cast<std::uint8_t>(k * 11 + 3)};
  }
  const quantized q = quantize(image, choice_of(4, 1, true, 0), dither_kind::none);
  for (std::size_t i = 0; i < 2048; ++i) ASSERT_EQ(q.indices[i + 2048], q.indices[i]) << i;
  const quantized first_half =
      quantize(image_of(256, 8, [&](int x, int y) { return image.pixels[y * 256 + x]; }),
               choice_of(4, 1, true, 0), dither_kind::none);
  EXPECT_DOUBLE_EQ(q.mean_error, first_half.mean_error);
}

TEST(quantize, first_colour_outside_names_the_first_pixel_the_choice_cannot_show) {
  const cga_choice c = choice_of(4, 1, true, 0);
  rgb_image art = pattern_art(c);
  EXPECT_FALSE(first_colour_outside(art, c));
  art.pixels[42 * 320 + 17] = rgb{0x12, 0x34, 0x56};
  art.pixels[50 * 320 + 3] = RGBI_COLOURS[2];
  auto miss = first_colour_outside(art, c);
  ASSERT_TRUE(miss);
  EXPECT_EQ(miss->x, 17);
  EXPECT_EQ(miss->y, 42);
  EXPECT_EQ(miss->colour, (rgb{0x12, 0x34, 0x56}));
  // An RGBI colour that the palette lacks is outside too.
  art.pixels[42 * 320 + 17] = RGBI_COLOURS[15];
  miss = first_colour_outside(art, c);
  ASSERT_TRUE(miss);
  EXPECT_EQ(miss->x, 3);
  EXPECT_EQ(miss->colour, RGBI_COLOURS[2]);
  // Transparent pixels are the background; partly transparent ones are
  // not exact.
  rgb_image clear = pattern_art(c);
  clear.alpha.assign(clear.pixels.size(), 255);
  clear.alpha[5] = 0;
  clear.pixels[5] = rgb{1, 2, 3};
  EXPECT_FALSE(first_colour_outside(clear, c));
  clear.alpha[7] = 200;
  miss = first_colour_outside(clear, c);
  ASSERT_TRUE(miss);
  EXPECT_EQ(miss->x, 7);
  EXPECT_EQ(miss->alpha, 200);
  // The faintest opacity is not transparent.
  clear.alpha[6] = 1;
  miss = first_colour_outside(clear, c);
  ASSERT_TRUE(miss);
  EXPECT_EQ(miss->x, 6);
  EXPECT_EQ(miss->alpha, 1);
}

TEST(quantize, count_colours_counts_distinct_colours_with_their_opacity) {
  EXPECT_EQ(count_colours(flat(10, 10, rgb{1, 2, 3})), 1u);
  EXPECT_EQ(count_colours(pattern_art(choice_of(4, 0, false, 1))), 4u);
  rgb_image two = flat(10, 10, rgb{1, 2, 3});
  two.alpha.assign(100, 255);
  two.alpha[99] = 0;
  EXPECT_EQ(count_colours(two), 2u);
  // Pictures of every small size, half of one colour and half of another.
  for (int n = 1; n <= 16; ++n) {
    const rgb_image halves =
        image_of(n, 1, [n](int x, int) { return x < n / 2 ? RGBI_COLOURS[4] : RGBI_COLOURS[9]; });
    EXPECT_EQ(count_colours(halves), n == 1 ? 1u : 2u) << n;
  }
  // Dark yellow and colour 6 are two colours, though the palette search
  // takes them as one, and so is each at another opacity.
  rgb_image yellows = image_of(4, 1, [](int x, int) {
    return x % 2 == 0 ? rgb{0xAA, 0xAA, 0x00} : RGBI_COLOURS[6];
  });
  EXPECT_EQ(count_colours(yellows), 2u);
  yellows.alpha = {255, 255, 128, 128};
  EXPECT_EQ(count_colours(yellows), 4u);
  yellows.alpha = {255, 128, 128, 255};
  EXPECT_EQ(count_colours(yellows), 4u);
  yellows.alpha = {255, 128, 255, 7};
  EXPECT_EQ(count_colours(yellows), 3u);
  // Dark yellow among colours whose keys are just below and above colour
  // 6's, with and without colour 6 itself.
  const std::vector<rgb> around = {{0xAA, 0x54, 0xFF}, {0xAA, 0xAA, 0x00}, {0xAA, 0x55, 0x01}};
  rgb_image near_six = image_of(3, 1, [&](int x, int) { return around[static_cast<std::size_t>(x)]; });
  EXPECT_EQ(count_colours(near_six), 3u);
  near_six.pixels.push_back(RGBI_COLOURS[6]);
  near_six.width = 4;
  EXPECT_EQ(count_colours(near_six), 4u);
  // A picture past 2^18 pixels is counted in bits of every RGB colour:
  // 400,000 colours, many apart in their lowest bits alone, each more than
  // once, and one partly transparent pixel more.
  rgb_image large = image_of(1024, 512, [](int x, int y) {
    const std::uint32_t k = static_cast<std::uint32_t>((y * 1024 + x) * 7 % 400000);
    return rgb{static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 8),
               static_cast<std::uint8_t>(k)};
  });
  EXPECT_EQ(count_colours(large), 400000u);
  large.alpha.assign(large.pixels.size(), 255);
  large.alpha[5] = 128;
  EXPECT_EQ(count_colours(large), 400001u);
}

// The colour space's figures are fixed to the bit: the Windows build must make
// the same pictures as the Linux build, and one bit off in a colour is carried
// on by error diffusion. The C libraries' own cube roots and powers differ
// there (glibc's and mingw-w64's powf and cbrtf give other last bits).
TEST(colour_space, oklab_figures_are_the_same_to_the_bit_on_every_system) {
  struct oklab_case {
    const char* what;
    linear_rgb colour;
    oklab expected;
  };
  const oklab_case cases[] = {
      {"white", to_linear(rgb{255, 255, 255}), {0x1p+0f, 0x0p+0f, 0x1p-24f}},
      {"black", to_linear(rgb{0, 0, 0}), {0.0f, 0.0f, 0.0f}},
      {"a dark brown", to_linear(rgb{0x10, 0x08, 0x03}),
       {0x1.26c07cp-3f, 0x1.393328p-7f, 0x1.28604p-6f}},
      {"a violet", to_linear(rgb{0x60, 0x30, 0xC0}),
       {0x1.d92962p-2f, 0x1.33cfcp-4f, -0x1.8c3c9cp-3f}},
      {"a mix in linear light", {0.5f, 0.25f, 0.125f},
       {0x1.574d8ap-1f, 0x1.62e75p-5f, 0x1.186508p-4f}},
      {"tiny and subnormal light", {1e-30f, 3e-39f, 0.0f},
       {0x1.142d7cp-34f, 0x1.8b9558p-36f, 0x1.bac84p-37f}},
  };
  for (const oklab_case& c : cases) {
    const oklab got = to_oklab(c.colour);
    EXPECT_EQ(got.l, c.expected.l) << c.what;
    EXPECT_EQ(got.a, c.expected.a) << c.what;
    EXPECT_EQ(got.b, c.expected.b) << c.what;
  }
}

TEST(colour_space, srgb_bytes_come_back_from_linear_light_and_out_of_range_light_is_clamped) {
  for (int i = 0; i < 256; ++i) {
    const auto byte = static_cast<std::uint8_t>(i);
    EXPECT_EQ(linear_to_srgb(srgb_to_linear(byte)), byte);
  }
  EXPECT_EQ(srgb_to_linear(0), 0.0f);
  EXPECT_EQ(srgb_to_linear(255), 1.0f);
  EXPECT_EQ(srgb_to_linear(0x80), 0x1.ba1516p-3f);
  // Halfway in linear light is 188, not 128; and the ends.
  EXPECT_EQ(linear_to_srgb(0.5f), 188);
  EXPECT_EQ(linear_to_srgb(1e-3f), 3);
  EXPECT_EQ(linear_to_srgb(-1.0f), 0);
  EXPECT_EQ(linear_to_srgb(-0.0f), 0);
  EXPECT_EQ(linear_to_srgb(2.0f), 255);
}

}  // namespace
