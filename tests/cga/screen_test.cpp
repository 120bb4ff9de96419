// The colour helpers the palette search, remapping and diffusion share:
// dark yellow, colour keys, blending, nearest colours and the distinct
// colours of a picture, on values worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>

#include "images.h"
#include "screen.h"

using namespace cga_colours;

namespace {

TEST(screen, dark_yellow_is_colour_6_and_every_other_colour_itself) {
  EXPECT_EQ(canonical(rgb{0xAA, 0xAA, 0x00}), RGBI_COLOURS[6]);
  EXPECT_EQ(canonical(RGBI_COLOURS[6]), RGBI_COLOURS[6]);
  EXPECT_EQ(canonical(rgb{0xAA, 0xAA, 0x01}), (rgb{0xAA, 0xAA, 0x01}));
  EXPECT_EQ(canonical(RGBI_COLOURS[14]), RGBI_COLOURS[14]);
}

TEST(screen, a_key_holds_red_green_blue_and_opacity_a_byte_each) {
  EXPECT_EQ(key_of(rgb{0x12, 0x34, 0x56}, 0x78), 0x12345678u);
  EXPECT_EQ(key_of(rgb{0xFF, 0x00, 0xFF}, 0x00), 0xFF00FF00u);
  EXPECT_EQ(key_of(rgb{0x01, 0x80, 0x02}, 0xFF), 0x018002FFu);
}

// The key's form of dark yellow's rule, which the loops over pixels take:
// the same key as key_of(canonical(c)), at every opacity, for dark yellow,
// colour 6 and the colours a bit away from them in each channel.
TEST(screen, canonical_key_is_the_key_of_the_canonical_colour) {
  const struct {
    rgb colour;
    std::uint32_t key_at_0;  // of the canonical colour, at opacity 0
  } cases[] = {
      {{0xAA, 0xAA, 0x00}, 0xAA550000u}, {{0xAA, 0x55, 0x00}, 0xAA550000u},
      {{0xAB, 0xAA, 0x00}, 0xABAA0000u}, {{0xAA, 0xAB, 0x00}, 0xAAAB0000u},
      {{0xAA, 0xAA, 0x01}, 0xAAAA0100u}, {{0x2A, 0xAA, 0x00}, 0x2AAA0000u},
      {{0xAA, 0x2A, 0x00}, 0xAA2A0000u}, {{0xAA, 0xAA, 0x80}, 0xAAAA8000u},
      {{0x00, 0x00, 0x00}, 0x00000000u}, {{0xFF, 0xFF, 0xFF}, 0xFFFFFF00u},
  };
  for (const auto& k : cases)
    for (const int alpha : {0, 1, 128, 254, 255}) {
      const auto a = static_cast<std::uint8_t>(alpha);
      const std::uint32_t key = canonical_key(key_of(k.colour, a));
      EXPECT_EQ(key, k.key_at_0 | a) << std::hex << k.key_at_0 << " " << alpha;
      EXPECT_EQ(key, key_of(canonical(k.colour), a)) << std::hex << k.key_at_0 << " " << alpha;
    }
}

TEST(screen, a_choice_gives_its_colours_in_each_form) {
  const screen four = screen_of(choice_of(4, 0, true, 1));
  EXPECT_EQ(four.count, 4);
  EXPECT_EQ(four.rgbi, (std::array<int, 4>{1, 10, 12, 14}));
  for (int i = 0; i < 4; ++i) {
    const rgb c = RGBI_COLOURS[static_cast<std::size_t>(four.rgbi[static_cast<std::size_t>(i)])];
    EXPECT_EQ(four.linear[static_cast<std::size_t>(i)].g, to_linear(c).g) << i;
    EXPECT_EQ(four.lab[static_cast<std::size_t>(i)].b, to_oklab(c).b) << i;
  }
  const screen two = screen_of(choice_of(6, 1, false, 0, 13));
  EXPECT_EQ(two.count, 2);
  EXPECT_EQ(two.rgbi, (std::array<int, 4>{0, 13, 0, 0}));
  EXPECT_EQ(two.linear[1].r, 1.0f);
  EXPECT_EQ(two.lab[0].l, 0.0f);
  EXPECT_EQ(two.lab[1].l, to_oklab(RGBI_COLOURS[13]).l);
}

TEST(screen, blending_weighs_the_colour_by_its_opacity_in_linear_light) {
  const linear_rgb over{0.8f, 0.4f, 0.2f}, under{0.1f, 0.3f, 0.5f};
  const struct {
    std::uint8_t alpha;
    linear_rgb expected;
  } cases[] = {
      {0, {0.1f, 0.3f, 0.5f}},
      {51, {0.24f, 0.32f, 0.44f}},  // a fifth of the way
      {204, {0.66f, 0.38f, 0.26f}},
      {255, {0.8f, 0.4f, 0.2f}},
  };
  for (const auto& c : cases) {
    const linear_rgb got = blend(over, under, c.alpha);
    EXPECT_FLOAT_EQ(got.r, c.expected.r) << int{c.alpha};
    EXPECT_FLOAT_EQ(got.g, c.expected.g) << int{c.alpha};
    EXPECT_FLOAT_EQ(got.b, c.expected.b) << int{c.alpha};
  }
}

TEST(screen, the_nearest_colour_and_its_oklab_distance) {
  const screen s = screen_of(choice_of(4, 1, true, 0));  // black, 11, 13, 15
  const struct {
    rgb colour;
    int index;
  } cases[] = {
      {{0x10, 0x08, 0x00}, 0}, {{0x40, 0xE0, 0xF0}, 1}, {{0xE0, 0x40, 0xF0}, 2},
      {{0xE8, 0xE8, 0xE8}, 3}, {{0x00, 0x00, 0x00}, 0}, {{0xFF, 0xFF, 0xFF}, 3},
  };
  for (const auto& c : cases) {
    const oklab lab = to_oklab(c.colour);
    const nearest_result r = nearest(s, lab);
    EXPECT_EQ(r.index, c.index) << int{c.colour.r};
    EXPECT_FLOAT_EQ(r.error, distance(lab, s.lab[static_cast<std::size_t>(c.index)]))
        << int{c.colour.r};
  }
  // Two colours: the foreground or black.
  const screen two = screen_of(choice_of(6, 1, false, 0, 12));
  EXPECT_EQ(nearest(two, to_oklab(rgb{0xF0, 0x60, 0x50})).index, 1);
  EXPECT_EQ(nearest(two, to_oklab(rgb{0x20, 0x10, 0x10})).index, 0);
}

TEST(screen, distinct_colours_come_in_key_order_with_their_counts) {
  rgb_image image = image_of(3, 2, [](int x, int y) {
    const rgb row0[3] = {{9, 9, 9}, {0xAA, 0xAA, 0x00}, {9, 9, 9}};
    const rgb row1[3] = {{1, 2, 3}, {9, 9, 9}, RGBI_COLOURS[6]};
    return y == 0 ? row0[x] : row1[x];
  });
  image.alpha = {255, 255, 255, 255, 100, 255};
  const std::vector<entry> e = distinct_colours(image);
  ASSERT_EQ(e.size(), 4u);
  const struct {
    rgb colour;
    std::uint8_t alpha;
    std::size_t count;
  } expected[] = {
      {{1, 2, 3}, 255, 1}, {{9, 9, 9}, 100, 1}, {{9, 9, 9}, 255, 2},
      {RGBI_COLOURS[6], 255, 2},  // dark yellow counts as brown
  };
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(e[i].colour, expected[i].colour) << i;
    EXPECT_EQ(e[i].alpha, expected[i].alpha) << i;
    EXPECT_EQ(e[i].count, expected[i].count) << i;
    EXPECT_EQ(e[i].linear.b, to_linear(expected[i].colour).b) << i;
    EXPECT_EQ(e[i].lab.a, to_oklab(expected[i].colour).a) << i;
  }
  EXPECT_TRUE(distinct_colours(rgb_image{}).empty());
}

