// The colour rules the sprite and tile commands share with make, on small
// pictures: which pixels the choice sees, what the mask's pixels become, and
// what --exact refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images.h"
#include "picture_choice.h"

namespace {

constexpr rgb WHITE{0xFF, 0xFF, 0xFF}, BLACK{0, 0, 0}, RED{0xFF, 0, 0}, GREY{0x80, 0x80, 0x80},
    CYAN{0x55, 0xFF, 0xFF};

rgb_image picture(int width, const std::vector<rgb>& pixels) {
  rgb_image image;
  image.width = width;
  image.height = static_cast<int>(pixels.size()) / width;
  image.pixels = pixels;
  return image;
}

std::vector<bool> hidden(std::size_t pixels, const std::vector<std::size_t>& at) {
  std::vector<bool> mask(pixels);
  for (const std::size_t i : at) mask[i] = true;
  return mask;
}

std::string digits(const std::vector<std::uint8_t>& values) {
  std::string out;
  for (const std::uint8_t v : values) out += static_cast<char>('0' + v);
  return out;
}

TEST(choose_art_values, sees_the_shown_pixels_alone_and_gives_the_mask_the_background) {
  rgb_image faint = picture(8, std::vector<rgb>(8, WHITE));
  faint.alpha = {64, 64, 64, 64, 255, 64, 64, 64};
  rgb_image faint_black = picture(8, {BLACK, BLACK, BLACK, BLACK, CYAN, CYAN, CYAN, CYAN,  //
                                      BLACK, BLACK, BLACK, BLACK, CYAN, CYAN, CYAN, CYAN});
  faint_black.alpha.assign(16, 255);
  faint_black.alpha[9] = 1;
  // A checkerboard is no flat art; its opacity is all 255.
  rgb_image checker = picture(4, {RED, WHITE, BLACK, WHITE, WHITE, BLACK, WHITE, BLACK});
  checker.alpha.assign(8, 255);
  const rgb_image noise = noise_picture(4, 16, 4, true);
  std::vector<std::size_t> every_fifth;
  for (std::size_t i = 0; i < noise.pixels.size(); i += 5) every_fifth.push_back(i);
  const rgb_image white_first = picture(8, {WHITE, BLACK, BLACK, BLACK, BLACK, BLACK, BLACK, BLACK});
  const rgb_image red_hidden = picture(8, {BLACK, RED, WHITE, BLACK, BLACK, WHITE, BLACK, BLACK});
  const rgb_image red_first = picture(4, {RED, GREY, GREY, GREY, WHITE, GREY, GREY, BLACK});
  const rgb_image grey = picture(6, {GREY, GREY, RED, GREY, GREY, GREY, RED, GREY, GREY, GREY, GREY, GREY});
  const rgb_image art = picture(8, {RED, BLACK, BLACK, BLACK, CYAN, CYAN, CYAN, CYAN,  //
                                    BLACK, BLACK, BLACK, BLACK, CYAN, CYAN, CYAN, CYAN,  //
                                    BLACK, BLACK, BLACK, BLACK, CYAN, CYAN, CYAN, CYAN});
  choice_request any, palette_1_high;
  palette_1_high.palette = 1;
  palette_1_high.high = true;
  using d = dither_kind;
  const struct {
    const char* name;
    const rgb_image& image;
    std::vector<bool> mask;
    const choice_request& request;
    dither_kind dither;
    bool exact;
    const char* choice;
    const char* error;
    const char* values;  // when not refused
  } cases[] = {
      // The first pixel counts: without its white, black alone fits the
      // first candidate.
      {"white first", white_first, {}, any, d::none, false, "palette 1 high, background 0", "",
       "30000000"},
      {"white first", white_first, {}, any, d::none, true, "palette 1 high, background 0", "",
       "30000000"},
      {"white first", white_first, {}, any, d::floyd_steinberg, false,
       "palette 1 high, background 0", "", "30000000"},
      // A hidden pixel does not count.
      {"red hidden", red_hidden, hidden(8, {1}), any, d::none, false,
       "palette 1 high, background 0", "", "00300300"},
      {"red hidden", red_hidden, hidden(8, {1}), any, d::none, true,
       "palette 1 high, background 0", "", "00300300"},
      {"red hidden first", red_first, hidden(8, {0}), any, d::none, false,
       "palette 1, background 0", "", "01113110"},
      {"red hidden first", red_first, hidden(8, {0}), any, d::none, true, "palette 1, background 0",
       "colour #808080 at 1,0 is not in palette 1, background 0 (--exact)", ""},
      {"red hidden first", red_first, hidden(8, {0}), palette_1_high, d::floyd_steinberg, false,
       "palette 1 high, background 0", "", "00303000"},
      {"grey art", grey, hidden(12, {2, 6}), palette_1_high, d::none, false,
       "palette 1 high, background 0", "", "330333033333"},
      {"grey art", grey, hidden(12, {2, 6}), palette_1_high, d::none, true,
       "palette 1 high, background 0",
       "colour #808080 at 0,0 is not in palette 1 high, background 0 (--exact)", ""},
      // One pixel shown is still chosen for: white on white.
      {"one shown", picture(2, {WHITE, BLACK}), hidden(2, {1}), any, d::floyd_steinberg, false,
       "palette 1, background 15", "", "00"},
      // Opacity counts: white at a quarter is a dark grey on black, or
      // fades into a white background.
      {"faint white", faint, {}, any, d::floyd_steinberg, false, "palette 1, background 15", "",
       "00000000"},
      {"opacity 1", faint_black, {}, palette_1_high, d::none, true, "palette 1 high, background 0",
       "pixel #000000 with opacity 1 at 1,1 is partly transparent (--exact)", ""},
      // The first pixel's mask is kept, and --exact passes it as the
      // background, not as red nor as a partly transparent pixel.
      {"art, first hidden", art, hidden(24, {0}), palette_1_high, d::none, false,
       "palette 1 high, background 0", "", "022211112222111122221111"},
      {"art, first hidden", art, hidden(24, {0}), palette_1_high, d::none, true,
       "palette 1 high, background 0", "", "022211112222111122221111"},
      {"checker, first hidden", checker, hidden(8, {0}), palette_1_high, d::none, false,
       "palette 1 high, background 0", "", "03033030"},
      {"checker, first hidden", checker, hidden(8, {0}), palette_1_high, d::none, true,
       "palette 1 high, background 0", "", "03033030"},
      {"noise", noise, hidden(64, every_fifth), any, d::none, false, "palette 1, background 8", "",
       "0200100203030020120001103023000013000300031000020003003000000000"},
      {"noise", noise, hidden(64, every_fifth), any, d::none, true, "palette 1, background 8",
       "pixel #D00C9C with opacity 128 at 1,0 is partly transparent (--exact)", ""},
      {"noise", noise, hidden(64, every_fifth), any, d::floyd_steinberg, false,
       "palette 2, background 1", "",
       "0010000203030012302031303032120003202030033010020003001000000000"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.name) + (k.exact ? ", --exact" : "") + ", dither " +
                 std::to_string(static_cast<int>(k.dither)));
    const art_values out = choose_art_values(k.image, k.mask, k.request, k.dither, k.exact);
    EXPECT_EQ(out.choice.describe(), k.choice);
    EXPECT_EQ(out.error, k.error);
    // A refusal ends the run, so its values are not looked at.
    if (out.error.empty()) {
      EXPECT_EQ(digits(out.values), k.values);
    }
  }
}

}  // namespace
