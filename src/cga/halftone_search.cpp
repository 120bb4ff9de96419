#include "halftone_search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>

#include "local_ssim.h"
#include "perceived.h"

using namespace cga_colours;

namespace {

// The error is what a viewer sees from a little way off: the Oklab
// distance between the picture and the source, both blurred by a Gaussian
// of sigma 1 pixel in linear light (as the eye blends neighbouring pixels),
// summed over the pixels. Worked out for every trial it would take cube
// roots over the whole blur of each; so trials are ranked by a stand-in,
// the blurred error in linear light weighted at each pixel by how fast
// Oklab moves there (the square of Oklab's Jacobian between the two blurred
// pictures, over their distance). That is a quadratic form, so what a trial
// would change follows from a few sums kept up to date. The best trial of a
// pixel is then kept only if the Oklab distance itself falls, which needs
// the blur of one or two pixels only: so the error only ever falls. It
// must not cost much of the SSIM of the lightness either (local_ssim.h
// keeps it). The blur and Oklab are perceived.h's.
using perceived::blurred;
using perceived::kernel;
using perceived::RADIUS;
using perceived::rough_oklab;

// Below this cone response Oklab's slope is taken as at it: the slope of a
// cube root grows without bound at 0, and the error measured so would make
// any dot in the black count as too much.
constexpr float DARKEST_RESPONSE = 0.002f;
// Passes over the picture: the last few change a pixel in thousands.
constexpr int PASSES = 8;
// The error is the mean of distances, not of their squares: each pixel's
// weight is divided by its distance, down to this.
constexpr float NEGLIGIBLE = 0.01f;
constexpr int BLOCK = 8;
// Tiles of TILE x TILE blocks are searched on up to THREADS threads at once,
// a quarter of them at a time (see search::tiles); what a change touches
// and what a trial reads lie within 11 pixels of the pixel, well inside the
// tile between two of a quarter.
constexpr int TILE = 4;
constexpr unsigned THREADS = 4;
// The trials of a pixel whose Oklab change is worked out, the best first
// by the weighted error; towards the lifted source (see search_halftone),
// which only leads to denser dots, the first alone: checking two there
// gave the same measures (the dark ramp at 640 x 200: 0.6912 and 0.6913
// SSIM, 0.1241 and 0.1240 error) in a fifth more time.
constexpr int CHECKED = 2, CHECKED_LIFTED = 1;
// What a rise of the SSIM's sum by 1 is worth against the sum of the Oklab
// distances: minimising these alone spreads faint light over the dark as
// sparse dots, which lose the lightness's structure (the glow around stars
// on black and white, most); so a change is kept only if it loses little
// of the SSIM for what it gains.
constexpr double STRUCTURE = 0.05;

// A symmetric 3 x 3 matrix.
struct sym3 {
  float xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
  void scale(float f) { xx *= f, xy *= f, xz *= f, yy *= f, yz *= f, zz *= f; }
  void add(const sym3& m, float f) {
    xx += f * m.xx, xy += f * m.xy, xz += f * m.xz;
    yy += f * m.yy, yz += f * m.yz, zz += f * m.zz;
  }
};

linear_rgb times(const sym3& m, const linear_rgb& d) {
  return {m.xx * d.r + m.xy * d.g + m.xz * d.b, m.xy * d.r + m.yy * d.g + m.yz * d.b,
          m.xz * d.r + m.yz * d.g + m.zz * d.b};
}
float dot(const linear_rgb& a, const linear_rgb& b) { return a.r * b.r + a.g * b.g + a.b * b.b; }
float quad(const sym3& m, const linear_rgb& d) { return dot(d, times(m, d)); }
linear_rgb minus(const linear_rgb& a, const linear_rgb& b) {
  return {a.r - b.r, a.g - b.g, a.b - b.b};
}

// J^T J, J the Jacobian of Oklab at c: Ottosson's matrices about the slope
// of the cube root of each cone response.
sym3 weight_at(const linear_rgb& c) {
  const auto& M1 = OKLAB_LMS;
  const auto& M2 = OKLAB_LAB;
  float slope[3];
  for (int i = 0; i < 3; ++i) {
    const float v = std::max(cone_response(i, c), DARKEST_RESPONSE);
    const float root = cube_root(v);
    slope[i] = 1.0f / (3.0f * root * root);
  }
  float j[3][3];
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k)
      j[r][k] = M2[r][0] * slope[0] * M1[0][k] + M2[r][1] * slope[1] * M1[1][k] +
                M2[r][2] * slope[2] * M1[2][k];
  const auto jtj = [&](int a, int b) {
    return j[0][a] * j[0][b] + j[1][a] * j[1][b] + j[2][a] * j[2][b];
  };
  return {jtj(0, 0), jtj(0, 1), jtj(0, 2), jtj(1, 1), jtj(1, 2), jtj(2, 2)};
}

