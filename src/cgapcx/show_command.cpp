// cgapcx show: reads a CGA picture, finds its palette in the colour map (or
// takes the one given) and writes the screen's view of it as a PNG.
#include <algorithm>
#include <cstdio>
#include <string>

#include "commands.h"
#include "file_io.h"
#include "pcx_codec.h"
#include "picture_input.h"
#include "png_io.h"
#include "render.h"

namespace {

constexpr int USAGE_ERROR = 2;
// 78,643,200 pixels: 640 x 480 at 16 times in each direction. The LL suffix makes the comparison
// below run in long long.
constexpr long long MOST_SHOWN = 640LL * 16 * 480 * 16;

// Gives back the exit status 1, so a caller can report and leave in one return statement; wrong
// options give USAGE_ERROR instead.
int fail(std::FILE* err, const std::string& name, const std::string& why) {
  std::fprintf(err, "cgapcx: %s: %s\n", name.c_str(), why.c_str());
  return 1;
}

}  // namespace

// Nothing is written until the picture, the options, the colours and the output size have passed
// their checks. Messages go to err, the closing success line included.
int run_show(const show_options& o, std::FILE*, std::FILE* err) {
  const pcx_picture p = read_picture(o.picture);
  if (!p.error.empty()) return fail(err, o.picture, p.error);
  // Past this check the picture is one plane of 1 or 2 bits, so below, not wide means exactly 2
  // bits per pixel.
  if (p.indices.empty() || p.planes != 1 || (p.bits_per_pixel != 1 && p.bits_per_pixel != 2))
    return fail(err, o.picture,
                p.bits_per_pixel == 0
                    ? "not a CGA picture but a PNG; cgapcx make converts it"
                    : "not a CGA picture (" + std::to_string(p.bits_per_pixel) +
                          " bits per pixel in " + std::to_string(p.planes) +
                          (p.planes == 1 ? " plane" : " planes") + "); cgapcx make converts it");

  const bool wide = p.bits_per_pixel == 1;
  if (wide && (!o.palette.empty() || !o.background.empty())) {
    std::fputs(
        "cgapcx: --palette and --background are for 2 bits per pixel; a 1-bit picture "
        "takes --foreground (see cgapcx --help)\n",
        err);
    return USAGE_ERROR;
  }
  if (!wide && !o.foreground.empty()) {
    std::fputs(
        "cgapcx: --foreground is for 1 bit per pixel; a 2-bit picture takes --palette "
        "and --background (see cgapcx --help)\n",
        err);
    return USAGE_ERROR;
  }

  // A map of zeros says nothing; the BIOS sets up palette 1 high on black,
  // and white on black in 640 x 200.
  const bool empty_map =
      std::all_of(p.colour_map.begin(), p.colour_map.end(), [](std::uint8_t b) { return b == 0; });
  std::optional<cga_choice> choice;
  if (empty_map) {
    choice = cga_choice{};
    choice->high = true;
    if (wide) choice->mode = 6;
  } else {
    choice = choice_from_colour_map(p.colour_map.data(), p.bits_per_pixel);
  }
  // A palette given replaces the whole choice but keeps the map's background, or 0 when the map
  // named none. The first character is the palette's digit, and anything after it means high: "0"
  // over a map with background 3 gives mode 4, palette 0, low, on 3.
  if (!o.palette.empty()) {
    const int background = choice ? choice->background : 0;
    choice = cga_choice{};
    choice->palette = o.palette[0] - '0';
    choice->mode = choice->palette == 2 ? 5 : 4;
    choice->high = o.palette.size() > 1;
    choice->background = background;
  }
  if (!choice)
    return fail(err, o.picture,
                wide ? "the colour map names no CGA foreground; give --foreground"
                     : "the colour map names no CGA palette; give --palette and --background");
  // This comes after the palette step, which would otherwise overwrite the background given.
  // std::stoi throws on text that does not start with a number, so the options must hold numbers
  // by now.
  if (!o.background.empty()) choice->background = std::stoi(o.background);
  if (!o.foreground.empty()) choice->foreground = std::stoi(o.foreground);

  // As large as the largest screen at the largest zoom, stretched; a PCX of
  // another size could ask for far more.
  const long long out_width = static_cast<long long>(p.image.width) * o.scale;
  // With aspect the height follows from the width alone, at 4:3: 320 x 200 at scale 2 becomes 640
  // x 480, not 640 x 400.
  const long long out_height =
      o.aspect ? out_width * 3 / 4 : static_cast<long long>(p.image.height) * o.scale;
  if (out_width * out_height > MOST_SHOWN)
    return fail(err, o.picture,
                "too large to show: " + std::to_string(out_width) + " x " +
                    std::to_string(out_height) + " pixels");
  // Has to precede replace_file, which would put the PNG in place of the source picture.
  if (same_file(o.picture, o.output))
    return fail(err, o.output, "output would overwrite the picture");
  const rgb_image shown =
      render(p.indices, p.image.width, p.image.height, *choice, o.scale, o.aspect);
  const std::string error = replace_file(o.output, write_png(shown));
  if (!error.empty()) return fail(err, o.output, error);
  std::fprintf(err, "cgapcx: %s: %d x %d, mode %d, %s\n", o.output.c_str(), shown.width,
               shown.height, choice->mode, describe(*choice).c_str());
  return 0;
}