TEST(screen, a_picture_of_one_colour_is_one_entry_counting_every_pixel) {
  for (int n = 1; n <= 16; ++n) {
    rgb_image clear = flat(n, 1, rgb{});
    clear.alpha.assign(clear.pixels.size(), 0);  // key 0, the least
    const std::vector<entry> e = distinct_colours(clear);
    ASSERT_EQ(e.size(), 1u) << n;
    EXPECT_EQ(e[0].count, static_cast<std::size_t>(n));
    EXPECT_EQ(e[0].alpha, 0);
    const std::vector<entry> white = distinct_colours(flat(1, n, RGBI_COLOURS[15]));
    ASSERT_EQ(white.size(), 1u) << n;
    EXPECT_EQ(white[0].count, static_cast<std::size_t>(n));
  }
}

TEST(screen, nearest_for_takes_exact_colours_transparency_and_blending_into_account) {
  const screen s = screen_of(choice_of(4, 0, false, 9));  // 9, 2, 4, 6
  const auto of = [](rgb c, std::uint8_t alpha) {
    entry e;
    e.colour = c;
    e.alpha = alpha;
    e.linear = to_linear(c);
    e.lab = to_oklab(e.linear);
    return e;
  };
  // Wholly transparent: the background, with no error.
  const nearest_result clear = nearest_for(s, of(rgb{0xFF, 0xFF, 0xFF}, 0));
  EXPECT_EQ(clear.index, 0);
  EXPECT_EQ(clear.error, 0.0f);
  // An RGBI colour of the palette is its own value.
  for (int i = 0; i < 4; ++i) {
    const nearest_result r =
        nearest_for(s, of(RGBI_COLOURS[static_cast<std::size_t>(s.rgbi[static_cast<std::size_t>(i)])], 255));
    EXPECT_EQ(r.index, i);
    EXPECT_EQ(r.error, 0.0f);
  }
  // An RGBI colour it lacks goes to the nearest: light red to brown, not red.
  const nearest_result red = nearest_for(s, of(RGBI_COLOURS[12], 255));
  EXPECT_EQ(red.index, 3);
  EXPECT_FLOAT_EQ(red.error, distance(to_oklab(RGBI_COLOURS[12]), s.lab[3]));
  // Exact black where the palette lacks it goes to its nearest colour.
  const screen on_blue = screen_of(choice_of(4, 1, false, 1));  // 1, 3, 5, 7
  const nearest_result black = nearest_for(on_blue, of(RGBI_COLOURS[0], 255));
  EXPECT_EQ(black.index, 0);
  EXPECT_FLOAT_EQ(black.error, distance(to_oklab(RGBI_COLOURS[0]), on_blue.lab[0]));
  // A colour the palette shows twice is the first value that shows it.
  const screen twice = screen_of(choice_of(4, 1, false, 3));  // 3, 3, 5, 7
  EXPECT_EQ(nearest_for(twice, of(RGBI_COLOURS[3], 255)).index, 0);
  // Dark yellow stands for brown, exactly.
  const nearest_result yellow = nearest_for(s, of(rgb{0xAA, 0xAA, 0x00}, 255));
  EXPECT_EQ(yellow.index, 3);
  EXPECT_EQ(yellow.error, 0.0f);
  // Barely opaque, a colour still counts: blended, not taken for clear.
  const nearest_result faint = nearest_for(s, of(RGBI_COLOURS[15], 1));
  EXPECT_EQ(faint.index, 0);
  EXPECT_FLOAT_EQ(faint.error, 0.004119162f);
  // Almost opaque, a colour of the palette is blended and no longer exact.
  const nearest_result almost = nearest_for(s, of(RGBI_COLOURS[2], 254));
  EXPECT_EQ(almost.index, 1);
  EXPECT_GT(almost.error, 0.0f);
  // Half transparent green on light blue looks nearer the background than
  // green does; opaque, it is green.
  const rgb green{0x00, 0xB0, 0x00};
  EXPECT_EQ(nearest_for(s, of(green, 255)).index, 1);
  const entry veiled = of(green, 60);
  const nearest_result r = nearest_for(s, veiled);
  EXPECT_EQ(r.index, 0);
  EXPECT_FLOAT_EQ(r.error, distance(to_oklab(blend(veiled.linear, s.linear[0], 60)), s.lab[0]));
}

}  // namespace