// The neighbours a pixel stores its shared sums with; the other four store
// theirs with it.
constexpr int PAIRS[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr int NEIGHBOURS[8][2] = {{1, 0},  {-1, 1}, {0, 1},   {1, 1},
                                  {-1, 0}, {1, -1}, {0, -1}, {-1, -1}};

class search {
 public:
  search(const std::vector<linear_rgb>& target, std::vector<sym3> weights,
         const std::vector<bool>& fixed, int width, const screen& s,
         std::vector<std::uint8_t>& indices, unsigned threads, int checked);
  // One pass over the blocks that may still improve, tile by tile; the
  // number of pixels changed.
  int pass();
  int tiles(int phase);
  int tile(int tx, int ty);

 private:
  std::size_t at(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) +
           static_cast<std::size_t>(x);
  }
  const linear_rgb& colour(int index) const {
    return s_.linear[static_cast<std::size_t>(index)];
  }
  void prepare_weights();
  void prepare_error(const std::vector<linear_rgb>& target);
  linear_rgb gradient(int x, int y) const;
  void change(int x, int y, const linear_rgb& d);
  bool improve(int x, int y);
  float seen_change(int x, int y, int qx, int qy, const linear_rgb& d, bool keep);
  void mark(int x, int y);

  unsigned threads_;
  int checked_;
  int w_, h_;
  const screen& s_;
  std::vector<std::uint8_t>& indices_;
  const std::vector<bool>& fixed_;
  std::vector<sym3> weight_;               // W(x)
  std::vector<sym3> self_;                 // sum over x of g(x - p)^2 W(x)
  std::vector<std::array<sym3, 4>> pair_;  // sum of g(x - p) g(x - q) W(x), q of PAIRS
  std::vector<linear_rgb> error_;          // W(x) times the blurred error at x
  int blocks_w_, blocks_h_;
  // Bytes, not bits: tiles worked on at once mark blocks of their own.
  std::vector<std::uint8_t> now_, next_;
  std::vector<linear_rgb> shown_;  // the picture blurred as the error is
  std::vector<oklab> seen_;        // the source so blurred, in Oklab
  std::vector<float> off_;         // the Oklab distance between the two
  perceived::local_ssim structure_;  // the SSIM of their lightness
};

// A blur that repeats the edges, for the points the weights are taken at.
// The blur of the error: the kernel cut off at the edges.
std::vector<linear_rgb> cut_blur(const std::vector<linear_rgb>& v, int w, int h) {
  std::vector<linear_rgb> out(v.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      linear_rgb sum;
      for (int dy = -RADIUS; dy <= RADIUS; ++dy)
        for (int dx = -RADIUS; dx <= RADIUS; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
          const float g = kernel(dx) * kernel(dy);
          const linear_rgb& c = v[static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) +
                                  static_cast<std::size_t>(sx)];
          sum.r += g * c.r, sum.g += g * c.g, sum.b += g * c.b;
        }
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
          static_cast<std::size_t>(x)] = sum;
    }
  return out;
}

