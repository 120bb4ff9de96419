// colour_space.cpp's sRGB tables and cube root, worked out again here: the
// tables hold constants made once, so they are made again as they were and
// held near the exact values in long double; cube_root claims the correctly
// rounded root of every float, which is checked for every float.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ios>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cga_choice.h"
#include "colour_space.h"

namespace {

__extension__ typedef unsigned __int128 uint128;

float from_bits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::uint32_t bits_of(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

std::string hex(long double v) {
  std::ostringstream out;
  out << std::hexfloat << v;
  return out.str();
}

// A long double result of the formulas below is within a few units of its
// last place (2^-64) of the true value; one within this much (relative) of
// where the answer changes cannot be told apart from it, and fails the
// check rather than pass on a guess.
constexpr int TOO_CLOSE_EXPONENT = -50;

// The sRGB transfer functions, as the standard writes them.
long double decoded(long double e) {
  return e <= 0.04045L ? e / 12.92L : std::pow((e + 0.055L) / 1.055L, 2.4L);
}

long double encoded(long double v) {
  return v <= 0.0031308L ? v * 12.92L : 1.055L * std::pow(v, 1.0L / 2.4L) - 0.055L;
}

// The least float in 0..1 whose encoding `reaches` byte k, by bisection on
// the bits: encoding rises with v.
template <typename Reaches>
std::uint32_t first_reaching(Reaches reaches) {
  std::uint32_t low = 0, high = bits_of(1.0f);  // reaches(high), not reaches(low)
  while (high - low > 1) {
    const std::uint32_t middle = low + (high - low) / 2;
    (reaches(middle) ? high : low) = middle;
  }
  return high;
}

// Floats apart: how many steps of the float grid lie between two positive floats.
std::uint32_t floats_apart(float a, float b) {
  return bits_of(a) > bits_of(b) ? bits_of(a) - bits_of(b) : bits_of(b) - bits_of(a);
}

#ifdef __GLIBC__
// The tables were worked out once, in float arithmetic with glibc's powf, as
// colour_space.cpp says; they are made again so here. powf differs in its last
// bits elsewhere, which is why the code keeps tables, so this is glibc's test.
float decoded_in_float(int i) {
  const float e = static_cast<float>(i) / 255.0f;
  return e <= 0.04045f ? e / 12.92f : std::pow((e + 0.055f) / 1.055f, 2.4f);
}

float encoded_in_float(float v) {
  return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

TEST(colour_reference, the_tables_are_the_formulas_in_float_arithmetic) {
  for (int i = 0; i <= 255; ++i)
    EXPECT_EQ(bits_of(srgb_to_linear(static_cast<std::uint8_t>(i))), bits_of(decoded_in_float(i)))
        << "byte " << i;
  for (int k = 1; k <= 255; ++k) {
    const std::uint32_t first = first_reaching([k](std::uint32_t bits) {
      return std::lround(encoded_in_float(from_bits(bits)) * 255.0f) >= k;
    });
    EXPECT_EQ(linear_to_srgb(from_bits(first)), k) << hex(from_bits(first));
    EXPECT_EQ(linear_to_srgb(from_bits(first - 1)), k - 1) << hex(from_bits(first - 1));
  }
}
#endif

// Float arithmetic leaves the tables a few floats from the exact values, the
// same on every system; more would be a table gone wrong.
constexpr std::uint32_t MOST_FLOATS_OFF = 8;

TEST(colour_reference, each_byte_decodes_within_a_few_floats_of_its_linear_light) {
  for (int i = 0; i <= 255; ++i) {
    const float nearest = static_cast<float>(decoded(i / 255.0L));
    const float got = srgb_to_linear(static_cast<std::uint8_t>(i));
    EXPECT_LE(floats_apart(got, nearest), MOST_FLOATS_OFF)
        << "byte " << i << ": the table holds " << hex(got) << ", the exact value is "
        << hex(decoded(i / 255.0L));
  }
}

// lround(encoded(v) * 255) reaches byte k where encoded(v) * 255 reaches
// k - 0.5: linear_to_srgb must step from k - 1 to k within a few floats of
// the least such float.
TEST(colour_reference, each_byte_starts_within_a_few_floats_of_where_it_should) {
  for (int k = 1; k <= 255; ++k) {
    const float first = from_bits(first_reaching(
        [k](std::uint32_t bits) { return encoded(from_bits(bits)) * 255 >= k - 0.5L; }));
    const float stepped = from_bits(first_reaching(
        [k](std::uint32_t bits) { return linear_to_srgb(from_bits(bits)) >= k; }));
    EXPECT_LE(floats_apart(first, stepped), MOST_FLOATS_OFF)
        << "byte " << k << " starts at " << hex(stepped) << ", the exact start is " << hex(first);
  }
}

TEST(colour_reference, light_outside_0_to_1_is_clamped) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    int byte;
  } cases[] = {{-inf, 0}, {-1.0f, 0}, {-0.0f, 0}, {0.0f, 0}, {1.0f, 255}, {1.5f, 255},
               {inf, 255}};
  for (const auto& c : cases) {
    EXPECT_EQ(linear_to_srgb(c.value), c.byte) << hex(c.value);
  }
  // What is no number at all comes out white, as it always has.
  EXPECT_EQ(linear_to_srgb(std::numeric_limits<float>::quiet_NaN()), 255);
}

// v as m * 2^e with m odd (or zero).
void split(long double v, std::uint64_t& m, int& e) {
  int exponent = 0;
  const long double fraction = std::frexp(v, &exponent);
  m = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  e = exponent - 64;
  while (m != 0 && (m & 1) == 0) {
    m >>= 1;
    ++e;
  }
}

int bit_length(uint128 v) {
  int n = 0;
  for (; v != 0; v >>= 1) ++n;
  return n;
}

// The sign of mid^3 - x, worked out in integers: mid, halfway between two
// floats, has at most 26 significant bits, so its cube fits in 128.
int sign_of_cube_minus(long double mid, float x) {
  std::uint64_t m = 0, n = 0;
  int e = 0, f = 0;
  split(mid, m, e);
  split(x, n, f);
  uint128 cube = static_cast<uint128>(m) * m * m, value = n;
  int cube_exponent = 3 * e;
  // Both as integers times 2^(the same exponent), with the top bits aligned
  // so that no shift overflows.
  const int cube_top = bit_length(cube) + cube_exponent, value_top = bit_length(value) + f;
  if (cube_top != value_top) return cube_top > value_top ? 1 : -1;
  if (cube_exponent > f) {
    cube <<= cube_exponent - f;
  } else {
    value <<= f - cube_exponent;
  }
  return cube > value ? 1 : (cube < value ? -1 : 0);
}

// The exact comparison that settles the close calls, which no float may
// need: on cubes known exactly, and on the widest and narrowest x.
TEST(colour_reference, cubes_of_midpoints_compare_exactly) {
  const float most = std::numeric_limits<float>::max();
  const struct {
    long double mid;
    float x;
    int sign;
  } cases[] = {
      {2.0L, 8.0f, 0},          {0.5L, 0.125f, 0},
      {2.0L + 0x1p-24L, 8.0f, 1}, {2.0L - 0x1p-25L, 8.0f, -1},
      // The float after 8 has its root between these midpoints around 2.
      {2.0L + 0x1p-24L, 0x1.000002p+3f, -1}, {2.0L + 0x3p-24L, 0x1.000002p+3f, 1},
      {0x1p-50L, 0x1p-149f, -1}, {0x1p-49L, 0x1p-149f, 1},
      {0x1p42L, most, -1},      {0x1p43L, most, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign_of_cube_minus(c.mid, c.x), c.sign) << hex(c.mid) << "^3 against " << hex(c.x);
  }
}

// What is wrong with the root r of a positive finite x, or null: r must lie
// between the midpoints to its neighbouring floats. cbrtl is within a unit
// or two of long double's last place, far below the gap from a float's
// root to a midpoint (2^-26 or so), except for roots that fall very near
// one: those are settled exactly by cubing the midpoint.
const char* fault_of_root(float x, float r, std::uint64_t& settled_exactly) {
  if (!(r > 0.0f) || !std::isfinite(r)) return "not a positive finite float";
  const long double root = std::cbrt(static_cast<long double>(x));
  const long double below = (static_cast<long double>(from_bits(bits_of(r) - 1)) + r) / 2;
  const long double above = (static_cast<long double>(r) + from_bits(bits_of(r) + 1)) / 2;
  const long double margin = std::ldexp(root, TOO_CLOSE_EXPONENT - 8);
  const char* const low = "the root is below its lower midpoint";
  const char* const high = "the root is above its upper midpoint";
  if (root - below <= margin) {
    ++settled_exactly;
    if (sign_of_cube_minus(below, x) >= 0) return low;
  } else if (root < below) {
    return low;
  }
  if (above - root <= margin) {
    ++settled_exactly;
    if (sign_of_cube_minus(above, x) <= 0) return high;
  } else if (root > above) {
    return high;
  }
  return nullptr;
}

std::string report(float x, float r, const char* fault) {
  std::ostringstream out;
  out << "cube_root(" << hex(x) << ") (bits 0x" << std::hex << bits_of(x) << ") = " << hex(r)
      << ", cbrtl gives " << hex(std::cbrt(static_cast<long double>(x))) << ": " << fault;
  return out.str();
}

TEST(colour_reference, cube_root_of_zeros_infinities_and_nan_come_back_as_they_are) {
  const float inf = std::numeric_limits<float>::infinity();
  for (const float x : {0.0f, -0.0f, inf, -inf}) {
    EXPECT_EQ(bits_of(cube_root(x)), bits_of(x)) << hex(x);
  }
  EXPECT_TRUE(std::isnan(cube_root(std::numeric_limits<float>::quiet_NaN())));
}

// Every finite float but the zeros: the positive ones against cbrtl, and
// each negative one against its positive twin, as the real cube root of -x
// is exactly minus that of x.
TEST(colour_reference_exhaustive, every_finite_float_has_its_correctly_rounded_root) {
  constexpr std::uint32_t first = 1, end = 0x7f800000;  // the least subnormal up to infinity
  constexpr std::uint32_t block = 1u << 20;
  constexpr std::size_t reported_per_worker = 10;
  std::atomic<std::uint32_t> next{first};
  std::atomic<std::uint64_t> faults{0}, settled{0};
  std::mutex report_lock;
  std::vector<std::string> reports;
  const auto work = [&] {
    std::uint64_t my_faults = 0, my_settled = 0;
    std::vector<std::string> mine;
    for (std::uint32_t start; (start = next.fetch_add(block)) < end;) {
      const std::uint32_t stop = end - start < block ? end : start + block;
      for (std::uint32_t bits = start; bits < stop; ++bits) {
        const float x = from_bits(bits), r = cube_root(x), negative = cube_root(-x);
        const char* fault = fault_of_root(x, r, my_settled);
        if (fault) {
          if (mine.size() < reported_per_worker) mine.push_back(report(x, r, fault));
          ++my_faults;
        }
        if (bits_of(negative) != (bits_of(r) | 0x80000000u)) {
          if (mine.size() < reported_per_worker) {
            mine.push_back(report(-x, negative, "not minus the root of its positive twin"));
          }
          ++my_faults;
        }
      }
    }
    faults += my_faults;
    settled += my_settled;
    const std::lock_guard<std::mutex> hold(report_lock);
    reports.insert(reports.end(), mine.begin(), mine.end());
  };
  const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < count; ++i) workers.emplace_back(work);
  for (std::thread& w : workers) w.join();
  for (const std::string& r : reports) ADD_FAILURE() << r;
  EXPECT_EQ(faults.load(), 0u);
  RecordProperty("settled_exactly", std::to_string(settled.load()));
}

