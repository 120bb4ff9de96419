// The search-based halftone of --dither best and the pixels each way of
// dithering gives, held to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "colour_space.h"
#include "halftone_search.h"
#include "images.h"
#include "palette_search.h"
#include "perceived.h"
#include "screen.h"

namespace {

// A picture of every hue at every lightness: hue across, light down.
rgb_image hues(int width, int height) {
  return image_of(width, height, [=](int x, int y) {
    const double h = 6.0 * x / width, light = (y + 0.5) / height;
    const double f = h - std::floor(h);
    const double up[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f},
                             {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
    const double* c = up[static_cast<int>(h) % 6];
    const auto v = [&](double k) {
      const double l = light < 0.5 ? k * light * 2 : k + (1 - k) * (light * 2 - 1);
      return static_cast<std::uint8_t>(std::lround(l * 255));
    };
    return rgb{v(c[0]), v(c[1]), v(c[2])};
  });
}

// Black to a third of full light, left to right, hue top to bottom: the
// dark that error diffusion is slow to start in.
rgb_image dark_ramp(int width, int height) {
  return image_of(width, height, [=](int x, int y) {
    const double t = 2 * 3.14159265358979 * y / height, l = 0.33 * x / (width - 1);
    const auto v = [&](double phase) {
      return static_cast<std::uint8_t>(
          linear_to_srgb(static_cast<float>(l * (0.5 + 0.5 * std::cos(t + phase)))));
    };
    return rgb{v(0), v(-2.1), v(2.1)};
  });
}

// What a viewer sees from a little way off, as bench/quality.py measures
// it: source and result blurred by a Gaussian of sigma 1 (radius 3, edges
// repeated) in linear light, the mean Oklab distance between them.
double blurred_error(const rgb_image& image, const cga_choice& c, const quantized& q) {
  const auto colours = c.colours();
  const int w = image.width, h = image.height;
  double k[7], sum = 0;
  for (int d = -3; d <= 3; ++d) sum += k[d + 3] = std::exp(-d * d / 2.0);
  const auto blur = [&](const std::function<linear_rgb(int, int)>& at, int x, int y) {
    linear_rgb out;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        const linear_rgb v = at(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1));
        const auto g = static_cast<float>(k[dx + 3] * k[dy + 3] / (sum * sum));
        out.r += g * v.r, out.g += g * v.g, out.b += g * v.b;
      }
    return out;
  };
  const auto source = [&](int x, int y) {
    return to_linear(image.pixels[static_cast<std::size_t>(y * w + x)]);
  };
  const auto result = [&](int x, int y) {
    return to_linear(RGBI_COLOURS[static_cast<std::size_t>(
        colours[q.indices[static_cast<std::size_t>(y * w + x)]])]);
  };
  double total = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      total += distance(to_oklab(blur(source, x, y)), to_oklab(blur(result, x, y)));
  return total / (w * h);
}

TEST(halftone_search, art_in_the_palette_colours_stays_pixel_for_pixel) {
  for (const cga_choice& c : {choice_of(4, 1, true, 0), choice_of(5, 2, false, 6),
                              choice_of(6, 1, false, 0, 14)}) {
    const quantized q = quantize(pattern_art(c), c, dither_kind::best);
    EXPECT_EQ(q.indices, pattern_values(c)) << c.describe();
    EXPECT_EQ(q.mean_error, 0);
  }
}

TEST(halftone_search, gives_only_pixel_values_of_the_palette_and_transparent_pixels_stay_background) {
  rgb_image image = hues(320, 200);
  image.alpha.assign(image.pixels.size(), 255);
  for (std::size_t i = 0; i < 320 * 20; ++i) image.alpha[i] = 0;
  for (const cga_choice& c : {choice_of(4, 1, true, 0), choice_of(6, 1, false, 0, 15)}) {
    const quantized q = quantize(image, c, dither_kind::best);
    ASSERT_EQ(q.indices.size(), image.pixels.size());
    EXPECT_LT(*std::max_element(q.indices.begin(), q.indices.end()), c.colour_count());
    EXPECT_TRUE(std::all_of(q.indices.begin(), q.indices.begin() + 320 * 20,
                            [](std::uint8_t v) { return v == 0; }));
    EXPECT_GT(q.mean_error, 0);
  }
}