std::vector<linear_rgb> pictured(const std::vector<std::uint8_t>& indices, const screen& s) {
  std::vector<linear_rgb> out(indices.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = s.linear[indices[i]];
  return out;
}

search::search(const std::vector<linear_rgb>& target, std::vector<sym3> weights,
               const std::vector<bool>& fixed, int width, const screen& s,
               std::vector<std::uint8_t>& indices, unsigned threads, int checked)
    : threads_(threads), checked_(checked), w_(width),
      h_(static_cast<int>(target.size()) / width), s_(s), indices_(indices), fixed_(fixed),
      weight_(std::move(weights)), structure_(target, pictured(indices, s), width) {
  prepare_weights();
  prepare_error(target);
  blocks_w_ = (w_ + BLOCK - 1) / BLOCK;
  blocks_h_ = (h_ + BLOCK - 1) / BLOCK;
  now_.assign(static_cast<std::size_t>(blocks_w_) * static_cast<std::size_t>(blocks_h_), 1);
  next_.assign(now_.size(), 0);
}

void search::prepare_weights() {
  self_.assign(weight_.size(), sym3{});
  pair_.assign(weight_.size(), {});
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const std::size_t p = at(x, y);
      for (int dy = -RADIUS; dy <= RADIUS; ++dy)
        for (int dx = -RADIUS; dx <= RADIUS; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= w_ || sy >= h_) continue;
          const sym3& m = weight_[at(sx, sy)];
          const float g = kernel(dx) * kernel(dy);
          self_[p].add(m, g * g);
          for (int k = 0; k < 4; ++k) {
            const int qx = dx - PAIRS[k][0], qy = dy - PAIRS[k][1];
            if (std::abs(qx) > RADIUS || std::abs(qy) > RADIUS) continue;
            pair_[p][static_cast<std::size_t>(k)].add(m, g * kernel(qx) * kernel(qy));
          }
        }
    }
}

// The blurred error, the kernel cut off at the edges so that each pixel's
// share of the error at x is g(x - p) everywhere.
void search::prepare_error(const std::vector<linear_rgb>& target) {
  error_.assign(target.size(), linear_rgb{});
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const linear_rgb d = minus(colour(indices_[at(x, y)]), target[at(x, y)]);
      for (int dy = -RADIUS; dy <= RADIUS; ++dy)
        for (int dx = -RADIUS; dx <= RADIUS; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= w_ || sy >= h_) continue;
          const float g = kernel(dx) * kernel(dy);
          linear_rgb& e = error_[at(sx, sy)];
          e.r += g * d.r, e.g += g * d.g, e.b += g * d.b;
        }
    }
  shown_.resize(target.size());
  seen_.resize(target.size());
  off_.resize(target.size());
  std::vector<linear_rgb> picture(target.size());
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = colour(indices_[i]);
  shown_ = cut_blur(picture, w_, h_);
  const std::vector<linear_rgb> source = cut_blur(target, w_, h_);
  for (std::size_t i = 0; i < error_.size(); ++i) {
    error_[i] = times(weight_[i], error_[i]);
    seen_[i] = rough_oklab(source[i]);
    off_[i] = distance(rough_oklab(shown_[i]), seen_[i]);
  }
}

// Half the slope of the error as pixel (x, y) changes.
linear_rgb search::gradient(int x, int y) const {
  linear_rgb sum;
  for (int dy = -RADIUS; dy <= RADIUS; ++dy) {
    const int sy = y + dy;
    if (sy < 0 || sy >= h_) continue;
    for (int dx = -RADIUS; dx <= RADIUS; ++dx) {
      const int sx = x + dx;
      if (sx < 0 || sx >= w_) continue;
      const float g = kernel(dx) * kernel(dy);
      const linear_rgb& e = error_[at(sx, sy)];
      sum.r += g * e.r, sum.g += g * e.g, sum.b += g * e.b;
    }
  }
  return sum;
}

