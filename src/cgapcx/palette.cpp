/*
 * Converts between CGA colour numbers, a cga_choice and the bytes that stand for them in a colour
 * map or register. screen_colours is the common base: colour_map_for writes out the colours it
 * gives, and choice_from_colour_map compares a map with what it gives for each candidate. No state
 * is kept between calls.
 */
#include "palette.h"

namespace {

// The three colours of pixel values 1 to 3 in each palette's low form; the
// high form adds 8 to each.
constexpr int PALETTE_COLOURS[3][3] = {{2, 4, 6}, {3, 5, 7}, {3, 4, 7}};

}  // namespace

std::optional<int> rgbi_index(rgb colour) {
  for (int i = 0; i < 16; ++i)
    if (RGBI_COLOURS[static_cast<std::size_t>(i)] == colour) return i;
  if (colour == rgb{0xAA, 0xAA, 0x00}) return 6;
  return std::nullopt;
}

std::array<int, 4> screen_colours(const cga_choice& c) {
  if (c.mode == 6) return {0, c.foreground, 0, 0};
  std::array<int, 4> colours{c.background, 0, 0, 0};
  // Adding 8 sets the intensity bit: palette 1 high is 3, 5, 7 plus 8, so 11, 13, 15. The
  // background is left as chosen.
  for (int i = 0; i < 3; ++i)
    colours[static_cast<std::size_t>(i) + 1] = PALETTE_COLOURS[c.palette][i] + (c.high ? 8 : 0);
  return colours;
}

std::uint8_t colour_select(const cga_choice& c) {
  if (c.mode == 6) return static_cast<std::uint8_t>(c.foreground & 0x0F);
  // Palette 2 sets the bit as palette 1 does. Palette 1 high on background 0 gives 0x10 + 0x20 =
  // 0x30.
  const int palette_bit = c.palette == 0 ? 0 : 0x20;
  return static_cast<std::uint8_t>((c.background & 0x0F) | (c.high ? 0x10 : 0) | palette_bit);
}

std::string describe(const cga_choice& c) {
  if (c.mode == 6) return "foreground " + std::to_string(c.foreground);
  return "palette " + std::to_string(c.palette) + (c.high ? " high" : "") + ", background " +
         std::to_string(c.background);
}

std::optional<cga_choice> choice_from_colour_map(const std::uint8_t* map, int bits_per_pixel) {
  const auto entry = [map](int i) {
    const std::uint8_t* e = map + 3 * i;
    return rgbi_index(rgb{e[0], e[1], e[2]});
  };
  if (bits_per_pixel == 1) {
    const auto black = entry(0), fore = entry(1);
    if (!black || *black != 0 || !fore) return std::nullopt;
    cga_choice c;
    c.mode = 6;
    c.foreground = *fore;
    return c;
  }
  if (bits_per_pixel != 2) return std::nullopt;
  const auto background = entry(0);
  if (!background) return std::nullopt;
  // The six sets of three colours all differ, so at most one matches and the order of the search
  // doesn't change the result.
  for (const int palette : {1, 0, 2}) {
    for (const bool high : {false, true}) {
      cga_choice c;
      c.mode = palette == 2 ? 5 : 4;
      c.palette = palette;
      c.high = high;
      c.background = *background;
      const auto colours = screen_colours(c);
      bool same = true;
      // An entry that is no RGBI colour is an empty optional, which never equals a number, so it
      // rules out every candidate.
      for (int i = 1; i < 4; ++i) same = same && entry(i) == colours[static_cast<std::size_t>(i)];
      if (same) return c;
    }
  }
  return std::nullopt;
}

std::array<std::uint8_t, 48> colour_map_for(const cga_choice& c) {
  std::array<std::uint8_t, 48> map{};
  const auto colours = screen_colours(c);
  const int count = c.mode == 6 ? 2 : 4;
  for (int i = 0; i < count; ++i) {
    const rgb& colour = RGBI_COLOURS[static_cast<std::size_t>(colours[static_cast<std::size_t>(i)])];
    map[static_cast<std::size_t>(3 * i)] = colour.r;
    map[static_cast<std::size_t>(3 * i + 1)] = colour.g;
    map[static_cast<std::size_t>(3 * i + 2)] = colour.b;
  }
  return map;
}
