// Pictures built in code for cgapcx's tests: flat colours, patterns of RGBI
// colours and their expected pixel values.
#ifndef CGAPCX_TEST_IMAGES_H
#define CGAPCX_TEST_IMAGES_H

#include <cstdint>
#include <functional>
#include <vector>

#include "image.h"
#include "cga_choice.h"
#include "pcx_writer.h"

inline rgb_image image_of(int width, int height, const std::function<rgb(int x, int y)>& colour) {
  rgb_image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixels.push_back(colour(x, y));
  return image;
}

inline rgb_image flat(int width, int height, rgb colour) {
  return image_of(width, height, [colour](int, int) { return colour; });
}

// The FNV-1a hash of pixel values: a picture's result held to the bit in
// one number.
inline std::uint64_t fnv(const std::vector<std::uint8_t>& values) {
  std::uint64_t hash = 14695981039346656037u;
  for (const std::uint8_t v : values) hash = (hash ^ v) * 1099511628211u;
  return hash;
}

// A scrambled 32-bit value, for patchworks of colours no formula lines up.
inline std::uint32_t scrambled(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  return x ^ (x >> 16);
}

// A generator of its own, so that the pictures below are the same on every
// system and with every standard library.
struct picture_noise {
  std::uint32_t state;
  std::uint8_t next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(state >> 24);
  }
};

// Pixels of random colours, so that nearly every one differs; with_alpha, a
// quarter of them wholly and a quarter half transparent.
inline rgb_image noise_picture(std::uint32_t seed, int width, int height, bool with_alpha) {
  picture_noise noise{seed};
  rgb_image image = image_of(width, height, [&](int, int) {
    const std::uint8_t r = noise.next(), g = noise.next();
    return rgb{r, g, noise.next()};
  });
  if (with_alpha)
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
      const int quarter = noise.next() % 4;
      image.alpha.push_back(quarter == 0 ? 0 : quarter == 1 ? 128 : 255);
    }
  return image;
}

// Exactly `count` different colours, 64 pixels a row, the rest of the last
// row in the first colour.
inline rgb_image distinct_colours_picture(std::uint32_t count) {
  const int rows = static_cast<int>((count + 63) / 64);
  return image_of(64, rows, [&](int x, int y) {
    const auto i = static_cast<std::uint32_t>(y * 64 + x);
    // An odd multiplier takes distinct numbers to distinct colours.
    const std::uint32_t c = (i < count ? i : 0) * 2654435761u & 0xFFFFFFu;
    return rgb{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
               static_cast<std::uint8_t>(c)};
  });
}

// A pattern that uses every pixel value of a screen of `count` colours in
// stripes, blocks and single pixels, so that a wrong mapping or a shifted
// pixel shows.
inline std::uint8_t pattern_value(int x, int y, int count) {
  return static_cast<std::uint8_t>(((x / 7) + (y / 3) + (x * y % 5 == 0 ? 1 : 0)) % count);
}

// The pattern drawn in the screen colours of a choice.
inline rgb_image pattern_art(const cga_choice& choice) {
  const int width = choice.mode() == 6 ? 640 : 320, count = choice.mode() == 6 ? 2 : 4;
  const auto colours = choice.colours();
  return image_of(width, 200, [&](int x, int y) {
    return RGBI_COLOURS[static_cast<std::size_t>(
        colours[static_cast<std::size_t>(pattern_value(x, y, count))])];
  });
}

inline std::vector<std::uint8_t> pattern_values(const cga_choice& choice) {
  const int width = choice.mode() == 6 ? 640 : 320, count = choice.mode() == 6 ? 2 : 4;
  std::vector<std::uint8_t> values;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < width; ++x) values.push_back(pattern_value(x, y, count));
  return values;
}

// Mode 6 takes the foreground; modes 4 and 5 the palette (2 in mode 5), its
// high form and the background.
inline cga_choice choice_of(int mode, int palette, bool high, int background, int foreground = 15) {
  if (mode == 6) return cga_choice::two_colours(foreground);
  return cga_choice::four_colours(mode == 5 ? 2 : palette, high, background);
}

// The CGA picture of a choice's pixel values, as cgapcx make writes it.
inline std::vector<std::uint8_t> cga_pcx(const std::vector<std::uint8_t>& values,
                                         const cga_choice& c) {
  return write_cga_pcx(values, c.bits_per_pixel(), c.colour_map());
}

#endif
