#include "colour_space.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>

#include "simd.h"

// The C libraries' powf and cbrtf differ in their last bits from one system to
// another (glibc's and mingw-w64's do), and error diffusion carries such a bit
// on into other pixels, so the Windows build would make other pictures than
// the Linux build. Nothing here calls them: sRGB goes through tables, worked
// out once in float arithmetic with glibc's powf as
//   SRGB_LINEAR[i] = i / 255 <= 0.04045 ? (i / 255) / 12.92
//                                  : powf((i / 255 + 0.055) / 1.055, 2.4)
//   BYTE_FROM[k] = the least v in 0..1 that lround(encode(v) * 255) takes to k,
//       encode(v) = v <= 0.0031308 ? v * 12.92 : 1.055 * powf(v, 1 / 2.4) - 0.055
// (checked against every float in 0..1; float arithmetic leaves them a few
// floats from the exact values, which tests/cga/colour_space_test.cpp bounds
// and where it makes them again), and cube roots through cube_root,
// which gives the correctly rounded root of every float (checked against
// cbrtl for all of them).
const float SRGB_LINEAR[256] = {
    0x0p+0f, 0x1.3e4568p-12f, 0x1.3e4568p-11f, 0x1.dd681cp-11f, 0x1.3e4568p-10f,
    0x1.8dd6c2p-10f, 0x1.dd681cp-10f, 0x1.167cbap-9f, 0x1.3e4568p-9f, 0x1.660e16p-9f,
    0x1.8dd6c2p-9f, 0x1.b6a31ap-9f, 0x1.e1e31ap-9f, 0x1.07c38cp-8f, 0x1.1fcc2cp-8f,
    0x1.390ffap-8f, 0x1.53936ep-8f, 0x1.6f5adep-8f, 0x1.8c6a92p-8f, 0x1.aac6c2p-8f,
    0x1.ca7382p-8f, 0x1.eb74ep-8f, 0x1.06e76ap-7f, 0x1.18c2a4p-7f, 0x1.2b4e06p-7f,
    0x1.3e8b7cp-7f, 0x1.527cd6p-7f, 0x1.6723eep-7f, 0x1.7c8292p-7f, 0x1.929a86p-7f,
    0x1.a96d8ep-7f, 0x1.c0fd62p-7f, 0x1.d94bbep-7f, 0x1.f25a44p-7f, 0x1.06155p-6f,
    0x1.135f3ep-6f, 0x1.210bb6p-6f, 0x1.2f1b8ap-6f, 0x1.3d8f84p-6f, 0x1.4c6866p-6f,
    0x1.5ba6fap-6f, 0x1.6b4c02p-6f, 0x1.7b584p-6f, 0x1.8bcc72p-6f, 0x1.9ca956p-6f,
    0x1.adefaap-6f, 0x1.bfa02p-6f, 0x1.d1bb72p-6f, 0x1.e44258p-6f, 0x1.f73582p-6f,
    0x1.054ad2p-5f, 0x1.0f31b8p-5f, 0x1.194fccp-5f, 0x1.23a55ep-5f, 0x1.2e32c6p-5f,
    0x1.38f85cp-5f, 0x1.43f678p-5f, 0x1.4f2d64p-5f, 0x1.5a9d76p-5f, 0x1.6647p-5f,
    0x1.722a56p-5f, 0x1.7e47c6p-5f, 0x1.8a9fa2p-5f, 0x1.973238p-5f, 0x1.a3ffdep-5f,
    0x1.b108d4p-5f, 0x1.be4d6ep-5f, 0x1.cbcdfcp-5f, 0x1.d98ac8p-5f, 0x1.e7841ep-5f,
    0x1.f5ba52p-5f, 0x1.0216cep-4f, 0x1.096f2ap-4f, 0x1.10e66p-4f, 0x1.187c94p-4f,
    0x1.2031ecp-4f, 0x1.28068ap-4f, 0x1.2ffa94p-4f, 0x1.380e2cp-4f, 0x1.404176p-4f,
    0x1.489496p-4f, 0x1.5107aep-4f, 0x1.599aep-4f, 0x1.624e5p-4f, 0x1.6b2224p-4f,
    0x1.741676p-4f, 0x1.7d2b6ap-4f, 0x1.866124p-4f, 0x1.8fb7c4p-4f, 0x1.992f6cp-4f,
    0x1.a2c83ep-4f, 0x1.ac8258p-4f, 0x1.b65ddep-4f, 0x1.c05aeep-4f, 0x1.ca79aap-4f,
    0x1.d4ba32p-4f, 0x1.df1ca4p-4f, 0x1.e9a122p-4f, 0x1.f447dp-4f, 0x1.ff10c2p-4f,
    0x1.04fe0ep-3f, 0x1.0a85p-3f, 0x1.101d46p-3f, 0x1.15c6fp-3f, 0x1.1b820ap-3f,
    0x1.214ea8p-3f, 0x1.272cd6p-3f, 0x1.2d1ca4p-3f, 0x1.331e2p-3f, 0x1.39315ap-3f,
    0x1.3f566p-3f, 0x1.458d46p-3f, 0x1.4bd612p-3f, 0x1.5230d8p-3f, 0x1.589dap-3f,
    0x1.5f1c82p-3f, 0x1.65ad88p-3f, 0x1.6c50c2p-3f, 0x1.73063cp-3f, 0x1.79ce06p-3f,
    0x1.80a82cp-3f, 0x1.8794bep-3f, 0x1.8e93c8p-3f, 0x1.95a55cp-3f, 0x1.9cc984p-3f,
    0x1.a4004ep-3f, 0x1.ab49ccp-3f, 0x1.b2a606p-3f, 0x1.ba1516p-3f, 0x1.c196f8p-3f,
    0x1.c92bcp-3f, 0x1.d0d37ep-3f, 0x1.d88e4p-3f, 0x1.e05c18p-3f, 0x1.e83d08p-3f,
    0x1.f0312p-3f, 0x1.f8387p-3f, 0x1.002984p-2f, 0x1.044078p-2f, 0x1.08611ap-2f,
    0x1.0c8b74p-2f, 0x1.10bf8ap-2f, 0x1.14fd64p-2f, 0x1.194506p-2f, 0x1.1d967ap-2f,
    0x1.21f1c2p-2f, 0x1.2656e8p-2f, 0x1.2ac5fp-2f, 0x1.2f3ee2p-2f, 0x1.33c1c4p-2f,
    0x1.384e9cp-2f, 0x1.3ce56ep-2f, 0x1.418644p-2f, 0x1.463124p-2f, 0x1.4ae61p-2f,
    0x1.4fa512p-2f, 0x1.546e3p-2f, 0x1.59416ep-2f, 0x1.5e1ed2p-2f, 0x1.630666p-2f,
    0x1.67f83p-2f, 0x1.6cf43p-2f, 0x1.71fa6ep-2f, 0x1.770af2p-2f, 0x1.7c25c2p-2f,
    0x1.814ae2p-2f, 0x1.867a5ap-2f, 0x1.8bb42ep-2f, 0x1.90f866p-2f, 0x1.964706p-2f,
    0x1.9ba016p-2f, 0x1.a1039ap-2f, 0x1.a67198p-2f, 0x1.abea16p-2f, 0x1.b16d1ap-2f,
    0x1.b6faa8p-2f, 0x1.bc92cap-2f, 0x1.c23582p-2f, 0x1.c7e2d6p-2f, 0x1.cd9acep-2f,
    0x1.d35d6cp-2f, 0x1.d92abap-2f, 0x1.df02bap-2f, 0x1.e4e574p-2f, 0x1.ead2ecp-2f,
    0x1.f0cb28p-2f, 0x1.f6ce2ep-2f, 0x1.fcdc04p-2f, 0x1.017a5ap-1f, 0x1.048c1cp-1f,
    0x1.07a34ep-1f, 0x1.0abff2p-1f, 0x1.0de20cp-1f, 0x1.11099ep-1f, 0x1.1436acp-1f,
    0x1.176936p-1f, 0x1.1aa14p-1f, 0x1.1ddecep-1f, 0x1.2121e2p-1f, 0x1.246a7cp-1f,
    0x1.27b8a2p-1f, 0x1.2b0c56p-1f, 0x1.2e659ap-1f, 0x1.31c472p-1f, 0x1.3528dep-1f,
    0x1.3892e2p-1f, 0x1.3c0282p-1f, 0x1.3f77bep-1f, 0x1.42f29cp-1f, 0x1.46731cp-1f,
    0x1.49f94p-1f, 0x1.4d850cp-1f, 0x1.511682p-1f, 0x1.54ada6p-1f, 0x1.584a7ap-1f,
    0x1.5bedp-1f, 0x1.5f953cp-1f, 0x1.63432ep-1f, 0x1.66f6d8p-1f, 0x1.6ab04p-1f,
    0x1.6e6f66p-1f, 0x1.72344cp-1f, 0x1.75fef8p-1f, 0x1.79cf6ap-1f, 0x1.7da5a4p-1f,
    0x1.8181a8p-1f, 0x1.85637cp-1f, 0x1.894b2p-1f, 0x1.8d3896p-1f, 0x1.912be2p-1f,
    0x1.952504p-1f, 0x1.992402p-1f, 0x1.9d28dcp-1f, 0x1.a13396p-1f, 0x1.a5443p-1f,
    0x1.a95aaep-1f, 0x1.ad7714p-1f, 0x1.b1996p-1f, 0x1.b5c19ap-1f, 0x1.b9efcp-1f,
    0x1.be23d8p-1f, 0x1.c25ddcp-1f, 0x1.c69ddep-1f, 0x1.cae3d2p-1f, 0x1.cf2fc6p-1f,
    0x1.d381acp-1f, 0x1.d7d99ap-1f, 0x1.dc377ep-1f, 0x1.e09b7p-1f, 0x1.e5055ep-1f,
    0x1.e9755cp-1f, 0x1.edeb5cp-1f, 0x1.f26772p-1f, 0x1.f6e98cp-1f, 0x1.fb71cp-1f, 0x1p+0f};

