// The SSIM of CIE L* that perceived.h measures, kept point by point for a
// search that changes a pixel or swaps two at a time: what a change does to
// its sum then takes a few hundred points, not the whole picture. Pure, in
// double arithmetic, which IEEE 754 fixes.
#ifndef CGA_LOCAL_SSIM_H
#define CGA_LOCAL_SSIM_H

#include <cstddef>
#include <vector>

#include "colour_space.h"
#include "perceived.h"

namespace perceived {

class local_ssim {
 public:
  // The source and the picture: w x h pixels each, in linear light.
  local_ssim(const std::vector<linear_rgb>& source, const std::vector<linear_rgb>& picture,
             int w);
  // How the sum of the SSIM over the points it is measured at changes when
  // pixel (x, y) changes by d and (qx, qy), if another, by -d; with keep,
  // the change is made.
  double change(int x, int y, int qx, int qy, const linear_rgb& d, bool keep);
  // The mean of the SSIM over those points, as perceived.h gives it.
  double mean() const;

 private:
  std::size_t at(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) +
           static_cast<std::size_t>(x);
  }
  double weight(int s, int p, int n, int r) const;
  struct region {
    int x0, x1, y0, y1, r;
  };
  // The points a change of one pixel or a swap of two neighbours reaches in
  // each direction: through the luminance's blur, then the window's.
  static constexpr int REACH = 2 * WIDE_RADIUS + 2, MEASURED = REACH + 2 * WIDE_RADIUS;
  double measure(const region& a, const double (&dl)[3][REACH][REACH], bool keep);

  int w_, h_;
  double kernel_[11];
  std::vector<double> x_, mx_, vx_;          // the source's L*, its windowed mean and variance
  std::vector<double> bright_;               // the picture's luminance, blurred
  std::vector<double> y_, my_, myy_, mxy_;   // its L*, their windowed moments
  std::vector<double> map_;                  // the SSIM at each point
};

}  // namespace perceived

#endif
