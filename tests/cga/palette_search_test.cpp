// The palette search's choice, runner-up and error figures pinned on noise:
// pictures of random colours, where every rule of the search (how a photo's
// colours are merged, how near the mixes come, which candidates are tried
// dithered) shows in the figures, so that a change to any of them is seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "images.h"
#include "palette_search.h"

namespace {

choice_request request_of(int kind) {
  choice_request r;
  if (kind == 1) r.wide = true;
  if (kind == 2) r.palette = 0;
  if (kind == 3) r.background = 0;  // as make asks for a picture with clear pixels
  return r;
}

const char* dither_name(dither_kind d) {
  switch (d) {
    case dither_kind::none: return "none";
    case dither_kind::ordered: return "ordered";
    case dither_kind::floyd_steinberg: return "floyd_steinberg";
    case dither_kind::atkinson: return "atkinson";
    case dither_kind::best: return "best";
  }
  return "?";
}

struct noise_case {
  const char* name;
  const rgb_image& image;
  int request;  // 0 any of modes 4 and 5, 1 mode 6, 2 palette 0, 3 background 0
  dither_kind dither;
  const char* choice;
  const char* runner_up;
  double mean_error;
  double dithered_error;  // of the picture handed back, or -1 for none
};

void expect_fits(const std::vector<noise_case>& cases) {
  for (const noise_case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + ", request " + std::to_string(k.request) + ", dither " +
                 dither_name(k.dither));
    const palette_fit fit =
        choose_palette(k.image, candidate_choices(request_of(k.request)), k.dither);
    EXPECT_EQ(fit.choice.describe(), k.choice);
    ASSERT_TRUE(fit.runner_up);
    EXPECT_EQ(fit.runner_up->describe(), k.runner_up);
    // Far closer than any change to the search leaves it, and loose enough
    // for the sums to be taken in another order.
    EXPECT_NEAR(fit.mean_error, k.mean_error, 1e-9);
    ASSERT_EQ(static_cast<bool>(fit.dithered), k.dithered_error >= 0);
    if (fit.dithered) {
      EXPECT_NEAR(fit.dithered->mean_error, k.dithered_error, 1e-9);
    }
  }
}

using d = dither_kind;

// Up to 4,096 colours are searched colour by colour; a picture under 64
// pixels wide or high is tried dithered at its own size, and one a row high
// is not tried at all.
TEST(palette_search, choice_runner_up_and_error_on_few_colours) {
  const rgb_image small = noise_picture(1, 12, 9, true);
  const rgb_image wider = noise_picture(1, 24, 16, true);
  const rgb_image row = noise_picture(1, 40, 1, false);
  const rgb_image colours4096 = distinct_colours_picture(4096);
  expect_fits({
      {"12 x 9", small, 0, d::none, "palette 1, background 8", "palette 1, background 6",
       0.11178253908400182, -1},
      {"12 x 9", small, 0, d::ordered, "palette 2, background 10", "palette 0 high, background 1",
       0.081454204439392539, 0.14866194039307259},
      {"12 x 9", small, 0, d::floyd_steinberg, "palette 2, background 10",
       "palette 0 high, background 1", 0.081454204439392539, 0.18474412875043023},
      {"12 x 9", small, 0, d::atkinson, "palette 1, background 10", "palette 2, background 10",
       0.13320746767783054, 0.1250732619729307},
      {"12 x 9", small, 1, d::floyd_steinberg, "foreground 7", "foreground 15",
       0.13135783965526907, 0.279894410736031},
      {"12 x 9", small, 2, d::none, "palette 0, background 7", "palette 0, background 3",
       0.11713480381984953, -1},
      {"24 x 16", wider, 0, d::ordered, "palette 2, background 10", "palette 0 high, background 1",
       0.08515930499609875, 0.14170480597870969},
      {"a row", row, 0, d::ordered, "palette 0 high, background 1", "palette 0 high, background 8",
       0.10100339211989195, -1},
      {"4096 colours", colours4096, 0, d::none, "palette 1, background 8",
       "palette 1, background 10", 0.15389059722940601, -1},
      {"4096 colours", colours4096, 0, d::ordered, "palette 0 high, background 1",
       "palette 0 high, background 9", 0.10571134818630991, -1},
  });
}

// Dark noise with a red cast: palettes 0 and 2 on black, which both hold
// red, show it equally well, and better than the others.
rgb_image dark_red_noise() {
  picture_noise noise{1};
  return image_of(70, 64, [&](int, int) {
    const auto r = static_cast<std::uint8_t>(noise.next() % 36 + 18);
    const auto g = static_cast<std::uint8_t>(noise.next() % 36);
    return rgb{r, g, static_cast<std::uint8_t>(noise.next() % 36)};
  });
}

// More colours are merged into cells first.
TEST(palette_search, choice_runner_up_and_error_on_many_colours) {
  const rgb_image large = noise_picture(1, 70, 64, true);
  const rgb_image colours4097 = distinct_colours_picture(4097);
  const rgb_image dark_red = dark_red_noise();
  expect_fits({
      // Of the two equal best, the first is chosen and the other is the
      // runner-up.
      {"dark red", dark_red, 0, d::none, "palette 0, background 0", "palette 2, background 0",
       0.21249689722566734, -1},
      {"70 x 64", large, 0, d::none, "palette 1, background 8", "palette 1, background 11",
       0.10254288791495908, -1},
      {"4097 colours", colours4097, 0, d::none, "palette 1, background 8",
       "palette 1, background 10", 0.15837228629086614, -1},
      {"4097 colours", colours4097, 0, d::ordered, "palette 0 high, background 1",
       "palette 0 high, background 8", 0.11089116696910853, -1},
      {"70 x 64", large, 1, d::ordered, "foreground 7", "foreground 15", 0.12644722775678793, -1},
  });
}

