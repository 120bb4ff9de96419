// cgapcx make: reads a PNG or PCX, fits it to the screen if asked, chooses
// the palette, maps or dithers the pixels and writes the CGA picture.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "commands.h"
#include "file_io.h"
#include "fit.h"
#include "pcx_codec.h"
#include "picture_input.h"
#include "quantize.h"

namespace {

constexpr int USAGE_ERROR = 2;

int fail(std::FILE* err, const std::string& name, const std::string& why) {
  std::fprintf(err, "cgapcx: %s: %s\n", name.c_str(), why.c_str());
  return 1;
}

// An empty result leaves the colour open, so that candidate_choices tries every value for it.
std::optional<int> colour_number(const std::string& text) {
  if (text == "auto") return std::nullopt;
  return std::stoi(text);  // main.cpp admits only auto and 0..15
}

dither_kind dither_of(const std::string& name) {
  if (name == "ordered") return dither_kind::ordered;
  if (name == "floyd-steinberg") return dither_kind::floyd_steinberg;
  if (name == "atkinson") return dither_kind::atkinson;
  return dither_kind::none;
}

// The buffer holds exactly the sign, six digits and the closing zero: brown gives #AA5500.
std::string hex(rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

}  // namespace

// Every check that can refuse the picture comes before replace_file, so a refused input writes no
// output.
int run_make(const make_options& o, std::FILE*, std::FILE* err) {
  const pcx_picture input = read_picture(o.input);
  if (!input.error.empty()) return fail(err, o.input, input.error);
  rgb_image image = input.image;

  // Under auto only an input of exactly 640 x 200 selects the wide screen; one of 640 x 400 counts
  // as 320 x 200 and then needs --fit.
  const bool wide =
      o.mode == "640" || (o.mode == "auto" && image.width == 640 && image.height == SCREEN_HEIGHT);
  // This can't be checked while parsing, since under auto the screen depends on the size of the
  // picture just read.
  if (wide && (o.palette != "auto" || o.background != "auto")) {
    std::fputs(
        "cgapcx: --palette and --background are for 320 x 200; 640 x 200 takes "
        "--foreground (see cgapcx --help)\n",
        err);
    return USAGE_ERROR;
  }
  if (!wide && o.foreground != "auto") {
    std::fputs(
        "cgapcx: --foreground is for 640 x 200 (--mode 640); 320 x 200 takes --palette "
        "and --background (see cgapcx --help)\n",
        err);
    return USAGE_ERROR;
  }
  const int width = wide ? 640 : 320;
  if (image.width != width || image.height != SCREEN_HEIGHT) {
    if (!o.fit)
      return fail(err, o.input,
                  std::to_string(image.width) + " x " + std::to_string(image.height) +
                      ", not the screen's " + std::to_string(width) + " x 200 (--fit scales it)");
    image = fit_to_screen(image, width, SCREEN_HEIGHT);
  }

  choice_request request;
  request.wide = wide;
  // "1-high" gives palette 1 and high true. A plain "1" sets high to false, which limits the
  // search to the low form; auto leaves both empty, so both forms are tried.
  if (o.palette != "auto") {
    request.palette = o.palette[0] - '0';
    request.high = o.palette.size() > 1;
  }
  request.background = colour_number(o.background);
  request.foreground = colour_number(o.foreground);
  // The palette is chosen from the fitted image, so its colours are weighed by the pixels they
  // have on the screen, not in the input.
  const palette_fit fit = choose_palette(image, candidate_choices(request), dither_of(o.dither));

  if (o.exact) {
    // The fitted image is searched, so the position reported is one on the screen.
    if (const auto miss = first_colour_outside(image, fit.choice)) {
      const std::string where = " at " + std::to_string(miss->x) + "," + std::to_string(miss->y);
      // Opacity is looked at first because a partly transparent pixel is a miss even when its
      // colour is in the palette.
      if (miss->alpha != 255)
        return fail(err, o.input,
                    "pixel " + hex(miss->colour) + " with opacity " + std::to_string(miss->alpha) +
                        where + " is partly transparent (--exact)");
      return fail(err, o.input,
                  "colour " + hex(miss->colour) + where + " is not in " + describe(fit.choice) +
                      " (--exact)");
    }
  }

  if (same_file(o.input, o.output)) return fail(err, o.output, "output would overwrite the input");
  const quantized q = quantize(image, fit.choice, dither_of(o.dither));
  const std::string error = replace_file(o.output, write_cga_pcx(q.indices, fit.choice));
  if (!error.empty()) return fail(err, o.output, error);
  // Colours are counted in input.image, which fitting leaves as it was read; the fitted copy may
  // have other colours.
  std::fprintf(err, "cgapcx: %s: mode %d, %s; %zu input colours; mean error %.4f (Oklab)\n",
               o.output.c_str(), fit.choice.mode, describe(fit.choice).c_str(),
               count_colours(input.image), q.mean_error);
  return 0;
}
