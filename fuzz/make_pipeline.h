// What cgapcx make does with a picture once it is read, for the fuzzers:
// fit it into a screen, choose a palette, map or dither it, write it and
// read it back. Aborts when the picture read back is not the one written.
#ifndef CGAPCX_FUZZ_MAKE_PIPELINE_H
#define CGAPCX_FUZZ_MAKE_PIPELINE_H

#include <cstdint>
#include <cstdlib>

#include "fit.h"
#include "pcx_reader.h"
#include "pcx_header.h"
#include "pcx_writer.h"
#include "palette_search.h"

inline void check_image(const rgb_image& image) {
  const auto n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != n ||
      (!image.alpha.empty() && image.alpha.size() != n))
    std::abort();
}

// `how` picks the mode, the request, the dithering and the read-back. The picture, or the
// picture fitted into a small screen, is mapped and set into the top left
// of a screen to be written and read back. Only small pictures are mapped,
// which keeps the fuzzers fast: mapping is the same for every size.
constexpr std::size_t MOST_MAPPED = 4096;

inline void run_make_pipeline(const rgb_image& image, std::uint8_t how) {
  check_image(image);
  const bool wide = how & 1;
  const int width = wide ? 640 : 320;
  rgb_image picture;
  if (how & 0x80) {
    if (image.pixels.size() > MOST_MAPPED) return;
    image_result fitted = fit_to_screen(image, wide ? 64 : 32, 20);
    if (!fitted.error.empty()) return;  // only when memory runs out
    picture = std::move(fitted.image);
  } else if (image.pixels.size() <= MOST_MAPPED && image.width <= width &&
             image.height <= SCREEN_HEIGHT) {
    picture = image;
  } else {
    return;
  }
  check_image(picture);
  choice_request request;
  request.wide = wide;
  if (how & 2) {
    request.palette = how >> 6 & 1 ? 2 : 0;
    request.high = how & 4;
  }
  const auto dither = static_cast<dither_kind>(how >> 3 & 3);
  const palette_fit fit = choose_palette(picture, candidate_choices(request), dither);
  const quantized q = quantize(picture, fit.choice, dither);
  if (q.indices.size() != picture.pixels.size()) std::abort();
  const std::uint8_t most = wide ? 1 : 3;
  std::vector<std::uint8_t> screen(static_cast<std::size_t>(width) * SCREEN_HEIGHT, 0);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t v = q.indices[static_cast<std::size_t>(y * picture.width + x)];
      if (v > most) std::abort();
      screen[static_cast<std::size_t>(y * width + x)] = v;
    }
  // Writing and reading back a whole screen costs more than the rest; it is
  // done for one input in two.
  if (!(how & 0x20)) return;
  const std::vector<std::uint8_t> file =
      write_cga_pcx(screen, fit.choice.bits_per_pixel(), fit.choice.colour_map());
  std::uint8_t raw[PCX_HEADER_SIZE];
  std::copy(file.begin(), file.begin() + PCX_HEADER_SIZE, raw);
  if (!header_accepted(read_pcx_header(raw))) std::abort();
  const pcx_picture back = read_pcx(file.data(), file.size(), screen_defaults());
  if (!back.error.empty() || back.indices != screen) std::abort();
}

#endif