namespace {

constexpr float BYTE_FROM[256] = {
    0x0p+0f, 0x1.3e4568p-13f, 0x1.dd681cp-12f, 0x1.8dd6c2p-11f, 0x1.167cbap-10f,
    0x1.660e16p-10f, 0x1.b59f6ep-10f, 0x1.029864p-9f, 0x1.2a6112p-9f, 0x1.5229bep-9f,
    0x1.79f26cp-9f, 0x1.a1e5a2p-9f, 0x1.cbf734p-9f, 0x1.f86808p-9f, 0x1.13a0cp-8f,
    0x1.2c4666p-8f, 0x1.46297cp-8f, 0x1.614e62p-8f, 0x1.7db96cp-8f, 0x1.9b6ed8p-8f,
    0x1.ba72ccp-8f, 0x1.dac95cp-8f, 0x1.fc7688p-8f, 0x1.0fbf2p-7f, 0x1.21f232p-7f,
    0x1.34d664p-7f, 0x1.486d8ep-7f, 0x1.5cb98ep-7f, 0x1.71bc32p-7f, 0x1.877746p-7f,
    0x1.9dec8cp-7f, 0x1.b51dc4p-7f, 0x1.cd0ca8p-7f, 0x1.e5bae6p-7f, 0x1.ff2a24p-7f,
    0x1.0cae06p-6f, 0x1.1a292p-6f, 0x1.28072cp-6f, 0x1.3648f8p-6f, 0x1.44ef5p-6f,
    0x1.53faf2p-6f, 0x1.636ca8p-6f, 0x1.734532p-6f, 0x1.838552p-6f, 0x1.942dc6p-6f,
    0x1.a53f48p-6f, 0x1.b6ba9ap-6f, 0x1.c8a068p-6f, 0x1.daf16cp-6f, 0x1.edae5ep-6f,
    0x1.006bf8p-5f, 0x1.0a376cp-5f, 0x1.1439dcp-5f, 0x1.1e73a2p-5f, 0x1.28e514p-5f,
    0x1.338e8ap-5f, 0x1.3e7056p-5f, 0x1.498ad4p-5f, 0x1.54de48p-5f, 0x1.606b0cp-5f,
    0x1.6c3172p-5f, 0x1.7831ccp-5f, 0x1.846c68p-5f, 0x1.90e196p-5f, 0x1.9d91a6p-5f,
    0x1.aa7ce8p-5f, 0x1.b7a3a6p-5f, 0x1.c50632p-5f, 0x1.d2a4d4p-5f, 0x1.e07fdcp-5f,
    0x1.ee979cp-5f, 0x1.fcec4ep-5f, 0x1.05bf24p-4f, 0x1.0d26e8p-4f, 0x1.14ad98p-4f,
    0x1.1c535ap-4f, 0x1.24185p-4f, 0x1.2bfcap-4f, 0x1.34006cp-4f, 0x1.3c23d8p-4f,
    0x1.446708p-4f, 0x1.4cca2p-4f, 0x1.554d4p-4f, 0x1.5df08ep-4f, 0x1.66b42ep-4f,
    0x1.6f983ap-4f, 0x1.789cd8p-4f, 0x1.81c22cp-4f, 0x1.8b0854p-4f, 0x1.946f74p-4f,
    0x1.9df7aep-4f, 0x1.a7a12p-4f, 0x1.b16becp-4f, 0x1.bb5832p-4f, 0x1.c56614p-4f,
    0x1.cf95b2p-4f, 0x1.d9e72ap-4f, 0x1.e45a9ep-4f, 0x1.eef034p-4f, 0x1.f9a7fcp-4f,
    0x1.02411p-3f, 0x1.07bf5ep-3f, 0x1.0d4ef8p-3f, 0x1.12efeep-3f, 0x1.18a24ep-3f,
    0x1.1e6628p-3f, 0x1.243b8cp-3f, 0x1.2a2288p-3f, 0x1.301b2ap-3f, 0x1.362584p-3f,
    0x1.3c41a2p-3f, 0x1.426f96p-3f, 0x1.48af6ep-3f, 0x1.4f0134p-3f, 0x1.5564f8p-3f,
    0x1.5bdacep-3f, 0x1.6262cp-3f, 0x1.68fcdep-3f, 0x1.6fa93ap-3f, 0x1.7667dap-3f,
    0x1.7d38dp-3f, 0x1.841c28p-3f, 0x1.8b11f4p-3f, 0x1.921a42p-3f, 0x1.99351ep-3f,
    0x1.a06296p-3f, 0x1.a7a2b8p-3f, 0x1.aef592p-3f, 0x1.b65b32p-3f, 0x1.bdd3a4p-3f,
    0x1.c55ef8p-3f, 0x1.ccfd3ap-3f, 0x1.d4ae8p-3f, 0x1.dc72c6p-3f, 0x1.e44a24p-3f,
    0x1.ec34a6p-3f, 0x1.f4325ap-3f, 0x1.fc434cp-3f, 0x1.0233c4p-2f, 0x1.064f9p-2f,
    0x1.0a750ep-2f, 0x1.0ea444p-2f, 0x1.12dd3cp-2f, 0x1.171ff8p-2f, 0x1.1b6c82p-2f,
    0x1.1fc2ep-2f, 0x1.242316p-2f, 0x1.288d2cp-2f, 0x1.2d0128p-2f, 0x1.317f12p-2f,
    0x1.3606eep-2f, 0x1.3a98c2p-2f, 0x1.3f3496p-2f, 0x1.43da7p-2f, 0x1.488a54p-2f,
    0x1.4d444ap-2f, 0x1.52085ap-2f, 0x1.56d686p-2f, 0x1.5baed6p-2f, 0x1.609152p-2f,
    0x1.657e02p-2f, 0x1.6a74e4p-2f, 0x1.6f7602p-2f, 0x1.748164p-2f, 0x1.79970cp-2f,
    0x1.7eb704p-2f, 0x1.83e14ep-2f, 0x1.8915f4p-2f, 0x1.8e54fap-2f, 0x1.939e64p-2f,
    0x1.98f23cp-2f, 0x1.9e5084p-2f, 0x1.a3b944p-2f, 0x1.a92c82p-2f, 0x1.aeaa42p-2f,
    0x1.b4328ap-2f, 0x1.b9c562p-2f, 0x1.bf62cep-2f, 0x1.c50ad4p-2f, 0x1.cabd78p-2f,
    0x1.d07ac4p-2f, 0x1.d642b8p-2f, 0x1.dc155ep-2f, 0x1.e1f2bap-2f, 0x1.e7dad2p-2f,
    0x1.edcdacp-2f, 0x1.f3cb4cp-2f, 0x1.f9d3cp-2f, 0x1.ffe6fep-2f, 0x1.03028ap-1f,
    0x1.061704p-1f, 0x1.0930fp-1f, 0x1.0c504ep-1f, 0x1.0f7524p-1f, 0x1.129f74p-1f,
    0x1.15cf3ep-1f, 0x1.190488p-1f, 0x1.1c3f54p-1f, 0x1.1f7fa4p-1f, 0x1.22c57cp-1f,
    0x1.2610dcp-1f, 0x1.2961c8p-1f, 0x1.2cb844p-1f, 0x1.301452p-1f, 0x1.3375f2p-1f,
    0x1.36dd2ap-1f, 0x1.3a49fcp-1f, 0x1.3dbc6ap-1f, 0x1.413476p-1f, 0x1.44b224p-1f,
    0x1.483576p-1f, 0x1.4bbe6ep-1f, 0x1.4f4d1p-1f, 0x1.52e15cp-1f, 0x1.567b58p-1f,
    0x1.5a1b08p-1f, 0x1.5dc066p-1f, 0x1.616b7cp-1f, 0x1.651c4ap-1f, 0x1.68d2d2p-1f,
    0x1.6c8f18p-1f, 0x1.70511ep-1f, 0x1.7418e6p-1f, 0x1.77e674p-1f, 0x1.7bb9cap-1f,
    0x1.7f92eap-1f, 0x1.8371d6p-1f, 0x1.87569p-1f, 0x1.8b411ep-1f, 0x1.8f317ep-1f,
    0x1.9327b4p-1f, 0x1.9723c4p-1f, 0x1.9b25bp-1f, 0x1.9f2d7ap-1f, 0x1.a33b22p-1f,
    0x1.a74ebp-1f, 0x1.ab682p-1f, 0x1.af877ap-1f, 0x1.b3acbcp-1f, 0x1.b7d7ecp-1f,
    0x1.bc090ap-1f, 0x1.c0401ap-1f, 0x1.c47d22p-1f, 0x1.c8c016p-1f, 0x1.cd090cp-1f,
    0x1.d157f4p-1f, 0x1.d5ace2p-1f, 0x1.da07c6p-1f, 0x1.de68b6p-1f, 0x1.e2cfap-1f,
    0x1.e73c9ap-1f, 0x1.ebaf94p-1f, 0x1.f028a4p-1f, 0x1.f4a7b6p-1f, 0x1.f92ce2p-1f,
    0x1.fdb81cp-1f};

}  // namespace

