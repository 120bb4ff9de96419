// The CGA's colours and what its graphics modes can show: the 16 RGBI
// colours, the palettes of modes 4 and 5, and the value of the colour-select
// register (port 0x3D9) that picks them. Pure data and small lookups.
#ifndef CGAPCX_PALETTE_H
#define CGAPCX_PALETTE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(rgb x, rgb y) { return x.r == y.r && x.g == y.g && x.b == y.b; }
  friend bool operator!=(rgb x, rgb y) { return !(x == y); }
};

// As a CGA monitor shows them; colour 6 is brown, not dark yellow.
constexpr std::array<rgb, 16> RGBI_COLOURS = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The RGBI colour a colour stands for: one of the 16 exactly, or dark yellow
// (AAAA00), which many palettes use for colour 6. Nothing else matches.
std::optional<int> rgbi_index(rgb colour);

// What the screen needs to show a picture: the mode (4 and 5 at 320 x 200
// in four colours, 6 at 640 x 200 in two) and the colours. Palette 0 is
// green, red and brown; 1 cyan, magenta and white; 2 the mode-5 palette,
// cyan, red and white. `high` is the palette's intense form.
struct cga_choice {
  int mode = 4;
  int palette = 1;
  bool high = false;
  int background = 0;  // modes 4 and 5: pixel value 0, any RGBI colour
  int foreground = 15; // mode 6: pixel value 1 on black
};

// The RGBI colour of each pixel value: four in modes 4 and 5, two in mode 6
// (black and the foreground); the rest is 0.
std::array<int, 4> screen_colours(const cga_choice& choice);

// The colour-select register's value: bits 0-3 the background (modes 4 and
// 5) or the foreground (mode 6), bit 4 the intense palette, bit 5 palette 1.
// Mode 5 shows cyan, red and white whatever bit 5 says; it is set there, as
// the BIOS sets it.
std::uint8_t colour_select(const cga_choice& choice);

// "palette 1 high, background 0", or "foreground 15" in mode 6.
std::string describe(const cga_choice& choice);

// The choice whose colours a header's 16-entry colour map (48 bytes of RGB
// triples) holds in its first entries: four at 2 bits per pixel, two at 1,
// where the first must be black. Empty when they are not CGA colours that
// one mode and palette show.
std::optional<cga_choice> choice_from_colour_map(const std::uint8_t* colour_map,
                                                 int bits_per_pixel);

// The colour map entries for a choice, as a 48-byte map, rest zero.
std::array<std::uint8_t, 48> colour_map_for(const cga_choice& choice);

#endif