TEST(screen, keys_are_sorted_whether_or_not_they_share_their_opacity) {
  // Scrambled keys: all of one opacity (sorted by the colour alone), of
  // every opacity, of one opacity but for the last, sharing their top
  // bytes, a few and many, and a single key.
  const auto scrambled_keys = [](std::size_t n, std::uint32_t mask, std::uint32_t set) {
    std::vector<std::uint32_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = (scrambled(static_cast<std::uint32_t>(i)) & mask) | set;
    return keys;
  };
  std::vector<std::vector<std::uint32_t>> cases = {
      scrambled_keys(70000, 0xFFFFFF00u, 0xFF),   scrambled_keys(70000, 0xFFFFFFFFu, 0),
      scrambled_keys(5, 0xFFFFFF00u, 0x80),       scrambled_keys(3000, 0x0000FF00u, 0xFF),
      scrambled_keys(3000, 0xFF000000u, 0x12),    scrambled_keys(1, 0xFFFFFFFFu, 0),
      scrambled_keys(4096, 0x000FFF00u, 0xFF),
      // Many apart in a few bits alone, at the ends of the digits, so that
      // each bit is sorted, with and without one opacity.
      scrambled_keys(3000, 0x01010303u, 0), scrambled_keys(3000, 0x8190F100u, 0xFF)};
  cases.push_back(scrambled_keys(1000, 0xFFFFFF00u, 0xFF));
  cases.back().back() = 0x00000001u;
  for (std::size_t c = 0; c < cases.size(); ++c) {
    std::vector<std::uint32_t> keys = cases[c], expected = cases[c];
    std::sort(expected.begin(), expected.end());
    sort_keys(keys);
    EXPECT_EQ(keys, expected) << "case " << c;
  }
}
