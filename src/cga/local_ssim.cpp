#include "local_ssim.h"

#include <algorithm>

#include "perceived.h"

namespace perceived {

namespace {
constexpr int R = WIDE_RADIUS;
// A trial is judged with both Gaussians cut at this radius, within which
// they hold 91% of the weight and the ranking is nearly the same, at a
// third of the cost; a change kept is made in full.
constexpr int TRIED = 3;
}  // namespace

local_ssim::local_ssim(const std::vector<linear_rgb>& source,
                       const std::vector<linear_rgb>& picture, int w)
    : w_(w), h_(w == 0 ? 0 : static_cast<int>(source.size()) / w) {
  for (int d = -R; d <= R; ++d) kernel_[d + R] = wide_kernel(d);
  x_ = lightness(source, w_, h_);
  mx_ = wide_blurred(x_, w_, h_);
  std::vector<double> v(x_.size());
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = x_[i] * x_[i];
  vx_ = wide_blurred(v, w_, h_);
  for (std::size_t i = 0; i < v.size(); ++i) vx_[i] -= mx_[i] * mx_[i];
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = luminance(picture[i]);
  bright_ = wide_blurred(v, w_, h_);
  y_.resize(v.size());
  std::transform(bright_.begin(), bright_.end(), y_.begin(), lightness_of);
  my_ = wide_blurred(y_, w_, h_);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = y_[i] * y_[i];
  myy_ = wide_blurred(v, w_, h_);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = x_[i] * y_[i];
  mxy_ = wide_blurred(v, w_, h_);
  map_.assign(v.size(), 0);
  for (int y = R; y < h_ - R; ++y)
    for (int x = R; x < w_ - R; ++x) {
      const std::size_t i = at(x, y);
      map_[i] = ssim_at(mx_[i], my_[i], vx_[i], myy_[i] - my_[i] * my_[i],
                        mxy_[i] - mx_[i] * my_[i]);
    }
}

// The share of pixel p of a row or column of n in the blur at s, the
// edges repeated.
double local_ssim::weight(int s, int p, int n, int r) const {
  double sum = 0;
  for (int d = -r; d <= r; ++d)
    if (std::clamp(s + d, 0, n - 1) == p) sum += kernel_[d + R];
  return sum;
}

double local_ssim::change(int x, int y, int qx, int qy, const linear_rgb& d, bool keep) {
  const double dy = luminance(d);
  if (dy == 0) return 0;
  const bool pair = qx != x || qy != y;
  const int r = keep ? R : TRIED;
  const region a{std::max(std::min(x, qx) - r, 0), std::min(std::max(x, qx) + r, w_ - 1),
                 std::max(std::min(y, qy) - r, 0), std::min(std::max(y, qy) + r, h_ - 1), r};
  double wx[2][REACH] = {}, wy[2][REACH] = {};
  for (int i = 0; i <= a.x1 - a.x0; ++i) {
    wx[0][i] = weight(a.x0 + i, x, w_, r);
    if (pair) wx[1][i] = weight(a.x0 + i, qx, w_, r);
  }
  for (int j = 0; j <= a.y1 - a.y0; ++j) {
    wy[0][j] = weight(a.y0 + j, y, h_, r);
    if (pair) wy[1][j] = weight(a.y0 + j, qy, h_, r);
  }
  // The change of L*, of its square and of its product with the source's.
  double dl[3][REACH][REACH];
  for (int j = 0; j <= a.y1 - a.y0; ++j)
    for (int i = 0; i <= a.x1 - a.x0; ++i) {
      const std::size_t s = at(a.x0 + i, a.y0 + j);
      const double b = bright_[s] + dy * (wx[0][i] * wy[0][j] - wx[1][i] * wy[1][j]);
      const double l = lightness_of(b), was = y_[s], c = l - was;
      dl[0][j][i] = c, dl[1][j][i] = c * (l + was), dl[2][j][i] = c * x_[s];
      if (keep) bright_[s] = b, y_[s] = l;
    }
  return measure(a, dl, keep);
}

// The change of the SSIM's sum over the points whose windows meet region a,
// where L* and its products changed by dl.
double local_ssim::measure(const region& a, const double (&dl)[3][REACH][REACH], bool keep) {
  const int r = a.r;
  const int x0 = std::max(a.x0 - r, R), x1 = std::min(a.x1 + r, w_ - 1 - R);
  const int y0 = std::max(a.y0 - r, R), y1 = std::min(a.y1 + r, h_ - 1 - R);
  if (x0 > x1 || y0 > y1) return 0;
  double rows[3][REACH][MEASURED] = {};
  for (int j = 0; j <= a.y1 - a.y0; ++j)
    for (int t = x0; t <= x1; ++t) {
      const int from = std::max(t - r, a.x0), to = std::min(t + r, a.x1);
      for (int k = 0; k < 3; ++k) {
        double sum = 0;
        for (int s = from; s <= to; ++s) sum += kernel_[s - t + R] * dl[k][j][s - a.x0];
        rows[k][j][t - x0] = sum;
      }
    }
  double total = 0;
  for (int t = y0; t <= y1; ++t) {
    const int from = std::max(t - r, a.y0), to = std::min(t + r, a.y1);
    for (int u = x0; u <= x1; ++u) {
      double m[3] = {0, 0, 0};
      for (int k = 0; k < 3; ++k)
        for (int s = from; s <= to; ++s) m[k] += kernel_[s - t + R] * rows[k][s - a.y0][u - x0];
      const std::size_t i = at(u, t);
      const double my = my_[i] + m[0], myy = myy_[i] + m[1], mxy = mxy_[i] + m[2];
      const double v = ssim_at(mx_[i], my, vx_[i], myy - my * my, mxy - mx_[i] * my);
      total += v - map_[i];
      if (keep) my_[i] = my, myy_[i] = myy, mxy_[i] = mxy, map_[i] = v;
    }
  }
  return total;
}

double local_ssim::mean() const {
  if (w_ <= 2 * R || h_ <= 2 * R) return 1;
  double total = 0;
  for (int y = R; y < h_ - R; ++y)
    for (int x = R; x < w_ - R; ++x) total += map_[at(x, y)];
  return total / (static_cast<double>(w_ - 2 * R) * static_cast<double>(h_ - 2 * R));
}

}  // namespace perceived
