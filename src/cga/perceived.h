// What a viewer sees of a picture from a little way off, where the eye
// blends neighbouring pixels, and the two measures of how far the screen's
// picture is from its source so seen: the project's error (both blurred by
// a Gaussian of sigma 1 pixel in linear light, the mean Oklab distance) and
// the SSIM of their CIE L* (both blurred by a Gaussian of sigma 1.5 first).
// The automatic choice of palette ranks by the first and shows both; the
// search of --dither best lowers the first, heeding the second. Pure, in float and double
// arithmetic alone, which IEEE 754 fixes: the same figures on every system.
#ifndef CGA_PERCEIVED_H
#define CGA_PERCEIVED_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "colour_space.h"
#include "image.h"
#include "screen.h"

namespace perceived {

// The Gaussian of sigma 1, written out (no libm call may differ between
// systems): exp(-d * d / 2) for d = -3..3, divided by its sum.
constexpr int RADIUS = 3;
constexpr float KERNEL[2 * RADIUS + 1] = {0.004433048175243746f, 0.0540055826224145f,
                                          0.24203622937611435f,  0.39905027965245493f,
                                          0.24203622937611435f,  0.0540055826224145f,
                                          0.004433048175243746f};
inline float kernel(int d) { return KERNEL[d + RADIUS]; }

// A w x h picture in linear light blurred by that Gaussian, the edge pixels
// repeated beyond the edges.
std::vector<linear_rgb> blurred(const std::vector<linear_rgb>& v, int w, int h);

// Oklab where a few units in the last place do not matter but time does:
// the cube root from a guess of its exponent and two steps of Halley's
// method, in float arithmetic. Inline, so that loops over pixels can take
// several at a time.
inline float rough_cube_root(float x) {
  // 0 for what is not above 0, chosen at the end so that the steps have no
  // branch.
  const float v = x > 0 ? x : 1.0f;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  bits = bits / 3 + 709921077u;
  float y = 0;
  std::memcpy(&y, &bits, sizeof y);
  for (int step = 0; step < 2; ++step) {
    const float y3 = y * y * y;
    y *= (y3 + 2 * v) / (2 * y3 + v);
  }
  return x > 0 ? y : 0.0f;
}

inline oklab rough_oklab(const linear_rgb& c) {
  return oklab_of_roots(rough_cube_root(cone_response(0, c)), rough_cube_root(cone_response(1, c)),
                        rough_cube_root(cone_response(2, c)));
}

// rough_oklab to the bit, for one colour alone: its three cube roots side
// by side where the processor can, as a loop over pixels takes several
// pixels' at a time. For the gamut search, which tries mixes one by one.
oklab one_rough_oklab(const linear_rgb& c);

// The Gaussian of sigma 1.5 that SSIM and the blur before it take, for
// d = -WIDE_RADIUS..WIDE_RADIUS, and one channel so blurred, the edges
// repeated.
constexpr int WIDE_RADIUS = 5;
double wide_kernel(int d);
std::vector<double> wide_blurred(const std::vector<double>& v, int w, int h);
// The luminance Y of linear sRGB, CIE L* (0 to 100) of a luminance, and the
// L* of each pixel of a w x h picture after the blur of sigma 1.5.
double luminance(const linear_rgb& c);
double lightness_of(double y);
std::vector<double> lightness(const std::vector<linear_rgb>& light, int w, int h);
// The SSIM of two L* pictures at a point, from their windowed means,
// variances and covariance.
double ssim_at(double mx, double my, double vx, double vy, double cxy);

// The source, seen: its pixels in linear light, blended onto the background
// where they are partly or wholly transparent, blurred, once; then any
// screen picture of it can be measured.
class seen_source {
 public:
  seen_source(const rgb_image& image, const linear_rgb& background);

  // The mean Oklab distance of the blurred pixels; lower is better.
  double error(const std::vector<std::uint8_t>& indices, const cga_colours::screen& s) const;
  // The mean SSIM of CIE L* (0 to 100, an 11 x 11 Gaussian window of sigma
  // 1.5, the five pixels next to each edge left out as they have no whole
  // window); 1 is the same structure, higher is better.
  double ssim(const std::vector<std::uint8_t>& indices, const cga_colours::screen& s) const;

 private:
  int w_ = 0, h_ = 0;
  std::vector<linear_rgb> light_;  // the source, not blurred
  std::vector<oklab> lab_;         // the source blurred, in Oklab
};

}  // namespace perceived

#endif
