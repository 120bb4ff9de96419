#include "fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <stb_image_resize.h>

#include "screen.h"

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

namespace {

// The RGBA pixels scaled to fitted(), centred on a transparent screen.
image_result resized(const std::uint8_t* in, int width, int height, int screen_width,
                     int screen_height) {
  const fitted_size s = fitted(width, height, screen_width, screen_height);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(s.width) *
                                static_cast<std::size_t>(s.height) * 4);
  // The sRGB variant filters in linear light, and weights colour by opacity.
  image_result r;
  // It fails only when its working memory cannot be had.
  if (stbir_resize_uint8_srgb(in, width, height, 0, out.data(), s.width, s.height, 0, 4, 3, 0) ==
      0) {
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

}  // namespace

image_result fit_to_screen(const rgb_image& image, int screen_width, int screen_height) {
  const std::size_t in_count = image.pixels.size();
  std::vector<std::uint8_t> in(in_count * 4);
  for (std::size_t i = 0; i != in_count; ++i) {
    in[4 * i] = image.pixels[i].r;
    in[4 * i + 1] = image.pixels[i].g;
    in[4 * i + 2] = image.pixels[i].b;
    in[4 * i + 3] = image.alpha_at(i);
  }
  return resized(in.data(), image.width, image.height, screen_width, screen_height);
}

image_result fit_to_screen(rgb_image&& image, int screen_width, int screen_height) {
  static_assert(sizeof(rgb) == 3, "RGB pixels are 3 bytes");
  // The vector grows by a third, within the room read_png leaves, and the
  // pixels spread to 4 bytes from the last: no pixel is overwritten before it
  // is read.
  const std::size_t count = image.pixels.size();
  image.pixels.resize((count * 4 + 2) / 3);
  auto* bytes = reinterpret_cast<std::uint8_t*>(image.pixels.data());
  for (std::size_t i = count; i-- > 0;) {
    const std::uint8_t r = bytes[3 * i], g = bytes[3 * i + 1], b = bytes[3 * i + 2];
    bytes[4 * i] = r;
    bytes[4 * i + 1] = g;
    bytes[4 * i + 2] = b;
    bytes[4 * i + 3] = image.alpha_at(i);
  }
  std::vector<std::uint8_t>().swap(image.alpha);
  image_result r = resized(bytes, image.width, image.height, screen_width, screen_height);
  std::vector<rgb>().swap(image.pixels);
  return r;
}

int whole_factor(int width, int height, int screen_width, int screen_height) {
  if (width % screen_width != 0 || height % screen_height != 0) return 0;
  const int factor = width / screen_width;
  return factor >= 1 && height / screen_height == factor ? factor : 0;
}

rgb_image reduce_by(const rgb_image& image, int factor) {
  rgb_image out;
  out.width = image.width / factor;
  out.height = image.height / factor;
  const bool clear = !image.alpha.empty();
  std::vector<std::uint32_t> keys;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      keys.clear();
      for (int dy = 0; dy < factor; ++dy)
        for (int dx = 0; dx < factor; ++dx) {
          const std::size_t i = static_cast<std::size_t>(y * factor + dy) *
                                    static_cast<std::size_t>(image.width) +
                                static_cast<std::size_t>(x * factor + dx);
          keys.push_back(cga_colours::key_of(image.pixels[i], image.alpha_at(i)));
        }
      std::uint32_t best = keys[0];
      std::size_t best_count = 0;
      for (const std::uint32_t k : keys) {
        const auto n = static_cast<std::size_t>(std::count(keys.begin(), keys.end(), k));
        if (n > best_count) {
          best = k;
          best_count = n;
        }
      }
      out.pixels.push_back({static_cast<std::uint8_t>(best >> 24),
                            static_cast<std::uint8_t>(best >> 16),
                            static_cast<std::uint8_t>(best >> 8)});
      if (clear) out.alpha.push_back(static_cast<std::uint8_t>(best));
    }
  }
  return out;
}

rgb_image snap_to_colours(const rgb_image& fitted, const rgb_image& source) {
  // The source's colours from its runs of one colour and opacity: far fewer
  // than its pixels in flat art, and the same colours.
  rgb_image runs;
  const bool clear = !source.alpha.empty();
  for (std::size_t i = 0; i < source.pixels.size(); ++i) {
    if (i > 0 && source.pixels[i] == source.pixels[i - 1] &&
        source.alpha_at(i) == source.alpha_at(i - 1))
      continue;
    runs.pixels.push_back(source.pixels[i]);
    if (clear) runs.alpha.push_back(source.alpha[i]);
  }
  const std::vector<cga_colours::entry> colours = cga_colours::distinct_colours(runs);
  rgb_image out = fitted;
  for (std::size_t i = 0; i != out.pixels.size(); ++i) {
    const std::uint8_t a = out.alpha_at(i);
    if (a == 0 || colours.empty()) continue;
    const oklab lab = to_oklab(out.pixels[i]);
    float best_distance = INFINITY;
    const cga_colours::entry* best = &colours[0];
    for (const cga_colours::entry& e : colours) {
      const float d = distance(lab, e.lab) + std::fabs(static_cast<float>(e.alpha) - a) / 255.0f;
      if (d < best_distance) {
        best_distance = d;
        best = &e;
      }
    }
    out.pixels[i] = best->colour;
    if (!out.alpha.empty()) out.alpha[i] = best->alpha;
  }
  return out;
}