// Ordered dithering mixes an opaque colour that is not one of the 16 RGBI
// colours without asking how near the nearest is, as none of the 16 million
// others is at no distance from one of them in Oklab: each is held here,
// its Oklab four at a time as the remapping works it out.
TEST(colour_reference, no_other_colour_is_at_no_distance_from_an_rgbi_colour) {
  oklab rgbi[16];
  for (std::size_t j = 0; j < 16; ++j) rgbi[j] = to_oklab(to_linear(RGBI_COLOURS[j]));
  std::atomic<int> next{0};
  std::atomic<std::uint64_t> faults{0};
  const auto work = [&] {
    for (int r; (r = next.fetch_add(1)) < 256;)
      for (int g = 0; g < 256; ++g)
        for (int b = 0; b < 256; b += 4) {
          linear_rgb light[4];
          oklab labs[4];
          for (int k = 0; k < 4; ++k)
            light[k] = to_linear(rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                     static_cast<std::uint8_t>(b + k)});
          to_oklab(light, labs);
          for (int k = 0; k < 4; ++k)
            for (std::size_t j = 0; j < 16; ++j) {
              const rgb c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b + k)};
              if (distance_squared(labs[k], rgbi[j]) == 0 && !(c == RGBI_COLOURS[j])) ++faults;
            }
        }
  };
  const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < count; ++i) workers.emplace_back(work);
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(faults.load(), 0u);
}

}  // namespace
