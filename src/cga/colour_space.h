// Colour spaces for judging how far apart two colours look: sRGB bytes to
// linear light (where light adds up, so blending and error diffusion happen
// there) and linear light to Oklab (where distance follows perception, so
// palettes and nearest colours are chosen there). Pure arithmetic.
#ifndef CGA_COLOUR_SPACE_H
#define CGA_COLOUR_SPACE_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "image.h"

struct linear_rgb {
  float r = 0, g = 0, b = 0;
};

struct oklab {
  float l = 0, a = 0, b = 0;
};

// An sRGB byte (0..255) in linear light (0..1), from a 256-entry table
// (colour_space.cpp tells how it was made). Inline, as every pixel needs three.
extern const float SRGB_LINEAR[256];
inline float srgb_to_linear(std::uint8_t value) { return SRGB_LINEAR[value]; }
// Linear light (clamped to 0..1) back to the nearest sRGB byte.
std::uint8_t linear_to_srgb(float value);

// For cube_root, by the exponent e of a float's magnitude as a double
// (m times 2^e, m in [0.5, 1), e from -148 to 128, at e + CUBE_ROOT_BIAS):
// which power of two (1, 1/2 or 1/4, by `part`) takes e up to the next
// multiple of 3, and 2 to the third of that multiple. Exact, as all are
// powers of two.
struct cube_root_step {
  double factor = 1, scale = 1;
  int part = 0;
};
constexpr int CUBE_ROOT_BIAS = 150;
struct cube_root_steps {
  cube_root_step at[2 * CUBE_ROOT_BIAS];
};
constexpr cube_root_steps make_cube_root_steps() {
  cube_root_steps out{};
  for (int i = 0; i < 2 * CUBE_ROOT_BIAS; ++i) {
    const int exponent = i - CUBE_ROOT_BIAS;
    const int up = ((3 - exponent % 3) % 3 + 3) % 3;
    double scale = 1;
    for (int k = (exponent + up) / 3; k > 0; --k) scale *= 2;
    for (int k = (exponent + up) / 3; k < 0; ++k) scale /= 2;
    out.at[i] = {up == 0 ? 1.0 : up == 1 ? 0.5 : 0.25, scale, up};
  }
  return out;
}
inline constexpr cube_root_steps CUBE_ROOT_STEPS = make_cube_root_steps();

// The first guess of the root: for m in [0.5, 1) cut into 256 by the top 8
// bits of its mantissa, and each of the three parts, the root at the start
// of the piece and the slope to its end, so that the line between is
// within 5e-7 of the root, and where the piece starts (exact: a sum of
// powers of two). Worked out by the compiler (Newton's method to
// convergence; only a guess, and the same table on every system).
struct cube_root_guess {
  double start = 0, slope = 0, from = 0;
};
struct cube_root_guesses {
  cube_root_guess at[3][256];
};
constexpr double converged_cube_root(double m) {
  double y = 0.75;
  for (int i = 0; i < 100; ++i) y -= (y * y * y - m) / (3 * y * y);
  return y;
}
constexpr cube_root_guesses make_cube_root_guesses() {
  cube_root_guesses out{};
  const double factors[3] = {1.0, 0.5, 0.25};
  for (int part = 0; part < 3; ++part)
    for (int k = 0; k < 256; ++k) {
      const double m0 = (0.5 + k / 512.0) * factors[part], m1 = (0.5 + (k + 1) / 512.0) * factors[part];
      const double y0 = converged_cube_root(m0), y1 = converged_cube_root(m1);
      out.at[part][k] = {y0, (y1 - y0) / (m1 - m0), m0};
    }
  return out;
}
inline constexpr cube_root_guesses CUBE_ROOT_GUESSES = make_cube_root_guesses();

// The real cube root of x, rounded to float, in arithmetic that IEEE 754
// fixes (+, -, * and / in double are rounded the same everywhere; the
// exponent is taken apart and put back with bit operations and powers of
// two, which are exact): the exponent is made a multiple of 3, and the root
// of the rest, from a first guess within 5e-7, is taken to within 1e-18 by
// one step of Halley's method. It is correctly rounded for every float
// (checked against cbrtl for all of them, and against two steps from a
// rougher guess). Inline, as Oklab needs three a colour.
inline float cube_root(float x) {
  if (x == 0.0f || !std::isfinite(x)) return x;
  // A float's magnitude is a normal double: m in [0.5, 1) times 2^exponent.
  const double d = std::fabs(static_cast<double>(x));
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  const cube_root_step& step =
      CUBE_ROOT_STEPS.at[static_cast<int>(bits >> 52) - 1022 + CUBE_ROOT_BIAS];
  const auto piece = static_cast<int>(bits >> 44 & 0xFF);
  bits = (bits & 0x000FFFFFFFFFFFFFu) | std::uint64_t{1022} << 52;
  double m = 0;
  std::memcpy(&m, &bits, sizeof m);
  // m is in [0.125, 1) now, its root in [0.5, 1).
  m *= step.factor;
  const cube_root_guess& g = CUBE_ROOT_GUESSES.at[step.part][piece];
  double y = g.start + g.slope * (m - g.from);
  const double y3 = y * y * y;
  y *= (y3 + 2.0 * m) / (2.0 * y3 + m);
  const auto root = static_cast<float>(y * step.scale);
  return x > 0.0f ? root : -root;
}

inline linear_rgb to_linear(rgb c) {
  return {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)};
}
rgb to_srgb(linear_rgb colour);

// Björn Ottosson's two matrices: linear sRGB to the LMS cone responses,
// and the responses' cube roots to Oklab. Every form of Oklab here (exact,
// rough, four at a time, and its slopes) takes them from these, each row
// summed from its first column on.
constexpr float OKLAB_LMS[3][3] = {{0.4122214708f, 0.5363325363f, 0.0514459929f},
                                   {0.2119034982f, 0.6806995451f, 0.1073969566f},
                                   {0.0883024619f, 0.2817188376f, 0.6299787005f}};
constexpr float OKLAB_LAB[3][3] = {{0.2104542553f, 0.7936177850f, -0.0040720468f},
                                   {1.9779984951f, -2.4285922050f, 0.4505937099f},
                                   {0.0259040371f, 0.7827717662f, -0.8086757660f}};
// Cone response `row` (0 to 2: L, M, S) of a colour in linear light.
inline float cone_response(int row, const linear_rgb& c) {
  const float* k = OKLAB_LMS[row];
  return k[0] * c.r + k[1] * c.g + k[2] * c.b;
}
// Oklab from the cube roots of the three cone responses.
inline oklab oklab_of_roots(float l, float m, float s) {
  const auto row = [&](int r) { return OKLAB_LAB[r][0] * l + OKLAB_LAB[r][1] * m + OKLAB_LAB[r][2] * s; };
  return {row(0), row(1), row(2)};
}
oklab to_oklab(linear_rgb colour);
// Four at once, each as cube_root and to_oklab give it: the same
// arithmetic, taken two or four lanes at a time where the processor can.
void cube_roots(const float (&x)[4], float (&roots)[4]);
void to_oklab(const linear_rgb (&colours)[4], oklab (&labs)[4]);
inline oklab to_oklab(rgb colour) { return to_oklab(to_linear(colour)); }

// The Euclidean distance in Oklab; about 0.02 is the smallest difference
// most people see, black to white is 1.
inline float distance_squared(const oklab& x, const oklab& y) {
  const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}
inline float distance(const oklab& x, const oklab& y) { return std::sqrt(distance_squared(x, y)); }

#endif
