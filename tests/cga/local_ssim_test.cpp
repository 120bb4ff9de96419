// The SSIM kept point by point for the search of --dither best, held to the
// whole picture's SSIM as perceived.h measures it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "images.h"
#include "local_ssim.h"
#include "palette_search.h"
#include "perceived.h"

namespace {

using cga_colours::screen_of;

// A sweep of colours with a few dots of light on it.
rgb_image sweep() {
  return image_of(40, 30, [](int x, int y) {
    if ((x * 7 + y * 3) % 23 == 0) return rgb{250, 240, 200};
    return rgb{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 4),
               static_cast<std::uint8_t>(200 - x * 4)};
  });
}

std::vector<linear_rgb> light_of(const std::vector<std::uint8_t>& indices,
                                 const cga_colours::screen& s) {
  std::vector<linear_rgb> out;
  for (const std::uint8_t v : indices) out.push_back(s.linear[v]);
  return out;
}

std::vector<linear_rgb> source_of(const rgb_image& image) {
  std::vector<linear_rgb> out;
  for (const rgb& p : image.pixels) out.push_back(to_linear(cga_colours::canonical(p)));
  return out;
}

TEST(local_ssim, starts_at_the_ssim_of_the_whole_picture) {
  const rgb_image image = sweep();
  for (const cga_choice& c : {choice_of(4, 1, true, 0), choice_of(6, 1, false, 0, 15)}) {
    const auto s = screen_of(c);
    const quantized q = quantize(image, c, dither_kind::floyd_steinberg);
    const perceived::local_ssim kept(source_of(image), light_of(q.indices, s), image.width);
    EXPECT_DOUBLE_EQ(kept.mean(), perceived::seen_source(image, s.linear[0]).ssim(q.indices, s))
        << c.describe();
  }
}

// Pixels changed and pairs swapped, in the middle, at the edges and in the
// corners: the changes kept add up to the SSIM of the picture so changed,
// and a trial changes nothing. The picture starts as ordered dithering
// made it, which the error diffusion's tuning leaves as it is.
TEST(local_ssim, follows_the_ssim_of_the_whole_picture_through_changes) {
  const rgb_image image = sweep();
  const cga_choice c = choice_of(4, 1, true, 0);
  const auto s = screen_of(c);
  std::vector<std::uint8_t> indices = quantize(image, c, dither_kind::ordered).indices;
  perceived::local_ssim kept(source_of(image), light_of(indices, s), image.width);
  const perceived::seen_source seen(image, s.linear[0]);
  const double start = kept.mean();
  const struct {
    int x, y, qx, qy, to;
  } changes[] = {{20, 15, 20, 15, 3}, {0, 0, 0, 0, 3},     {39, 29, 38, 28, 0},
                 {5, 14, 6, 14, 1},   {21, 15, 21, 16, 2}, {39, 0, 39, 0, 0},
                 {2, 29, 3, 28, 3},   {20, 15, 19, 14, 0}};
  const double points = (40 - 10) * (30 - 10);
  double sum = 0;
  for (const auto& k : changes) {
    const std::size_t p = static_cast<std::size_t>(k.y * 40 + k.x),
                      q = static_cast<std::size_t>(k.qy * 40 + k.qx);
    const int from = indices[p], to = p == q ? k.to : indices[q];
    const linear_rgb a = s.linear[static_cast<std::size_t>(from)],
                     b = s.linear[static_cast<std::size_t>(to)];
    const linear_rgb d{b.r - a.r, b.g - a.g, b.b - a.b};
    const double before = kept.mean();
    kept.change(k.x, k.y, k.qx, k.qy, d, false);
    EXPECT_EQ(kept.mean(), before) << k.x << ", " << k.y;
    sum += kept.change(k.x, k.y, k.qx, k.qy, d, true);
    indices[p] = static_cast<std::uint8_t>(to);
    if (p != q) indices[q] = static_cast<std::uint8_t>(from);
    EXPECT_NEAR(kept.mean(), seen.ssim(indices, s), 1e-9) << k.x << ", " << k.y;
  }
  EXPECT_NEAR(start + sum / points, kept.mean(), 1e-9);
  EXPECT_NE(kept.mean(), start);
}

TEST(local_ssim, a_picture_too_small_for_a_window_has_the_ssim_of_one) {
  const rgb_image image = image_of(10, 30, [](int x, int) { return rgb{static_cast<std::uint8_t>(x * 20), 0, 0}; });
  const cga_choice c = choice_of(4, 1, true, 0);
  const auto s = screen_of(c);
  const quantized q = quantize(image, c, dither_kind::floyd_steinberg);
  perceived::local_ssim kept(source_of(image), light_of(q.indices, s), image.width);
  EXPECT_EQ(kept.change(4, 4, 4, 4, linear_rgb{1, 1, 1}, true), 0);
  EXPECT_EQ(kept.mean(), 1);
}

}  // namespace
