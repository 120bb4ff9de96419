// Flat art without dithering: the choice and the pixel value of each of
// its colours, on small pictures drawn here in free colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "art.h"
#include "images.h"
#include "palette_search.h"

namespace {

constexpr rgb GREY{0xA8, 0xA8, 0xA8}, SUN{0xF8, 0xE0, 0x40}, NAVY{0x1A, 0x23, 0x7E},
    GRASS{0x4C, 0xAF, 0x50}, ORANGE{0xFF, 0x98, 0x00}, PALE{0xFF, 0xF5, 0x9D},
    AMBER{0xFF, 0xB0, 0x00}, PAPER{0xF0, 0xE8, 0xD0}, INK{0x10, 0x10, 0x10},
    BAR{0xC0, 0x30, 0x30}, BLACK{0, 0, 0};

// A sky with a disc in it, ground below and a line of text: shapes of each
// kind, with the colours given in that order.
rgb_image scene(int width, rgb sky, rgb disc, rgb ground, rgb text) {
  return image_of(width, 40, [=](int x, int y) {
    if (y >= 36 && x % 3 != 0 && x < width / 2) return text;
    if (y >= 28) return ground;
    const int dx = x - width * 3 / 4, dy = y - 12;
    return dx * dx + dy * dy < 64 ? disc : sky;
  });
}

std::string hex(rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

struct art_case {
  const char* name;
  rgb_image image;
  bool wide;
  std::vector<colour_pin> pins;
  const char* choice;                 // describe() of the choice
  std::vector<std::pair<rgb, int>> values;  // the pixel value of each colour
};

TEST(art, colours_get_values_that_keep_their_shapes_apart_at_a_near_hue) {
  const art_case cases[] = {
      // Grey sky and yellow sun: each to its nearest would show both grey.
      {"sun", scene(320, GREY, SUN, GREY, GREY), false, {}, "palette 1, background 14",
       {{GREY, 3}, {SUN, 0}}},
      // Four free colours: four values, each a colour of a near hue.
      {"four", scene(320, NAVY, PALE, GRASS, ORANGE), false, {}, "palette 0, background 1",
       {{NAVY, 0}, {PALE, 3}, {GRASS, 1}, {ORANGE, 2}}},
      // Black text on paper under a red bar: the text stays black.
      {"page", scene(320, PAPER, BAR, PAPER, INK), false, {}, "palette 2 high, background 0",
       {{PAPER, 3}, {BAR, 2}, {INK, 0}}},
      // Amber on black at 640: a yellow foreground, not grey.
      {"amber", scene(640, BLACK, AMBER, BLACK, AMBER), true, {}, "foreground 14",
       {{BLACK, 0}, {AMBER, 1}}},
      // The user sends the orange to value 3; the rest is chosen round it.
      {"pinned", scene(320, NAVY, PALE, GRASS, ORANGE), false, {{ORANGE, 3}},
       "palette 0, background 1", {{NAVY, 0}, {PALE, 2}, {GRASS, 1}, {ORANGE, 3}}},
  };
  for (const art_case& c : cases) {
    SCOPED_TRACE(c.name);
    choice_request request;
    request.wide = c.wide;
    const art_fit fit = map_art(c.image, candidate_choices(request), c.pins);
    EXPECT_EQ(fit.choice.describe(), c.choice);
    EXPECT_EQ(fit.edges_kept, 1.0);
    // Each colour has one value wherever it is.
    std::map<std::string, std::set<int>> got, expected;
    for (std::size_t i = 0; i < c.image.pixels.size(); ++i)
      got[hex(c.image.pixels[i])].insert(fit.q.indices[i]);
    for (const auto& [colour, value] : c.values) expected[hex(colour)] = {value};
    EXPECT_EQ(got, expected);
  }
}

}  // namespace

namespace {

// A row of pixels from a string, one colour a letter (A to D), '.' wholly
// transparent and lower case half transparent.
rgb_image row_of(const std::string& text, int width) {
  const rgb colours[4] = {{0x10, 0x20, 0x30}, {0xC0, 0x40, 0x40}, {0x40, 0xC0, 0x40},
                          {0xF0, 0xF0, 0xF0}};
  rgb_image image;
  image.width = width;
  image.height = static_cast<int>(text.size()) / width;
  for (const char c : text) {
    const bool veiled = c >= 'a' && c <= 'd';
    image.pixels.push_back(c == '.' ? rgb{} : colours[(veiled ? c - 'a' : c - 'A')]);
    image.alpha.push_back(c == '.' ? 0 : veiled ? 128 : 255);
  }
  return image;
}

// Runs of 4 pixels, each run a colour of its own: flat whatever the count.
rgb_image runs_of(int colours) {
  return image_of(4 * colours, 2, [](int x, int) {
    const int k = x / 4;
    return rgb{static_cast<std::uint8_t>(k * 3), 9,
               static_cast<std::uint8_t>(255 - k)};
  });
}

TEST(art, flat_art_is_few_colours_in_runs) {
  rgb_image veiled_runs = runs_of(64);
  veiled_runs.alpha.assign(veiled_runs.pixels.size(), 255);
  veiled_runs.alpha[0] = 254;  // a 65th colour, by its opacity
  const struct {
    const char* what;
    rgb_image image;
    bool flat;
  } cases[] = {
      {"no pixels", rgb_image{}, false},
      {"a column, with no pairs across", row_of("ABCD", 1), true},
      {"3 of 5 pairs alike", row_of("AAAABC", 6), true},
      {"2 of 5 pairs alike", row_of("AAABCD", 6), false},
      {"a colour at two opacities", row_of("AaAABC", 6), false},
      {"rows apart: 2 of 4 pairs alike, the line end not a pair", row_of("AAB" "BCC", 3), false},
      {"64 colours", runs_of(64), true},
      {"65 colours", runs_of(65), false},
      {"64 colours and one at another opacity", veiled_runs, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_flat_art(c.image), c.flat) << c.what;
}

TEST(art, edges_kept_counts_the_neighbours_that_still_differ) {
  const struct {
    const char* what;
    rgb_image image;
    std::vector<std::uint8_t> values;
    double kept;
  } cases[] = {
      // Edges A-B, A-C, C-B across and A-C down; C and B share a value.
      {"three of four", row_of("AAB" "ACB", 3), {0, 0, 1, 0, 1, 1}, 0.75},
      {"all", row_of("AB" "BA", 2), {0, 1, 1, 0}, 1.0},
      {"none", row_of("AB" "BA", 2), {2, 2, 2, 2}, 0.0},
      {"an edge of opacity alone", row_of("Aa", 2), {1, 1}, 0.0},
      {"no edges", row_of("CC" "CC", 2), {3, 0, 1, 2}, 1.0},
      {"a row", row_of("ABBA", 4), {0, 1, 1, 1}, 0.5},
      {"a column", row_of("ABBA", 1), {0, 1, 1, 1}, 0.5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(edges_kept(c.image, c.values), c.kept) << c.what;
}

TEST(art, colours_near_an_rgbi_colour_become_it_as_do_pins) {
  const rgb_image image = image_of(5, 1, [](int x, int) {
    const rgb in[5] = {{0xFC, 0xFC, 0xFC}, {0x56, 0x54, 0xFE}, {0x80, 0x80, 0x80},
                       {0xA8, 0xA8, 0x00}, {0x08, 0x00, 0x00}};
    return in[x];
  });
  const std::vector<rgb> expected = {RGBI_COLOURS[15], RGBI_COLOURS[9], {0x80, 0x80, 0x80},
                                     RGBI_COLOURS[6], RGBI_COLOURS[0]};
  EXPECT_EQ(with_rgbi_colours(image).pixels, expected);
  EXPECT_EQ(pin_colour({{0xFC, 0x54, 0x54}, 2}), RGBI_COLOURS[12]);
  EXPECT_EQ(pin_colour({{0x12, 0x34, 0x56}, 1}), (rgb{0x12, 0x34, 0x56}));
}

// Every four-colour choice, or every foreground.
std::vector<cga_choice> every_choice(bool wide) {
  std::vector<cga_choice> all;
  if (wide) {
    for (int f = 0; f < 16; ++f) all.push_back(cga_choice::two_colours(f));
    return all;
  }
  for (const int palette : {0, 1, 2})
    for (const bool high : {false, true})
      for (int b = 0; b < 16; ++b) all.push_back(cga_choice::four_colours(palette, high, b));
  return all;
}

// Five scrambled colours in blocks of 4 x 3, more than a screen shows; and
// the same with the first of them in the order of their keys (the least
// red) sent to value 3.
TEST(art, more_colours_than_values_are_shared_out_from_each_one_s_cheapest) {
  const auto colour = [](std::uint32_t k) {
    const std::uint32_t r = scrambled(56 + k);
    return rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(r >> 8),
               static_cast<std::uint8_t>(r >> 16)};
  };
  const rgb_image patches = image_of(27, 18, [&](int x, int y) {
    return colour(scrambled(static_cast<std::uint32_t>(x / 4 + 100 * (y / 3))) % 5);
  });
  std::vector<cga_choice> four;
  for (const int palette : {0, 1, 2})
    for (const bool high : {false, true})
      for (const int b : {0, 4, 7, 12, 15, 9}) four.push_back(cga_choice::four_colours(palette, high, b));
  const art_fit fit = map_art(patches, four, {});
  EXPECT_EQ(fit.choice.describe(), "palette 1, background 7");
  EXPECT_EQ(fnv(fit.q.indices), 12372323186676655u);
  EXPECT_DOUBLE_EQ(fit.q.mean_error, 0.18385540307671933);
  EXPECT_DOUBLE_EQ(fit.edges_kept, 0.98095238095238091);
  rgb first = colour(0);
  for (std::uint32_t k = 1; k < 5; ++k) {
    const rgb c = colour(k);
    if (std::tie(c.r, c.g, c.b) < std::tie(first.r, first.g, first.b)) first = c;
  }
  const art_fit pinned = map_art(patches, four, {{first, 3}});
  EXPECT_EQ(pinned.choice.describe(), "palette 0, background 12");
  EXPECT_EQ(fnv(pinned.q.indices), 14451421436307660792u);
  EXPECT_DOUBLE_EQ(pinned.q.mean_error, 0.19851343204945693);
  EXPECT_DOUBLE_EQ(pinned.edges_kept, 0.93333333333333335);
  for (std::size_t i = 0; i < patches.pixels.size(); ++i)
    if (patches.pixels[i] == first) {
      ASSERT_EQ(pinned.q.indices[i], 3) << i;
    }
}

// Five to fourteen scrambled colours in patches of 4 x 3, from a seed.
rgb_image patchwork(std::uint32_t seed) {
  const auto count = static_cast<std::uint32_t>(5 + scrambled(seed) % 10);
  std::vector<rgb> colours;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t r = scrambled(seed * 100 + k + 7);
    colours.push_back(rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(r >> 8),
                          static_cast<std::uint8_t>(r >> 16)});
  }
  return image_of(24, 16, [&](int x, int y) {
    return colours[scrambled(seed * 1000 + static_cast<std::uint32_t>(x / 4 + 10 * (y / 3))) % count];
  });
}

// A colour moved goes to the cheapest value there is, not the last of those
// cheaper than where it was: on these patchworks the one would settle on
// other values than the other. Held to the bit.
TEST(art, a_colour_moved_goes_to_its_cheapest_value) {
  const struct {
    std::uint32_t seed;
    const char* choice;
    std::uint64_t hash;
    double mean_error;
  } cases[] = {
      {43, "palette 1, background 9", 12688085453073567397u, 0.11408911536758144},
      {316, "palette 0, background 5", 9446644466077580949u, 0.16175597929395735},
      {329, "palette 0, background 5", 15720331959909274337u, 0.14853692396233481},
  };
  for (const auto& c : cases) {
    const art_fit fit = map_art(patchwork(c.seed), candidate_choices(choice_request{}), {});
    EXPECT_EQ(fit.choice.describe(), c.choice) << c.seed;
    EXPECT_EQ(fnv(fit.q.indices), c.hash) << c.seed;
    EXPECT_DOUBLE_EQ(fit.q.mean_error, c.mean_error) << c.seed;
  }
}

// Shapes of several colours, with shades between them, as art is drawn and
// scaled: the choice, the values (by their hash), the mean error and the
// edges kept, held to the bit.
TEST(art, mapping_is_the_same_to_the_bit_on_art_of_every_kind) {
  const rgb NIGHT{0x18, 0x20, 0x48}, MOON{0xF0, 0xE8, 0xB0}, HALO{0x90, 0x90, 0x80},
      ROOF{0xB0, 0x38, 0x28}, WALL{0xD8, 0xD0, 0xC4}, WINDOW{0xF8, 0xD0, 0x40};
  // A moon with a shaded rim over a house with a lit window.
  const rgb_image night = image_of(32, 24, [&](int x, int y) {
    const int dx = x - 24, dy = y - 6, r2 = dx * dx + dy * dy;
    if (y >= 14) return x >= 6 && x < 10 && y >= 17 && y < 20 ? WINDOW : WALL;
    if (y >= 10 && x >= 2 + (14 - y) && x < 16 - (14 - y)) return ROOF;
    return r2 < 12 ? MOON : r2 < 20 ? HALO : NIGHT;
  });
  // Grey text on a faintly tinted page: a chroma below what counts as a hue.
  const rgb PAGE{0xE8, 0xE4, 0xDC}, TEXT{0x30, 0x30, 0x30}, RULE{0x60, 0x90, 0xD0};
  const rgb_image page = image_of(30, 12, [&](int x, int y) {
    if (y == 10) return RULE;
    return y % 3 == 1 && x % 4 != 3 ? TEXT : PAGE;
  });
  // Transparent corners and a half transparent shadow round a green badge.
  rgb_image badge = image_of(16, 16, [](int x, int y) {
    const int dx = x - 8, dy = y - 8;
    return dx * dx + dy * dy < 25 ? rgb{0x30, 0xB0, 0x50} : dx * dx + dy * dy < 49 ? rgb{0, 0, 0}
                                                                                   : rgb{0xFF, 0xFF, 0xFF};
  });
  badge.alpha.assign(badge.pixels.size(), 255);
  for (std::size_t i = 0; i < badge.pixels.size(); ++i) {
    const int dx = static_cast<int>(i % 16) - 8, dy = static_cast<int>(i / 16) - 8;
    if (dx * dx + dy * dy >= 49) badge.alpha[i] = 0;
    else if (dx * dx + dy * dy >= 25) badge.alpha[i] = 128;
  }
  const struct {
    const char* name;
    rgb_image image;
    bool wide;
    std::vector<colour_pin> pins;
    const char* choice;
    std::uint64_t hash;
    double mean_error, edges_kept;
  } cases[] = {
      {"night", night, false, {}, "palette 1, background 6", 16625692034388660551u, 0.23081989869630584, 1},
      {"night, pinned", night, false, {{MOON, 3}, {NIGHT, 0}}, "palette 2, background 1", 12706054592269517258u, 0.14957894404263547, 1},
      {"night at 640", night, true, {}, "foreground 7", 5487097411137964105u, 0.24804672998531413, 0.90769230769230769},
      {"page", page, false, {}, "palette 1 high, background 8", 13732237528496285306u, 0.11041796064625184, 1},
      {"page at 640", page, true, {}, "foreground 15", 2075479474224895750u, 0.17266715473184982, 1},
      {"badge", badge, false, {}, "palette 0, background 12", 13041143920167882580u, 0.038744105462683365, 1},
      {"badge at 640", badge, true, {}, "foreground 2", 6436805702250937572u, 0.01459634825005196, 0.40909090909090912},
  };
  for (const auto& c : cases) {
    const art_fit fit = map_art(c.image, every_choice(c.wide), c.pins);
    EXPECT_EQ(fit.choice.describe(), c.choice) << c.name;
    ASSERT_EQ(fit.q.indices.size(), c.image.pixels.size()) << c.name;
    EXPECT_EQ(fnv(fit.q.indices), c.hash) << c.name;
    EXPECT_DOUBLE_EQ(fit.q.mean_error, c.mean_error) << c.name;
    EXPECT_DOUBLE_EQ(fit.edges_kept, c.edges_kept) << c.name;
  }
}

}  // namespace