// The point of the search: less error than the diffusion it starts from,
// by the measure of bench/quality.py, in the dark, in colours and in grey.
TEST(halftone_search, the_blurred_error_falls_below_floyd_steinbergs) {
  const struct {
    const char* what;
    rgb_image image;
    cga_choice choice;
  } cases[] = {
      {"every hue, palette 1 high", hues(320, 200), choice_of(4, 1, true, 0)},
      {"a dark ramp, palette 0 low", dark_ramp(320, 200), choice_of(4, 0, false, 0)},
      {"a grey ramp, white on black", image_of(640, 200, [](int x, int) {
         const auto v = static_cast<std::uint8_t>(x * 255 / 639);
         return rgb{v, v, v};
       }), choice_of(6, 1, false, 0, 15)},
  };
  for (const auto& c : cases) {
    const double fs = blurred_error(c.image, c.choice,
                                    quantize(c.image, c.choice, dither_kind::floyd_steinberg));
    const double best = blurred_error(c.image, c.choice,
                                      quantize(c.image, c.choice, dither_kind::best));
    EXPECT_LT(best, 0.97 * fs) << c.what << ": " << best << " against " << fs;
  }
}

// Faint glow and a few stars on black, which the blurred error alone fills
// with sparse dots.
rgb_image starfield(int width, int height) {
  return image_of(width, height, [](int x, int y) {
    if ((x * 13 + y * 7) % 97 == 0) return rgb{255, 250, 230};
    const double glow = 0.5 + 0.5 * std::sin(x * 0.05) * std::cos(y * 0.07);
    const auto v = static_cast<std::uint8_t>(glow * 28);
    return rgb{v, v, static_cast<std::uint8_t>(v + 6)};
  });
}

// The other measure of bench/quality.py: the search must not lose the
// structure of the lightness that diffusion gives, the dark glow least.
TEST(halftone_search, the_ssim_of_the_lightness_rises_above_floyd_steinbergs) {
  const struct {
    const char* what;
    rgb_image image;
    cga_choice choice;
  } cases[] = {
      {"stars on a faint glow, white on black", starfield(640, 200), choice_of(6, 1, false, 0, 15)},
      {"stars on a faint glow, palette 1 high", starfield(320, 200), choice_of(4, 1, true, 0)},
      {"a dark ramp, palette 0 low", dark_ramp(320, 200), choice_of(4, 0, false, 0)},
      {"every hue, palette 1 high", hues(320, 200), choice_of(4, 1, true, 0)},
  };
  for (const auto& c : cases) {
    const auto s = cga_colours::screen_of(c.choice);
    const perceived::seen_source seen(c.image, s.linear[0]);
    const double fs = seen.ssim(quantize(c.image, c.choice, dither_kind::floyd_steinberg).indices, s);
    const double best = seen.ssim(quantize(c.image, c.choice, dither_kind::best).indices, s);
    EXPECT_GT(best, fs) << c.what << ": " << best << " against " << fs;
  }
}

// In the dark of black and white the SSIM asks for denser, more even dots
// than the light: a search from diffusion's sparse dots alone reached
// 0.662 here (diffusion 0.538), and tools that diffuse in sRGB, too light
// by far, 0.675 on the bench's ramp (0.694 now). The denser dots must not
// cost much error either: 0.1244 before, 0.1241 now, against diffusion's
// 0.1386 and twice that from sRGB; the bound leaves room for a change of
// the diffusion the search starts from.
TEST(halftone_search, keeps_the_dark_of_black_and_white_in_denser_dots) {
  const rgb_image image = dark_ramp(640, 200);
  const cga_choice c = choice_of(6, 1, false, 0, 15);
  const auto s = cga_colours::screen_of(c);
  const quantized q = quantize(image, c, dither_kind::best);
  const perceived::seen_source seen(image, s.linear[0]);
  EXPECT_GT(seen.ssim(q.indices, s), 0.68);
  EXPECT_LT(blurred_error(image, c, q), 0.13);
}

