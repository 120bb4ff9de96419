/*
 * Turns a mode, palette and colour numbers into the forms other code needs, and back again. The
 * factories fill the private fields, and colours() derives from them the RGBI index of each pixel
 * value. The colour map and the screen defaults are built on colours(), and choice_from_colour_map
 * inverts the map by generating candidate choices and comparing their colours().
 */
#include "cga_choice.h"

#include <cstdlib>

namespace {

// The three colours of pixel values 1 to 3 in each palette's low form; the
// high form adds 8 to each.
constexpr int PALETTE_COLOURS[3][3] = {{2, 4, 6}, {3, 5, 7}, {3, 4, 7}};

}  // namespace

std::optional<int> near_rgbi_index(rgb colour) {
  const auto near = [](rgb a, rgb b) {
    return std::abs(a.r - b.r) <= RGBI_TOLERANCE && std::abs(a.g - b.g) <= RGBI_TOLERANCE &&
           std::abs(a.b - b.b) <= RGBI_TOLERANCE;
  };
  // RGBI levels lie 0x55 apart and the tolerance is 8, so at most one entry can match and the
  // order of the tests does not matter. A8 54 00 is off by 2, 1 and 0 from AA 55 00, giving 6.
  for (int i = 0; i < 16; ++i)
    if (near(RGBI_COLOURS[static_cast<std::size_t>(i)], colour)) return i;
  if (near(rgb{0xAA, 0xAA, 0x00}, colour)) return 6;
  return std::nullopt;
}

// Nothing is checked here: palette later indexes PALETTE_COLOURS and background RGBI_COLOURS, so
// callers must keep them in 0..2 and 0..15.
cga_choice cga_choice::four_colours(int palette, bool high, int background) {
  cga_choice c;
  c.mode_ = palette == 2 ? 5 : 4;
  c.palette_ = palette;
  c.high_ = high;
  c.background_ = background;
  return c;
}

cga_choice cga_choice::two_colours(int foreground) {
  cga_choice c;
  c.mode_ = 6;
  c.foreground_ = foreground;
  return c;
}

cga_choice cga_choice::bios_default(int bits_per_pixel) {
  return bits_per_pixel == 1 ? two_colours(15) : four_colours(1, true, 0);
}

// In mode 6 the new background changes no colour shown, yet operator== still compares it.
cga_choice cga_choice::with_background(int background) const {
  cga_choice c = *this;
  c.background_ = background;
  return c;
}

cga_choice cga_choice::with_foreground(int foreground) const {
  cga_choice c = *this;
  c.foreground_ = foreground;
  return c;
}

std::array<int, 4> cga_choice::colours() const {
  if (wide()) return {0, foreground_, 0, 0};
  std::array<int, 4> colours{background_, 0, 0, 0};
  // Palette 1 high gives 3 + 8, 5 + 8 and 7 + 8: colours 11, 13 and 15.
  for (int i = 0; i < 3; ++i)
    colours[static_cast<std::size_t>(i) + 1] = PALETTE_COLOURS[palette_][i] + (high_ ? 8 : 0);
  return colours;
}

std::uint8_t cga_choice::colour_select() const {
  if (wide()) return static_cast<std::uint8_t>(foreground_ & 0x0F);
  const int palette_bit = palette_ == 0 ? 0 : 0x20;
  // Palette 1 high on background 0 gives 0x10 | 0x20 = 0x30.
  return static_cast<std::uint8_t>((background_ & 0x0F) | (high_ ? 0x10 : 0) | palette_bit);
}

std::string cga_choice::describe() const {
  if (wide()) return "foreground " + std::to_string(foreground_);
  return "palette " + std::to_string(palette_) + (high_ ? " high" : "") + ", background " +
         std::to_string(background_);
}

std::array<std::uint8_t, 48> cga_choice::colour_map() const {
  std::array<std::uint8_t, 48> map{};
  const auto shown = colours();
  for (int i = 0; i < colour_count(); ++i) {
    const rgb& colour = RGBI_COLOURS[static_cast<std::size_t>(shown[static_cast<std::size_t>(i)])];
    map[static_cast<std::size_t>(3 * i)] = colour.r;
    map[static_cast<std::size_t>(3 * i + 1)] = colour.g;
    map[static_cast<std::size_t>(3 * i + 2)] = colour.b;
  }
  return map;
}

std::optional<cga_choice> choice_from_colour_map(const std::uint8_t* map, int bits_per_pixel) {
  const auto entry = [map](int i) {
    const std::uint8_t* e = map + 3 * i;
    return rgbi_index(rgb{e[0], e[1], e[2]});
  };
  if (bits_per_pixel == 1) {
    const auto black = entry(0), fore = entry(1);
    if (!black || *black != 0 || !fore) return std::nullopt;
    return cga_choice::two_colours(*fore);
  }
  if (bits_per_pixel != 2) return std::nullopt;
  const auto background = entry(0);
  if (!background) return std::nullopt;
  for (const int palette : {1, 0, 2}) {
    for (const bool high : {false, true}) {
      const cga_choice c = cga_choice::four_colours(palette, high, *background);
      const auto colours = c.colours();
      bool same = true;
      // An entry that is no RGBI colour is an empty optional, which equals no int, so it rules out
      // every palette. The six triples all differ, so the search order cannot change the result.
      for (int i = 1; i < 4; ++i) same = same && entry(i) == colours[static_cast<std::size_t>(i)];
      if (same) return c;
    }
  }
  return std::nullopt;
}

empty_map_colours screen_defaults() {
  empty_map_colours d;
  d.sixteen = RGBI_COLOURS;
  const auto bios = cga_choice::bios_default(2).colours();
  for (std::size_t i = 0; i < 4; ++i) d.four[i] = RGBI_COLOURS[static_cast<std::size_t>(bios[i])];
  return d;
}
