// Colour spaces for judging how far apart two colours look: sRGB bytes to
// linear light (where light adds up, so blending and error diffusion happen
// there) and linear light to Oklab (where distance follows perception, so
// palettes and nearest colours are chosen there). Pure arithmetic.
#ifndef CGA_COLOUR_SPACE_H
#define CGA_COLOUR_SPACE_H

#include <cstdint>

#include "image.h"

struct linear_rgb {
  float r = 0, g = 0, b = 0;
};

struct oklab {
  float l = 0, a = 0, b = 0;
};

// An sRGB byte (0..255) in linear light (0..1), from a 256-entry table.
float srgb_to_linear(std::uint8_t value);
// Linear light (clamped to 0..1) back to the nearest sRGB byte.
std::uint8_t linear_to_srgb(float value);

// The cube root, correctly rounded, the same on every system.
float cube_root(float x);

linear_rgb to_linear(rgb colour);
rgb to_srgb(linear_rgb colour);
oklab to_oklab(linear_rgb colour);
inline oklab to_oklab(rgb colour) { return to_oklab(to_linear(colour)); }

// The Euclidean distance in Oklab; about 0.02 is the smallest difference
// most people see, black to white is 1.
float distance(const oklab& x, const oklab& y);
inline float distance_squared(const oklab& x, const oklab& y) {
  const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

#endif