namespace {

// The last byte whose least value is at most v.
std::uint8_t byte_by_search(float v) {
  const auto after = std::upper_bound(std::begin(BYTE_FROM) + 1, std::end(BYTE_FROM), v);
  return static_cast<std::uint8_t>(after - std::begin(BYTE_FROM) - 1);
}

// That byte for v = i / 4096: no byte of a v in [i, i + 1) / 4096 is
// below it, nor more than two above it (sRGB is steepest near 0, where a
// byte spans 1 / 3294).
constexpr int BINS = 4096;
std::array<std::uint8_t, BINS + 1> bin_starts() {
  std::array<std::uint8_t, BINS + 1> out{};
  for (int i = 0; i <= BINS; ++i) out[static_cast<std::size_t>(i)] = byte_by_search(static_cast<float>(i) / BINS);
  return out;
}

}  // namespace

std::uint8_t linear_to_srgb(float value) {
  const float v = std::clamp(value, 0.0f, 1.0f);
  if (std::isnan(v)) return byte_by_search(v);
  static const std::array<std::uint8_t, BINS + 1> starts = bin_starts();
  // v times a power of two is exact, so its bin's start is at most v.
  std::uint8_t b = starts[static_cast<std::size_t>(v * BINS)];
  while (b < 255 && BYTE_FROM[b + 1] <= v) ++b;
  return b;
}

