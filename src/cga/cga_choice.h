// What the CGA screen shows: the 16 RGBI colours, the palettes of modes 4
// and 5, and the value of the colour-select register (port 0x3D9) that picks
// them, in one value type whose constructors cannot make a contradictory
// choice. Pure data and small lookups.
#ifndef CGA_CGA_CHOICE_H
#define CGA_CGA_CHOICE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "image.h"
#include "pcx_reader.h"

// As a CGA monitor shows them; colour 6 is brown, not dark yellow.
constexpr std::array<rgb, 16> RGBI_COLOURS = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The RGBI colour a colour stands for: one of the 16 exactly, or dark yellow
// (AAAA00), which many palettes use for colour 6. Nothing else matches.
// Inline: remapping asks it of every pixel of a photo.
inline std::optional<int> rgbi_index(rgb colour) {
  // Every channel of an RGBI colour is 00, 55, AA or FF: most of a photo's
  // colours are told apart by that alone.
  const auto level = [](std::uint8_t v) { return v % 0x55 == 0; };
  if (!level(colour.r) || !level(colour.g) || !level(colour.b)) return std::nullopt;
  for (int i = 0; i < 16; ++i)
    if (RGBI_COLOURS[static_cast<std::size_t>(i)] == colour) return i;
  if (colour == rgb{0xAA, 0xAA, 0x00}) return 6;
  return std::nullopt;
}

// How far each channel may stray from an RGBI colour's (or dark yellow's)
// and still count as it when matching art and for --exact: enough for the
// 6-bit DAC values 00, 54, A8 and FC, and for 8-bit values rounded from
// them either way, far less than the 0x55 between levels.
constexpr int RGBI_TOLERANCE = 8;
std::optional<int> near_rgbi_index(rgb colour);

// The lines of a CGA graphics screen, in every mode.
constexpr int SCREEN_HEIGHT = 200;

// A mode and its colours: four colours at 320 x 200 (mode 4, or mode 5 for
// palette 2) or two at 640 x 200 (mode 6). Palette 0 is green, red and
// brown; 1 cyan, magenta and white; 2 the mode-5 palette, cyan, red and
// white; `high` is the palette's intense form.
class cga_choice {
 public:
  // Palette 1, low, on black: mode 4 as most programs set it up.
  cga_choice() = default;
  // palette 0, 1 or 2 (2 is mode 5); background 0..15 is pixel value 0.
  static cga_choice four_colours(int palette, bool high, int background);
  // foreground 0..15 is pixel value 1, on black.
  static cga_choice two_colours(int foreground);
  // What the BIOS sets up when a picture does not say: palette 1 high on
  // black at 2 bits per pixel, white on black at 1.
  static cga_choice bios_default(int bits_per_pixel);

  int mode() const { return mode_; }
  int palette() const { return palette_; }
  bool high() const { return high_; }
  int background() const { return background_; }
  int foreground() const { return foreground_; }
  bool wide() const { return mode_ == 6; }
  int bits_per_pixel() const { return wide() ? 1 : 2; }
  int width() const { return wide() ? 640 : 320; }
  int colour_count() const { return wide() ? 2 : 4; }

  // The same palette on another background (four colours) or in another
  // foreground (two colours).
  cga_choice with_background(int background) const;
  cga_choice with_foreground(int foreground) const;

  // The RGBI colour of each pixel value: four in modes 4 and 5, two in
  // mode 6 (black and the foreground); the rest is 0.
  std::array<int, 4> colours() const;

  // The colour-select register's value: bits 0-3 the background (modes 4
  // and 5) or the foreground (mode 6), bit 4 the intense palette, bit 5
  // palette 1. Mode 5 shows cyan, red and white whatever bit 5 says; it is
  // set there, as the BIOS sets it.
  std::uint8_t colour_select() const;

  // "palette 1 high, background 0", or "foreground 15" in mode 6.
  std::string describe() const;

  // The colour map entries, as a PCX header's 48-byte map, rest zero.
  std::array<std::uint8_t, 48> colour_map() const;

  friend bool operator==(const cga_choice& x, const cga_choice& y) {
    return x.mode_ == y.mode_ && x.palette_ == y.palette_ && x.high_ == y.high_ &&
           x.background_ == y.background_ && x.foreground_ == y.foreground_;
  }
  friend bool operator!=(const cga_choice& x, const cga_choice& y) { return !(x == y); }

 private:
  int mode_ = 4;
  int palette_ = 1;
  bool high_ = false;
  int background_ = 0;   // modes 4 and 5
  int foreground_ = 15;  // mode 6
};

// What a PCX colour map of zeros stands for on this screen: the RGBI
// colours in their order, and the BIOS's palette of mode 4 (palette 1 high
// on black) at 2 bits per pixel.
empty_map_colours screen_defaults();

// The choice whose colours a header's 16-entry colour map (48 bytes of RGB
// triples) holds in its first entries: four at 2 bits per pixel, two at 1,
// where the first must be black. Empty when they are not CGA colours that
// one mode and palette show.
std::optional<cga_choice> choice_from_colour_map(const std::uint8_t* colour_map,
                                                 int bits_per_pixel);

#endif
