// The CGA's colours and the choices of mode and palette: each palette's
// colours, the colour-select register, the colour map both ways and the
// matching of RGBI colours, against the values the hardware documents.
#include <gtest/gtest.h>

#include "cga_choice.h"

namespace {

using colours_of = std::array<int, 4>;

// Mode follows from the palette: 0 and 1 give mode 4, while 2 gives mode 5. The description
// doubles as the expected describe() text and as the label of a failed check.
TEST(cga_choice, each_palette_shows_its_colours_on_its_background) {
  const struct {
    int palette;
    bool high;
    int background;
    int mode;
    // Entry 0 is the background, whatever the palette. High adds 8 to the other three and leaves
    // the background alone: palette 0 goes from 2, 4, 6 to 10, 12, 14.
    colours_of colours;
    // The background fills the low four bits, high adds 0x10, and palettes 1 and 2 add 0x20.
    // Palette 0 high on 9 is thus 0x10 + 9 = 0x19. Palettes 1 and 2 share the 0x20 bit, so the
    // register alone does not tell them apart; the mode does.
    std::uint8_t colour_select;
    const char* description;
  } cases[] = {
      {0, false, 0, 4, {0, 2, 4, 6}, 0x00, "palette 0, background 0"},
      {0, true, 9, 4, {9, 10, 12, 14}, 0x19, "palette 0 high, background 9"},
      {1, false, 15, 4, {15, 3, 5, 7}, 0x2F, "palette 1, background 15"},
      {1, true, 0, 4, {0, 11, 13, 15}, 0x30, "palette 1 high, background 0"},
      {2, false, 6, 5, {6, 3, 4, 7}, 0x26, "palette 2, background 6"},
      {2, true, 1, 5, {1, 11, 12, 15}, 0x31, "palette 2 high, background 1"},
  };
  for (const auto& c : cases) {
    const cga_choice choice = cga_choice::four_colours(c.palette, c.high, c.background);
    EXPECT_EQ(choice.mode(), c.mode) << c.description;
    EXPECT_EQ(choice.palette(), c.palette) << c.description;
    EXPECT_EQ(choice.high(), c.high) << c.description;
    EXPECT_EQ(choice.background(), c.background) << c.description;
    EXPECT_FALSE(choice.wide()) << c.description;
    EXPECT_EQ(choice.bits_per_pixel(), 2) << c.description;
    EXPECT_EQ(choice.width(), 320) << c.description;
    EXPECT_EQ(choice.colour_count(), 4) << c.description;
    EXPECT_EQ(choice.colours(), c.colours) << c.description;
    EXPECT_EQ(choice.colour_select(), c.colour_select) << c.description;
    EXPECT_EQ(choice.describe(), c.description);
  }
}

TEST(cga_choice, mode_6_shows_its_foreground_on_black) {
  const cga_choice c = cga_choice::two_colours(13);
  EXPECT_EQ(c.mode(), 6);
  EXPECT_TRUE(c.wide());
  EXPECT_EQ(c.bits_per_pixel(), 1);
  EXPECT_EQ(c.width(), 640);
  EXPECT_EQ(c.colour_count(), 2);
  EXPECT_EQ(c.foreground(), 13);
  // The array has four entries in this mode too; the two that a 1-bit pixel cannot reach stay 0.
  EXPECT_EQ(c.colours(), (colours_of{0, 13, 0, 0}));
  // Here the low four bits carry the foreground instead of a background, with neither 0x10 nor
  // 0x20 set.
  EXPECT_EQ(c.colour_select(), 0x0D);
  EXPECT_EQ(c.describe(), "foreground 13");
  EXPECT_EQ(c.with_foreground(2).colours(), (colours_of{0, 2, 0, 0}));
  EXPECT_EQ(c.with_foreground(2).mode(), 6);
}

TEST(cga_choice, the_bios_default_and_changed_backgrounds) {
  // The argument is bits per pixel, not a mode number: 2 gives the four-colour default and 1 the
  // two-colour one.
  EXPECT_EQ(cga_choice::bios_default(2), cga_choice::four_colours(1, true, 0));
  EXPECT_EQ(cga_choice::bios_default(1), cga_choice::two_colours(15));
  const cga_choice c = cga_choice::four_colours(0, false, 1).with_background(12);
  EXPECT_EQ(c.colours(), (colours_of{12, 2, 4, 6}));
  EXPECT_EQ(c.colour_select(), 0x0C);
  // A default-constructed choice is the low palette 1, so it is not equal to bios_default(2),
  // which is high.
  EXPECT_EQ(cga_choice(), cga_choice::four_colours(1, false, 0));
  EXPECT_NE(cga_choice::four_colours(1, false, 0), cga_choice::four_colours(1, true, 0));
  EXPECT_NE(cga_choice::two_colours(15), cga_choice::two_colours(14));
}

TEST(cga_choice, the_colour_map_holds_each_value_s_colour_as_rgb_and_zeros_after) {
  const auto four = cga_choice::four_colours(2, false, 6).colour_map();
  // Three bytes a colour in the order of pixel values: colours 6, 3, 4 and 7.
  const std::array<std::uint8_t, 12> first{0xAA, 0x55, 0x00, 0x00, 0xAA, 0xAA,
                                           0xAA, 0x00, 0x00, 0xAA, 0xAA, 0xAA};
  EXPECT_TRUE(std::equal(first.begin(), first.end(), four.begin()));
  EXPECT_TRUE(std::all_of(four.begin() + 12, four.end(), [](std::uint8_t b) { return b == 0; }));
  const auto two = cga_choice::two_colours(9).colour_map();
  const std::array<std::uint8_t, 6> mono{0x00, 0x00, 0x00, 0x55, 0x55, 0xFF};
  EXPECT_TRUE(std::equal(mono.begin(), mono.end(), two.begin()));
  EXPECT_TRUE(std::all_of(two.begin() + 6, two.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(cga_choice, rgbi_colours_match_exactly_or_within_the_tolerance) {
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(rgbi_index(RGBI_COLOURS[static_cast<std::size_t>(i)]), i);
    EXPECT_EQ(near_rgbi_index(RGBI_COLOURS[static_cast<std::size_t>(i)]), i);
  }
  // Colour 6 has two accepted forms: AA 55 00, as the table holds it, and the dark yellow AA AA
  // 00. Any other difference, even of one step in one channel, gives no index.
  EXPECT_EQ(rgbi_index(rgb{0xAA, 0xAA, 0x00}), 6);
  EXPECT_EQ(rgbi_index(rgb{0xAA, 0xAA, 0x01}), std::nullopt);
  EXPECT_EQ(rgbi_index(rgb{0xFE, 0xFF, 0xFF}), std::nullopt);
  const struct {
    rgb colour;
    std::optional<int> index;
  } near[] = {
      {{0xA8, 0xA8, 0x00}, 6},  // dark yellow through a 6-bit DAC
      {{0xB2, 0xA2, 0x08}, 6},  {{0xB3, 0xAA, 0x00}, std::nullopt},
      {{0xFC, 0xFC, 0x54}, 14}, {{0x08, 0x08, 0xA2}, 1},
      {{0x09, 0x00, 0xAA}, std::nullopt}, {{0xF7, 0xFF, 0xFF}, 15},
      {{0x80, 0x80, 0x80}, std::nullopt},
  };
  for (const auto& c : near)
    EXPECT_EQ(near_rgbi_index(c.colour), c.index)
        << int{c.colour.r} << "," << int{c.colour.g} << "," << int{c.colour.b};
}

TEST(cga_choice, a_colour_map_names_the_choice_whose_colours_it_holds) {
  // Colours not given stay zero, and the array is always the full 48 bytes, since
  // choice_from_colour_map gets a bare pointer without a length.
  const auto map_of = [](std::initializer_list<rgb> colours) {
    std::array<std::uint8_t, 48> map{};
    std::size_t i = 0;
    for (const rgb c : colours) {
      map[i++] = c.r;
      map[i++] = c.g;
      map[i++] = c.b;
    }
    return map;
  };
  const rgb* c = RGBI_COLOURS.data();
  const struct {
    const char* what;
    std::array<std::uint8_t, 48> map;
    // This decides how many colours count: 2 bits compare four, 1 bit compares two with the first
    // required to be black. 4 bits give no choice even when the first four colours are those of
    // palette 1 high.
    int bits;
    std::optional<cga_choice> choice;
  } cases[] = {
      {"palette 1 high", map_of({c[0], c[11], c[13], c[15]}), 2,
       cga_choice::four_colours(1, true, 0)},
      {"palette 0 on white, dark yellow", map_of({c[15], c[2], c[4], {0xAA, 0xAA, 0x00}}), 2,
       cga_choice::four_colours(0, false, 15)},
      {"palette 2 high on blue", map_of({c[1], c[11], c[12], c[15]}), 2,
       cga_choice::four_colours(2, true, 1)},
      {"a colour out of order", map_of({c[0], c[13], c[11], c[15]}), 2, std::nullopt},
      {"a background of no RGBI colour", map_of({{1, 2, 3}, c[11], c[13], c[15]}), 2,
       std::nullopt},
      {"the last colour wrong", map_of({c[0], c[11], c[13], c[14]}), 2, std::nullopt},
      {"foreground 10", map_of({c[0], c[10]}), 1, cga_choice::two_colours(10)},
      {"foreground on grey", map_of({c[8], c[10]}), 1, std::nullopt},
      {"a foreground of no RGBI colour", map_of({c[0], {9, 9, 9}}), 1, std::nullopt},
      {"16 colours", map_of({c[0], c[11], c[13], c[15]}), 4, std::nullopt},
  };
  for (const auto& k : cases) {
    const auto got = choice_from_colour_map(k.map.data(), k.bits);
    EXPECT_EQ(got, k.choice) << k.what;
  }
}

TEST(cga_choice, an_empty_colour_map_stands_for_the_rgbi_colours_and_the_bios_palette) {
  const empty_map_colours d = screen_defaults();
  EXPECT_EQ(d.sixteen, RGBI_COLOURS);
  // The same four colours as bios_default(2): palette 1 high on black.
  const std::array<rgb, 4> bios{RGBI_COLOURS[0], RGBI_COLOURS[11], RGBI_COLOURS[13],
                                RGBI_COLOURS[15]};
  EXPECT_EQ(d.four, bios);
}

}  // namespace
