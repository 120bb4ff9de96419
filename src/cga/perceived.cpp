#include "perceived.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "simd.h"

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

namespace {

#if defined(CGA_SSE2)
// rough_cube_root lane by lane: the same guess (the bits divided by 3, as
// the high part of their product with 0xAAAAAAAB shifted one more, which is
// exact for every 32-bit number) and the same two steps.
__m128 rough_cube_roots(__m128 x) {
  const __m128 above = _mm_cmpgt_ps(x, _mm_setzero_ps());
  const __m128 v = _mm_or_ps(_mm_and_ps(above, x), _mm_andnot_ps(above, _mm_set1_ps(1.0f)));
  const __m128i bits = _mm_castps_si128(v);
  const __m128i third = _mm_set1_epi32(static_cast<int>(0xAAAAAAABu));
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(bits, third), 33);
  const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(bits, 32), third), 33);
  const __m128i guess = _mm_add_epi32(_mm_or_si128(even, _mm_slli_epi64(odd, 32)),
                                      _mm_set1_epi32(709921077));
  __m128 y = _mm_castsi128_ps(guess);
  const __m128 two = _mm_set1_ps(2.0f);
  for (int step = 0; step < 2; ++step) {
    const __m128 y3 = _mm_mul_ps(_mm_mul_ps(y, y), y);
    y = _mm_mul_ps(y, _mm_div_ps(_mm_add_ps(y3, _mm_mul_ps(two, v)), _mm_add_ps(_mm_mul_ps(two, y3), v)));
  }
  return _mm_and_ps(above, y);
}
#endif

}  // namespace

oklab one_rough_oklab(const linear_rgb& c) {
#if defined(CGA_SSE2)
  // The cone responses side by side, each summed in cone_response's order.
  const auto column = [](int k) {
    return _mm_setr_ps(OKLAB_LMS[0][k], OKLAB_LMS[1][k], OKLAB_LMS[2][k], 0);
  };
  const __m128 lms = _mm_add_ps(_mm_add_ps(_mm_mul_ps(column(0), _mm_set1_ps(c.r)),
                                           _mm_mul_ps(column(1), _mm_set1_ps(c.g))),
                                _mm_mul_ps(column(2), _mm_set1_ps(c.b)));
  float r[4];
  _mm_storeu_ps(r, rough_cube_roots(lms));
  return oklab_of_roots(r[0], r[1], r[2]);
#else
  return rough_oklab(c);
#endif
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

namespace {

// The blur of a w x h picture whose rows fill(y, row) writes, three floats
// a pixel, each blurred row handed to take(y, row) in turn: the picture
// and its blur need not be held whole. Both passes run over plain floats,
// so that the compiler takes several at a time; each sum is still taken
// tap by tap from d = -RADIUS, the same figures as pixel by pixel.
template <class Fill, class Take>
void blur_rows(int w, int h, Fill fill, Take take) {
  const std::size_t row = 3 * static_cast<std::size_t>(w);
  const auto pad = static_cast<std::size_t>(3 * RADIUS);
  // A row with its edge pixels repeated RADIUS times past either end.
  std::vector<float> line(row + 2 * pad), across(row * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    fill(y, line.data() + pad);
    for (std::size_t e = 0; e < pad; ++e) {
      line[e] = line[pad + e % 3];
      line[pad + row + e] = line[pad + row - 3 + e % 3];
    }
    float* to = across.data() + static_cast<std::size_t>(y) * row;
    for (std::size_t j = 0; j < row; ++j) {
      float sum = 0;
      for (int d = -RADIUS; d <= RADIUS; ++d)
        sum += kernel(d) * line[j + static_cast<std::size_t>(3 * (d + RADIUS))];
      to[j] = sum;
    }
  }
  std::vector<float> down(row);
  for (int y = 0; y < h; ++y) {
    const float* taps[2 * RADIUS + 1];
    for (int d = -RADIUS; d <= RADIUS; ++d)
      taps[d + RADIUS] = across.data() + static_cast<std::size_t>(std::clamp(y + d, 0, h - 1)) * row;
    for (std::size_t j = 0; j < row; ++j) {
      float sum = 0;
      for (int d = -RADIUS; d <= RADIUS; ++d) sum += kernel(d) * taps[d + RADIUS][j];
      down[j] = sum;
    }
    take(y, static_cast<const float*>(down.data()));
  }
}

}  // namespace

std::vector<linear_rgb> blurred(const std::vector<linear_rgb>& v, int w, int h) {
  static_assert(sizeof(linear_rgb) == 3 * sizeof(float), "a pixel is three floats");
  if (v.empty()) return {};
  const std::size_t row = 3 * static_cast<std::size_t>(w);
  std::vector<linear_rgb> out(v.size());
  // linear_rgb is trivially copyable: its bytes are its three floats.
  const auto at = [w](int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w); };
  blur_rows(
      w, h, [&](int y, float* to) { std::memcpy(to, v.data() + at(y), row * sizeof(float)); },
      [&](int y, const float* from) {
        std::memcpy(static_cast<void*>(out.data() + at(y)), from, row * sizeof(float));
      });
  return out;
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
  // The screen's picture is blurred row by row from its pixel values, and
  // each blurred row measured as it comes: the distances first, in a loop
  // the compiler runs several pixels at a time, then their sum in order.
  const auto w = static_cast<std::size_t>(w_);
  std::vector<float> apart(lab_.size());
  blur_rows(
      w_, h_,
      [&](int y, float* to) {
        const std::uint8_t* values = indices.data() + static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x) {
          const linear_rgb& c = s.linear[values[x]];
          to[3 * x] = c.r, to[3 * x + 1] = c.g, to[3 * x + 2] = c.b;
        }
      },
      [&](int y, const float* row) {
        const std::size_t first = static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x)
          apart[first + x] = distance_squared(
              lab_[first + x], rough_oklab(linear_rgb{row[3 * x], row[3 * x + 1], row[3 * x + 2]}));
      });
  double total = 0;
  for (const float d : apart) total += std::sqrt(static_cast<double>(d));
  return total / static_cast<double>(apart.size());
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
