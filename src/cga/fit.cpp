#include "fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <stb_image_resize.h>

namespace {

constexpr double DISPLAY_ASPECT = 4.0 / 3.0;

}  // namespace

fitted_size fitted(int width, int height, int screen_width, int screen_height) {
  const double aspect = static_cast<double>(width) / height;
  fitted_size s{screen_width, screen_height};
  if (aspect >= DISPLAY_ASPECT)
    s.height = static_cast<int>(std::lround(screen_height * DISPLAY_ASPECT / aspect));
  else
    s.width = static_cast<int>(std::lround(screen_width * aspect / DISPLAY_ASPECT));
  s.width = std::clamp(s.width, 1, screen_width);
  s.height = std::clamp(s.height, 1, screen_height);
  return s;
}

image_result fit_to_screen(const rgb_image& image, int screen_width, int screen_height) {
  const fitted_size s = fitted(image.width, image.height, screen_width, screen_height);
  const std::size_t in_count = image.pixels.size();
  std::vector<std::uint8_t> in(in_count * 4);
  for (std::size_t i = 0; i < in_count; ++i) {
    in[4 * i] = image.pixels[i].r;
    in[4 * i + 1] = image.pixels[i].g;
    in[4 * i + 2] = image.pixels[i].b;
    in[4 * i + 3] = image.alpha_at(i);
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(s.width) *
                                static_cast<std::size_t>(s.height) * 4);
  // The sRGB variant filters in linear light, and weights colour by opacity.
  image_result r;
  // It fails only when its working memory cannot be had.
  if (stbir_resize_uint8_srgb(in.data(), image.width, image.height, 0, out.data(), s.width,
                              s.height, 0, 4, 3, 0) == 0) {
    r.error = "Cannot allocate memory";
    return r;
  }
  rgb_image& screen = r.image;
  screen.width = screen_width;
  screen.height = screen_height;
  const std::size_t count =
      static_cast<std::size_t>(screen_width) * static_cast<std::size_t>(screen_height);
  screen.pixels.assign(count, rgb{});
  screen.alpha.assign(count, 0);
  const int left = (screen_width - s.width) / 2, top = (screen_height - s.height) / 2;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const std::size_t from = (static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) +
                                static_cast<std::size_t>(x)) *
                               4;
      const std::size_t to =
          static_cast<std::size_t>(y + top) * static_cast<std::size_t>(screen_width) +
          static_cast<std::size_t>(x + left);
      screen.pixels[to] = {out[from], out[from + 1], out[from + 2]};
      screen.alpha[to] = out[from + 3];
    }
  }
  return r;
}
