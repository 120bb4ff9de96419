#include "render.h"

#include <cstddef>

rgb_image render(const std::vector<std::uint8_t>& indices, int width, int height,
                 const cga_choice& choice, int scale, bool aspect) {
  const auto colours = choice.colours();
  const int mask = choice.wide() ? 1 : 3;
  rgb_image out;
  out.width = width * scale;
  out.height = aspect ? out.width * 3 / 4 : height * scale;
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