void search::change(int x, int y, const linear_rgb& d) {
  for (int dy = -RADIUS; dy <= RADIUS; ++dy) {
    const int sy = y + dy;
    if (sy < 0 || sy >= h_) continue;
    for (int dx = -RADIUS; dx <= RADIUS; ++dx) {
      const int sx = x + dx;
      if (sx < 0 || sx >= w_) continue;
      const float g = kernel(dx) * kernel(dy);
      const linear_rgb m = times(weight_[at(sx, sy)], d);
      linear_rgb& e = error_[at(sx, sy)];
      e.r += g * m.r, e.g += g * m.g, e.b += g * m.b;
    }
  }
}

void search::mark(int x, int y) {
  const int bx = x / BLOCK, by = y / BLOCK;
  for (int j = std::max(by - 1, 0); j <= std::min(by + 1, blocks_h_ - 1); ++j)
    for (int i = std::max(bx - 1, 0); i <= std::min(bx + 1, blocks_w_ - 1); ++i) {
      const std::size_t b = static_cast<std::size_t>(j) * static_cast<std::size_t>(blocks_w_) +
                            static_cast<std::size_t>(i);
      now_[b] = 1;
      next_[b] = 1;
    }
}

// How the sum of the Oklab distances of the blurred pictures changes when
// pixel (x, y) changes by d and (qx, qy), if it is another, by -d; with
// keep, the change is made to the blurred picture.
float search::seen_change(int x, int y, int qx, int qy, const linear_rgb& d, bool keep) {
  // A trial is judged within 2 pixels, where all but a thousandth of its
  // light falls; a change kept is made to the whole blur.
  const int r = keep ? RADIUS : RADIUS - 1;
  const bool pair = qx != x || qy != y;
  float sum = 0;
  for (int sy = std::max(std::min(y, qy) - r, 0); sy <= std::min(std::max(y, qy) + r, h_ - 1);
       ++sy)
    for (int sx = std::max(std::min(x, qx) - r, 0); sx <= std::min(std::max(x, qx) + r, w_ - 1);
         ++sx) {
      const int dx = sx - x, dy = sy - y, ex = sx - qx, ey = sy - qy;
      float g = std::abs(dx) <= r && std::abs(dy) <= r ? kernel(dx) * kernel(dy) : 0;
      if (pair && std::abs(ex) <= r && std::abs(ey) <= r) g -= kernel(ex) * kernel(ey);
      const std::size_t i = at(sx, sy);
      const linear_rgb b{shown_[i].r + g * d.r, shown_[i].g + g * d.g, shown_[i].b + g * d.b};
      const float off = distance(rough_oklab(b), seen_[i]);
      sum += off - off_[i];
      if (keep) shown_[i] = b, off_[i] = off;
    }
  return sum;
}