// The search works on several tiles at once; how many threads take them
// does not show in the pixels.
TEST(halftone_search, gives_the_same_pixels_on_one_thread_as_on_many) {
  for (const cga_choice& c : {choice_of(4, 1, true, 0), choice_of(6, 1, false, 0, 15)}) {
    const rgb_image image = hues(200, 140);
    const auto s = cga_colours::screen_of(c);
    const std::vector<std::uint8_t> start =
        quantize(image, c, dither_kind::floyd_steinberg).indices;
    std::vector<std::uint8_t> one = start;
    search_halftone(image, s, one, 1);
    EXPECT_NE(one, start) << c.describe();
    for (const unsigned threads : {2u, 3u, 4u, 0u}) {
      std::vector<std::uint8_t> many = start;
      search_halftone(image, s, many, threads);
      EXPECT_EQ(many, one) << c.describe() << ", " << threads << " threads";
    }
  }
}

// Every way of dithering gives the same pixels on every system and run; a
// change to any of them shows here. Each case holds the FNV-1a hash of a
// small picture's pixel values and the first sixteen of its middle row.
TEST(dithering, each_way_gives_the_same_pixels_to_the_bit) {
  const rgb_image image = hues(48, 24);
  const cga_choice c = choice_of(4, 1, true, 0);
  const struct {
    dither_kind kind;
    std::uint64_t hash;
    std::vector<std::uint8_t> first;
  } cases[] = {
      {dither_kind::none, 12888447519171754992u, {2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1}},
      {dither_kind::ordered, 15782747336921231577u,
       {2, 0, 3, 0, 3, 0, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1}},
      {dither_kind::floyd_steinberg, 10106926540336560457u,
       {0, 3, 0, 0, 2, 3, 0, 3, 3, 3, 1, 1, 0, 3, 1, 1}},
      {dither_kind::atkinson, 6414327861507825848u,
       {0, 2, 2, 0, 2, 1, 1, 3, 3, 3, 3, 1, 1, 1, 1, 1}},
      {dither_kind::best, 17051468163388802013u,
       {0, 2, 3, 2, 0, 3, 0, 3, 3, 3, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& k : cases) {
    const quantized q = quantize(image, c, k.kind);
    EXPECT_EQ(fnv(q.indices), k.hash) << static_cast<int>(k.kind);
    const auto middle = q.indices.begin() + 12 * 48;  // the first 16 of the middle row
    EXPECT_EQ(std::vector<std::uint8_t>(middle, middle + 16), k.first) << static_cast<int>(k.kind);
  }
}

// Pictures on which the search still finds changes in its last passes, one
// of them after a pass that changed a single pixel: the number of passes and
// when the search stops show in their pixels.
TEST(halftone_search, runs_its_passes_until_one_changes_nothing_or_the_last) {
  const struct {
    const char* what;
    rgb_image image;
    cga_choice choice;
    std::uint64_t hash;
  } cases[] = {
      {"every hue, palette 0 on blue", hues(48, 24), choice_of(4, 0, false, 1),
       9193890725656456464u},
      {"a sweep, palette 2", image_of(40, 22, [](int x, int y) {
         return rgb{static_cast<std::uint8_t>(x * 255 / 39), static_cast<std::uint8_t>(y * 255 / 21),
                    static_cast<std::uint8_t>(255 - x * 255 / 39)};
       }), choice_of(5, 2, false, 0), 1909947048047734080u},
      // Three tiles each way: each of a pass's four phases takes its own,
      // and a tile taken twice in a pass would show.
      {"every hue, 100 x 100, palette 1 high", hues(100, 100), choice_of(4, 1, true, 0),
       11977128207320311669u},
  };
  for (const auto& c : cases) {
    const quantized q = quantize(c.image, c.choice, dither_kind::best);
    EXPECT_EQ(fnv(q.indices), c.hash) << c.what;
  }
}

}  // namespace
