/*
 * Works backwards from each output pixel to the one picture pixel it falls in, so stretching
 * repeats or drops whole lines and never blends colours.
 */
#include "render.h"

#include <algorithm>

#include <cstddef>

shown_size shown_size_of(int width, int height, int scale, bool aspect) {
  shown_size s;
  s.width = static_cast<long long>(width) * scale;
  // Width 320 at scale 2 gives 480 whatever the height; a width of 1 would round down to 0 without
  // the floor.
  s.height = aspect ? std::max(1LL, s.width * 3 / 4) : static_cast<long long>(height) * scale;
  return s;
}

rgb_image render(const std::vector<std::uint8_t>& indices, int width, int height,
                 const cga_choice& choice, int scale, bool aspect) {
  const auto colours = choice.colours();
  // Keeps the lookup within the two or four colours, ignoring higher bits.
  const int mask = choice.wide() ? 1 : 3;
  rgb_image out;
  const shown_size size = shown_size_of(width, height, scale, aspect);
  out.width = static_cast<int>(size.width);
  out.height = static_cast<int>(size.height);
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    const int from_y = static_cast<int>(static_cast<long long>(y) * height / out.height);
    for (int x = 0; x < out.width; ++x) {
      const std::uint8_t value =
          indices[static_cast<std::size_t>(from_y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x / scale)];
      out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) +
                 static_cast<std::size_t>(x)] =
          RGBI_COLOURS[static_cast<std::size_t>(colours[static_cast<std::size_t>(value & mask)])];
    }
  }
  return out;
}