// The best of the pixel's trials, kept if it lowers the error.
bool search::improve(int x, int y) {
  const std::size_t p = at(x, y);
  const int a = indices_[p];
  const linear_rgb gp = gradient(x, y);
  struct trial {
    float guess;
    int colour, neighbour;
  };
  trial trials[3 + 8];
  int count = 0;
  for (int b = 0; b < s_.count; ++b) {
    if (b == a) continue;
    const linear_rgb d = minus(colour(b), colour(a));
    const float e = 2 * dot(d, gp) + quad(self_[p], d);
    trials[count++] = {e, b, -1};
  }
  for (int k = 0; k < 8; ++k) {
    const int qx = x + NEIGHBOURS[k][0], qy = y + NEIGHBOURS[k][1];
    if (qx < 0 || qy < 0 || qx >= w_ || qy >= h_) continue;
    const std::size_t q = at(qx, qy);
    const int c = indices_[q];
    if (c == a || fixed_[q]) continue;
    const sym3& shared = k < 4 ? pair_[p][static_cast<std::size_t>(k)]
                               : pair_[q][static_cast<std::size_t>(k - 4)];
    const linear_rgb d = minus(colour(c), colour(a));
    const float e = 2 * dot(d, gp) + quad(self_[p], d) - 2 * dot(d, gradient(qx, qy)) +
                    quad(self_[q], d) - 2 * quad(shared, d);
    trials[count++] = {e, c, k};
  }
  // The weighted error only ranks the trials (it misses much, as Oklab
  // bends); of the first few that lower the Oklab distance of the blurred
  // pictures, the one that does best by it and the SSIM together is kept,
  // if that falls too.
  const int checked = std::min(count, checked_);
  std::partial_sort(trials, trials + checked, trials + count, [](const trial& u, const trial& v) {
    return u.guess < v.guess || (u.guess == v.guess && u.neighbour < v.neighbour);
  });
  double least = 0;
  const trial* chosen = nullptr;
  for (int t = 0; t < checked; ++t) {
    const int n = trials[t].neighbour;
    const int qx = n < 0 ? x : x + NEIGHBOURS[n][0], qy = n < 0 ? y : y + NEIGHBOURS[n][1];
    const linear_rgb d = minus(colour(trials[t].colour), colour(a));
    const float e = seen_change(x, y, qx, qy, d, false);
    if (!(e < 0)) continue;
    const double both = e - STRUCTURE * structure_.change(x, y, qx, qy, d, false);
    if (both < least) least = both, chosen = &trials[t];
  }
  if (!chosen) return false;
  const int b = chosen->colour, n = chosen->neighbour;
  const int qx = n < 0 ? x : x + NEIGHBOURS[n][0], qy = n < 0 ? y : y + NEIGHBOURS[n][1];
  const linear_rgb d = minus(colour(b), colour(a));
  seen_change(x, y, qx, qy, d, true);
  structure_.change(x, y, qx, qy, d, true);
  change(x, y, d);
  indices_[p] = static_cast<std::uint8_t>(b);
  if (n >= 0) {
    change(qx, qy, minus(colour(a), colour(b)));
    indices_[at(qx, qy)] = static_cast<std::uint8_t>(a);
    mark(qx, qy);
  }
  mark(x, y);
  return true;
}

int search::pass() {
  std::fill(next_.begin(), next_.end(), 0);
  int changed = 0;
  for (int phase = 0; phase < 4; ++phase) changed += tiles(phase);
  now_ = next_;
  return changed;
}

// The tiles of one phase, at once: a tile's changes reach less than a tile
// beyond it, and tiles of a phase are a tile apart, so none sees what
// another does and the pixels are the same however many threads there are.
int search::tiles(int phase) {
  const int across = (blocks_w_ + TILE - 1) / TILE, down = (blocks_h_ + TILE - 1) / TILE;
  std::vector<int> mine;
  for (int ty = phase / 2; ty < down; ty += 2)
    for (int tx = phase % 2; tx < across; tx += 2) mine.push_back(ty * across + tx);
  std::atomic<std::size_t> taken{0};
  std::atomic<int> changed{0};
  const auto work = [&] {
    for (std::size_t k = taken++; k < mine.size(); k = taken++)
      changed += tile(mine[k] % across, mine[k] / across);
  };
  const unsigned helpers = std::min(threads_, static_cast<unsigned>(mine.size()));
  std::vector<std::thread> pool;
  try {
    for (unsigned n = 1; n < helpers; ++n) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads take the same tiles.
  }
  work();
  for (std::thread& t : pool) t.join();
  return changed;
}

