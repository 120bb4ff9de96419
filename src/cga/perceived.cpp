#include "perceived.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

using namespace cga_colours;

namespace perceived {

namespace {

// exp(-d * d / 4.5) for d = 0..5: the Gaussian of sigma 1.5 as SSIM and the
// blur before it take it (3.5 sigma, rounded).
constexpr double WIDE_HALF[WIDE_RADIUS + 1] = {1.0,
                                               0.80073740291680806,
                                               0.41111229050718745,
                                               0.1353352832366127,
                                               0.028565500784550377,
                                               0.0038659201394728076};
constexpr double WIDE_SUM = WIDE_HALF[0] + 2 * (WIDE_HALF[1] + WIDE_HALF[2] + WIDE_HALF[3] +
                                                WIDE_HALF[4] + WIDE_HALF[5]);

std::vector<linear_rgb> shown_light(const std::vector<std::uint8_t>& indices, const screen& s) {
  std::vector<linear_rgb> out(indices.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = s.linear[indices[i]];
  return out;
}

}  // namespace

double wide_kernel(int d) { return WIDE_HALF[d < 0 ? -d : d] / WIDE_SUM; }

std::vector<double> wide_blurred(const std::vector<double>& v, int w, int h) {
  std::vector<double> rows(v.size()), out(v.size());
  const auto at = [w](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      for (int d = -WIDE_RADIUS; d <= WIDE_RADIUS; ++d)
        sum += wide_kernel(d) * v[at(std::clamp(x + d, 0, w - 1), y)];
      rows[at(x, y)] = sum;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      for (int d = -WIDE_RADIUS; d <= WIDE_RADIUS; ++d)
        sum += wide_kernel(d) * rows[at(x, std::clamp(y + d, 0, h - 1))];
      out[at(x, y)] = sum;
    }
  return out;
}

double luminance(const linear_rgb& c) {
  return 0.2126729 * c.r + 0.7151522 * c.g + 0.0721750 * c.b;
}

double lightness_of(double y) {
  return y > 216.0 / 24389 ? 116 * static_cast<double>(rough_cube_root(static_cast<float>(y))) - 16
                           : y * 24389 / 27;
}

std::vector<double> lightness(const std::vector<linear_rgb>& light, int w, int h) {
  std::vector<double> y(light.size());
  std::transform(light.begin(), light.end(), y.begin(), luminance);
  y = wide_blurred(y, w, h);
  std::transform(y.begin(), y.end(), y.begin(), lightness_of);
  return y;
}

double ssim_at(double mx, double my, double vx, double vy, double cxy) {
  // The constants for lightness 0 to 100.
  const double c1 = (0.01 * 100) * (0.01 * 100), c2 = (0.03 * 100) * (0.03 * 100);
  return (2 * mx * my + c1) * (2 * cxy + c2) / ((mx * mx + my * my + c1) * (vx + vy + c2));
}

std::vector<linear_rgb> blurred(const std::vector<linear_rgb>& v, int w, int h) {
  std::vector<linear_rgb> rows(v.size()), out(v.size());
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<linear_rgb>& from = pass == 0 ? v : rows;
    std::vector<linear_rgb>& to = pass == 0 ? rows : out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        linear_rgb sum;
        for (int d = -RADIUS; d <= RADIUS; ++d) {
          const int sx = pass == 0 ? std::clamp(x + d, 0, w - 1) : x;
          const int sy = pass == 1 ? std::clamp(y + d, 0, h - 1) : y;
          const linear_rgb& c = from[static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) +
                                     static_cast<std::size_t>(sx)];
          sum.r += kernel(d) * c.r, sum.g += kernel(d) * c.g, sum.b += kernel(d) * c.b;
        }
        to[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
           static_cast<std::size_t>(x)] = sum;
      }
  }
  return out;
}

float rough_cube_root(float x) {
  if (!(x > 0)) return 0;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  bits = bits / 3 + 709921077u;
  float y = 0;
  std::memcpy(&y, &bits, sizeof y);
  for (int step = 0; step < 2; ++step) {
    const float y3 = y * y * y;
    y *= (y3 + 2 * x) / (2 * y3 + x);
  }
  return y;
}

oklab rough_oklab(const linear_rgb& c) {
  const float l = rough_cube_root(0.4122214708f * c.r + 0.5363325363f * c.g + 0.0514459929f * c.b);
  const float m = rough_cube_root(0.2119034982f * c.r + 0.6806995451f * c.g + 0.1073969566f * c.b);
  const float s = rough_cube_root(0.0883024619f * c.r + 0.2817188376f * c.g + 0.6299787005f * c.b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

seen_source::seen_source(const rgb_image& image, const linear_rgb& background)
    : w_(image.width), h_(image.height), light_(image.pixels.size()) {
  for (std::size_t i = 0; i < light_.size(); ++i) {
    const linear_rgb c = to_linear(canonical(image.pixels[i]));
    const std::uint8_t a = image.alpha_at(i);
    light_[i] = a == 255 ? c : blend(c, background, a);
  }
  const std::vector<linear_rgb> seen = blurred(light_, w_, h_);
  lab_.resize(seen.size());
  std::transform(seen.begin(), seen.end(), lab_.begin(), rough_oklab);
}

double seen_source::error(const std::vector<std::uint8_t>& indices, const screen& s) const {
  if (lab_.empty()) return 0;
  const std::vector<linear_rgb> seen = blurred(shown_light(indices, s), w_, h_);
  double total = 0;
  for (std::size_t i = 0; i < seen.size(); ++i)
    total += std::sqrt(static_cast<double>(distance_squared(lab_[i], rough_oklab(seen[i]))));
  return total / static_cast<double>(seen.size());
}

double seen_source::ssim(const std::vector<std::uint8_t>& indices, const screen& s) const {
  const int pad = WIDE_RADIUS;
  if (w_ <= 2 * pad || h_ <= 2 * pad) return 1;
  const std::vector<double> x = lightness(light_, w_, h_);
  const std::vector<double> y = lightness(shown_light(indices, s), w_, h_);
  std::vector<double> xx(x.size()), yy(x.size()), xy(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) xx[i] = x[i] * x[i], yy[i] = y[i] * y[i], xy[i] = x[i] * y[i];
  const std::vector<double> mx = wide_blurred(x, w_, h_), my = wide_blurred(y, w_, h_);
  const std::vector<double> mxx = wide_blurred(xx, w_, h_), myy = wide_blurred(yy, w_, h_),
                            mxy = wide_blurred(xy, w_, h_);
  double total = 0;
  for (int row = pad; row < h_ - pad; ++row)
    for (int col = pad; col < w_ - pad; ++col) {
      const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(w_) +
                            static_cast<std::size_t>(col);
      total += ssim_at(mx[i], my[i], mxx[i] - mx[i] * mx[i], myy[i] - my[i] * my[i],
                       mxy[i] - mx[i] * my[i]);
    }
  return total / (static_cast<double>(w_ - 2 * pad) * static_cast<double>(h_ - 2 * pad));
}

}  // namespace perceived
