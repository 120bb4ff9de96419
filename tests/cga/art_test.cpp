// Flat art without dithering: the choice and the pixel value of each of
// its colours, on small pictures drawn here in free colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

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