// A tile's blocks that may still improve, row by row; the number of pixels
// changed.
int search::tile(int tx, int ty) {
  int changed = 0;
  for (int by = ty * TILE; by < std::min((ty + 1) * TILE, blocks_h_); ++by)
    for (int bx = tx * TILE; bx < std::min((tx + 1) * TILE, blocks_w_); ++bx) {
      if (!now_[static_cast<std::size_t>(by) * static_cast<std::size_t>(blocks_w_) +
                static_cast<std::size_t>(bx)])
        continue;
      for (int y = by * BLOCK; y < std::min((by + 1) * BLOCK, h_); ++y)
        for (int x = bx * BLOCK; x < std::min((bx + 1) * BLOCK, w_); ++x)
          if (!fixed_[at(x, y)] && improve(x, y)) ++changed;
    }
  return changed;
}

// The search to one target from indices, until a pass changes nothing or
// the last, checking that many trials of a pixel; the weights are taken
// between the target and the picture indices give, both blurred.
void search_towards(const std::vector<linear_rgb>& target, const std::vector<bool>& fixed, int w,
                    const screen& s, std::vector<std::uint8_t>& indices, unsigned threads,
                    int checked) {
  const int h = static_cast<int>(target.size()) / w;
  const std::vector<linear_rgb> seen = blurred(target, w, h);
  const std::vector<linear_rgb> shown = blurred(pictured(indices, s), w, h);
  std::vector<sym3> weights(target.size());
  for (std::size_t i = 0; i < target.size(); ++i) {
    const linear_rgb mid{(seen[i].r + shown[i].r) / 2, (seen[i].g + shown[i].g) / 2,
                         (seen[i].b + shown[i].b) / 2};
    const float off = std::max(distance(to_oklab(seen[i]), to_oklab(shown[i])), NEGLIGIBLE);
    weights[i] = weight_at(mid);
    weights[i].scale(1.0f / off);
  }
  search work(target, std::move(weights), fixed, w, s, indices, threads, checked);
  for (int n = 0; n < PASSES; ++n)
    if (work.pass() == 0) break;
}

// v to the power 29/32, about 1 / 1.1, by square roots alone, which IEEE
// 754 rounds the same everywhere: a dark source lifted (a twentieth of full
// light by a third, a half by 7%).
float lifted(float v) {
  const float a = std::sqrt(v), b = std::sqrt(a), c = std::sqrt(b), e = std::sqrt(std::sqrt(c));
  return a * b * c * e;
}

}  // namespace

void search_halftone(const rgb_image& image, const screen& s,
                     std::vector<std::uint8_t>& indices, unsigned threads) {
  if (image.pixels.empty()) return;
  std::vector<linear_rgb> target(image.pixels.size()), lighter(target.size());
  std::vector<bool> fixed(target.size());
  for (std::size_t i = 0; i < target.size(); ++i) {
    const std::uint8_t a = image.alpha_at(i);
    const linear_rgb c = to_linear(canonical(image.pixels[i]));
    target[i] = a == 255 ? c : blend(c, s.linear[0], a);
    fixed[i] = a == 0;
    if (fixed[i]) target[i] = s.linear[indices[i]];
    const linear_rgb& t = target[i];
    lighter[i] = fixed[i] ? t : linear_rgb{lifted(t.r), lifted(t.g), lifted(t.b)};
  }
  if (threads == 0) threads = std::min(std::max(std::thread::hardware_concurrency(), 1u), THREADS);
  // The two measures disagree in the dark of two colours, where the only
  // light is single dots far apart: they blur into light that swings
  // widely in L* (steep near black), and the SSIM prefers the dots denser
  // and more even than the light asks for, while a search from diffusion's
  // sparse dots only thins them or moves them one at a time. So there it
  // first searches towards the source a little lighter, then towards the
  // source itself, from the denser dots, which it thins only where the
  // error gains more than the SSIM loses: on a dark ramp at 640 x 200 the
  // SSIM rose from 0.6552 to 0.6913, the error fell from 0.1245 to 0.1240.
  // With four colours it gained less SSIM and cost error in the dark.
  if (s.count == 2)
    search_towards(lighter, fixed, image.width, s, indices, threads, CHECKED_LIFTED);
  search_towards(target, fixed, image.width, s, indices, threads, CHECKED);
}