rgb to_srgb(linear_rgb c) {
  return {linear_to_srgb(c.r), linear_to_srgb(c.g), linear_to_srgb(c.b)};
}

oklab to_oklab(linear_rgb c) {
  return oklab_of_roots(cube_root(cone_response(0, c)), cube_root(cone_response(1, c)),
                        cube_root(cone_response(2, c)));
}

#if defined(CGA_SSE2)
namespace {

// cube_root of two lanes of doubles, each the magnitude of a float that is
// neither 0 nor infinite nor NaN (cube_root's order of operations, two
// lanes at a time; only the table's entries are read lane by lane).
__m128d roots_of_magnitudes(__m128d d) {
  const __m128i bits = _mm_castpd_si128(d);
  const __m128i exponents = _mm_srli_epi64(bits, 52), pieces = _mm_srli_epi64(bits, 44);
  const auto e0 = static_cast<int>(_mm_cvtsi128_si32(exponents));
  const auto e1 = static_cast<int>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(exponents, exponents)));
  const auto p0 = static_cast<int>(_mm_cvtsi128_si32(pieces) & 0xFF);
  const auto p1 = static_cast<int>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(pieces, pieces)) & 0xFF);
  const cube_root_step& s0 = CUBE_ROOT_STEPS.at[e0 - 1022 + CUBE_ROOT_BIAS];
  const cube_root_step& s1 = CUBE_ROOT_STEPS.at[e1 - 1022 + CUBE_ROOT_BIAS];
  const cube_root_guess& g0 = CUBE_ROOT_GUESSES.at[s0.part][p0];
  const cube_root_guess& g1 = CUBE_ROOT_GUESSES.at[s1.part][p1];
  const __m128i mantissa = _mm_set1_epi64x(0x000FFFFFFFFFFFFF);
  const __m128d m = _mm_mul_pd(
      _mm_castsi128_pd(_mm_or_si128(_mm_and_si128(bits, mantissa), _mm_set1_epi64x(std::int64_t{1022} << 52))),
      _mm_setr_pd(s0.factor, s1.factor));
  const __m128d from = _mm_setr_pd(g0.from, g1.from);
  __m128d y = _mm_add_pd(_mm_setr_pd(g0.start, g1.start),
                         _mm_mul_pd(_mm_setr_pd(g0.slope, g1.slope), _mm_sub_pd(m, from)));
  const __m128d two = _mm_set1_pd(2.0);
  const __m128d y3 = _mm_mul_pd(_mm_mul_pd(y, y), y);
  y = _mm_mul_pd(y, _mm_div_pd(_mm_add_pd(y3, _mm_mul_pd(two, m)), _mm_add_pd(_mm_mul_pd(two, y3), m)));
  return _mm_mul_pd(y, _mm_setr_pd(s0.scale, s1.scale));
}