// Pictures 64 pixels wide and high or more are tried dithered at half their
// size.
TEST(palette_search, choice_runner_up_and_error_tried_at_half_size) {
  const rgb_image large = noise_picture(1, 70, 64, true);
  expect_fits({
      {"70 x 64", large, 0, d::ordered, "palette 2, background 10", "palette 0 high, background 1",
       0.076172408935318792, -1},
      {"70 x 64", large, 0, d::floyd_steinberg, "palette 0 high, background 1",
       "palette 2, background 10", 0.069992615656062421, 0.21089045613480267},
      {"70 x 64", large, 0, d::atkinson, "palette 2, background 10", "palette 1, background 10",
       0.11947306817278981, 0.1231433400014274},
  });
}

// Two columns of dark red and one of pale yellow, over and over: at half
// size, pairs of columns fall across the stripes, and the trials still see
// a third of yellow.
rgb_image stripes() {
  return image_of(66, 64, [](int x, int) {
    return x % 3 == 2 ? rgb{0xFB, 0xF9, 0x88} : rgb{0x5C, 0x0D, 0x11};
  });
}

TEST(palette_search, choice_runner_up_and_error_tried_at_half_size_on_more_pictures) {
  const rgb_image striped = stripes();
  const rgb_image large4 = noise_picture(4, 70, 64, true);
  const rgb_image opaque = noise_picture(2, 70, 64, false);
  const rgb_image square1 = noise_picture(1, 64, 64, true);
  const rgb_image square3 = noise_picture(3, 64, 64, true);
  expect_fits({
      {"70 x 64, seed 4", large4, 0, d::ordered, "palette 1, background 10",
       "palette 0 high, background 1", 0.084923045424792273, -1},
      {"70 x 64, opaque", opaque, 0, d::floyd_steinberg, "palette 0 high, background 1",
       "palette 0 high, background 9", 0.10546519116708485, 0.32139216707104684},
      {"64 x 64", square1, 0, d::atkinson, "palette 2, background 10", "palette 1, background 10",
       0.11931589450352931, 0.12332627426599174},
      {"64 x 64, seed 3", square3, 0, d::floyd_steinberg, "palette 0 high, background 1",
       "palette 2, background 10", 0.071677730275541918, 0.22202063572535735},
      {"stripes", striped, 0, d::ordered, "palette 0 high, background 0",
       "palette 2, background 0", 0.058346658075849211, -1},
  });
}

// A grey ramp in squares of 8 pixels, between clear squares of pure red:
// tried at a quarter of its size, a square each 2 x 2, where the clear red
// must stay clear (taken for opaque, it would draw the choice to red).
rgb_image ramp_between_clear_red() {
  rgb_image out = image_of(320, 200, [](int x, int y) {
    const auto v = static_cast<std::uint8_t>(x * 255 / 319);
    return (x / 8 + y / 8) % 2 != 0 ? rgb{v, v, v} : rgb{0xFF, 0, 0};
  });
  out.alpha.resize(out.pixels.size());
  for (std::size_t i = 0; i < out.alpha.size(); ++i) {
    const std::size_t x = i % 320, y = i / 320;
    out.alpha[i] = (x / 8 + y / 8) % 2 != 0 ? 255 : 0;
  }
  return out;
}

TEST(palette_search, choice_runner_up_and_error_tried_at_a_quarter_of_the_size) {
  const rgb_image ramp = ramp_between_clear_red();
  expect_fits({
      {"ramp between clear red", ramp, 3, d::atkinson, "palette 2, background 0", "palette 2 high, background 0",
       0.073069777839142258, 0.090840932785067705},
  });
}

// Soft waves of hue and light around a dark grey, with grain: integer
// sums only, so the same picture on every system. Tried at a quarter of
// its size, the near palettes rank as the blurred error of the whole picture
// does (palette 1 on black: 0.0580, against palette 2's 0.0601); at an
// eighth, the grain averaged away, Floyd-Steinberg and ordered dithering
// both took palette 2.
rgb_image dark_waves() {
  const auto wave = [](int v, int period) {  // 0 to 255 and back, over period
    v %= period;
    return std::abs(v - period / 2) * 510 / period;
  };
  picture_noise noise{1};
  return image_of(320, 200, [&](int x, int y) {
    std::uint8_t v[3];
    for (int c = 0; c < 3; ++c) {
      const int swing = wave(x + c * 37 + 13 + wave(y, 51) / 8, 69) - 128;
      const int fade = wave(y + c * 29, 153);
      const int grain = (noise.next() - 128) / 8;
      v[c] = static_cast<std::uint8_t>(std::clamp(50 + swing * 50 / 128 * fade / 255 + grain, 0, 255));
    }
    return rgb{v[0], v[1], v[2]};
  });
}

TEST(palette_search, choice_runner_up_and_error_tried_at_a_quarter_of_the_size_on_dark_waves) {
  const rgb_image waves = dark_waves();
  expect_fits({
      {"dark waves", waves, 0, d::floyd_steinberg, "palette 1, background 0", "palette 2, background 0",
       0.087138817892255624, 0.33103915981808679},
      {"dark waves", waves, 0, d::ordered, "palette 1, background 0", "palette 2, background 0",
       0.087138817892255624, -1},
  });
}

}  // namespace