// cube_root of four lanes. A lane of 0, infinity or NaN comes back as it
// is, and takes the root of 1/2 meanwhile; the others, their magnitude's
// root with their sign.
__m128 cube_roots(__m128 x) {
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 magnitude = _mm_andnot_ps(sign, x);
  const __m128 plain = _mm_and_ps(_mm_cmpneq_ps(x, _mm_setzero_ps()),
                                  _mm_cmplt_ps(magnitude, _mm_set1_ps(INFINITY)));
  const __m128 taken = _mm_or_ps(_mm_and_ps(plain, magnitude), _mm_andnot_ps(plain, _mm_set1_ps(0.5f)));
  const __m128 low = _mm_cvtpd_ps(roots_of_magnitudes(_mm_cvtps_pd(taken)));
  const __m128 high = _mm_cvtpd_ps(roots_of_magnitudes(_mm_cvtps_pd(_mm_movehl_ps(taken, taken))));
  const __m128 roots = _mm_or_ps(_mm_movelh_ps(low, high), _mm_and_ps(sign, x));
  return _mm_or_ps(_mm_and_ps(plain, roots), _mm_andnot_ps(plain, x));
}

// A matrix's row k times (x, y, z), lane by lane, summed in the order
// cone_response and oklab_of_roots sum it.
__m128 weighed(const float (&k)[3], __m128 x, __m128 y, __m128 z) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(k[0]), x), _mm_mul_ps(_mm_set1_ps(k[1]), y)),
                    _mm_mul_ps(_mm_set1_ps(k[2]), z));
}

}  // namespace

void cube_roots(const float (&x)[4], float (&roots)[4]) {
  _mm_storeu_ps(roots, cube_roots(_mm_loadu_ps(x)));
}

void to_oklab(const linear_rgb (&c)[4], oklab (&labs)[4]) {
  const __m128 r = _mm_setr_ps(c[0].r, c[1].r, c[2].r, c[3].r);
  const __m128 g = _mm_setr_ps(c[0].g, c[1].g, c[2].g, c[3].g);
  const __m128 b = _mm_setr_ps(c[0].b, c[1].b, c[2].b, c[3].b);
  const __m128 l3 = cube_roots(weighed(OKLAB_LMS[0], r, g, b));
  const __m128 m3 = cube_roots(weighed(OKLAB_LMS[1], r, g, b));
  const __m128 s3 = cube_roots(weighed(OKLAB_LMS[2], r, g, b));
  alignas(16) float l[4], a[4], bb[4];
  _mm_store_ps(l, weighed(OKLAB_LAB[0], l3, m3, s3));
  _mm_store_ps(a, weighed(OKLAB_LAB[1], l3, m3, s3));
  _mm_store_ps(bb, weighed(OKLAB_LAB[2], l3, m3, s3));
  for (int k = 0; k < 4; ++k) labs[k] = {l[k], a[k], bb[k]};
}

#else

void cube_roots(const float (&x)[4], float (&roots)[4]) {
  for (int k = 0; k < 4; ++k) roots[k] = cube_root(x[k]);
}

void to_oklab(const linear_rgb (&c)[4], oklab (&labs)[4]) {
  for (int k = 0; k < 4; ++k) labs[k] = to_oklab(c[k]);
}

#endif
