// cgapcx show: reads a CGA picture, finds its palette in the colour map (or
// takes the one given) and writes the screen's view of it as a PNG.
#include <algorithm>
#include <cstdio>
#include <string>

#include "commands.h"
#include "files.h"
#include "message.h"
#include "picture_input.h"
#include "png.h"
#include "render.h"

namespace {

constexpr long long MOST_SHOWN = 640LL * 16 * 480 * 16;

command_end fail(std::FILE* err, const std::string& name, const std::string& why) {
  message::report(err, name, why);
  return {1, {}};
}

// Why the picture is no CGA picture to show, or nothing.
std::string not_cga(const pcx_picture& p) {
  if (!p.indices.empty() && p.planes == 1 && (p.bits_per_pixel == 1 || p.bits_per_pixel == 2))
    return {};
  if (p.bits_per_pixel == 0) return "not a CGA picture but a PNG; cgapcx make converts it";
  return "not a CGA picture (" + std::to_string(p.bits_per_pixel) + " bits per pixel in " +
         std::to_string(p.planes) + (p.planes == 1 ? " plane" : " planes") +
         "); cgapcx make converts it";
}

// The colours to show the picture in: the options' over the colour map's,
// the BIOS's where the map is empty.
std::optional<cga_choice> choice_for(const pcx_picture& p, const show_options& o) {
  const bool empty_map =
      std::all_of(p.colour_map.begin(), p.colour_map.end(), [](std::uint8_t b) { return b == 0; });
  std::optional<cga_choice> choice = empty_map
                                         ? cga_choice::bios_default(p.bits_per_pixel)
                                         : choice_from_colour_map(p.colour_map.data(),
                                                                  p.bits_per_pixel);
  if (o.palette)
    choice = cga_choice::four_colours(o.palette->palette, o.palette->high,
                                      choice ? choice->background() : 0);
  if (choice && o.background) choice = choice->with_background(*o.background);
  if (choice && o.foreground) choice = choice->with_foreground(*o.foreground);
  return choice;
}

}  // namespace

command_end run_show(const show_options& o, std::FILE* err) {
  const pcx_picture p = read_picture(o.picture);
  if (!p.error.empty()) return fail(err, o.picture, p.error);
  if (const std::string why = not_cga(p); !why.empty()) return fail(err, o.picture, why);

  const bool wide = p.bits_per_pixel == 1;
  if (wide && (o.palette || o.background))
    return usage_error(
        "--palette and --background are for 2 bits per pixel; a 1-bit picture takes "
        "--foreground");
  if (!wide && o.foreground)
    return usage_error(
        "--foreground is for 1 bit per pixel; a 2-bit picture takes --palette and --background");
  const std::optional<cga_choice> choice = choice_for(p, o);
  if (!choice)
    return fail(err, o.picture,
                wide ? "the colour map names no CGA foreground; give --foreground"
                     : "the colour map names no CGA palette; give --palette and --background");

  // As large as the largest screen at the largest zoom, stretched; a PCX of
  // another size could ask for far more.
  const long long out_width = static_cast<long long>(p.image.width) * o.scale;
  const long long out_height =
      o.aspect ? out_width * 3 / 4 : static_cast<long long>(p.image.height) * o.scale;
  if (out_width * out_height > MOST_SHOWN)
    return fail(err, o.picture,
                "too large to show: " + std::to_string(out_width) + " x " +
                    std::to_string(out_height) + " pixels");
  if (same_file(o.picture, o.output))
    return fail(err, o.output, "output would overwrite the picture");
  const output_refusal refusal =
      refuse_output(o.output, ".png", "a PNG", "cgapcx show PICTURE OUTPUT.png");
  if (refusal.usage) return usage_error(refusal.why);
  if (!refusal.why.empty()) {
    message::report_plain(err, refusal.why);
    return {1, {}};
  }
  const rgb_image shown =
      render(p.indices, p.image.width, p.image.height, *choice, o.scale, o.aspect);
  const std::vector<std::uint8_t> png = write_png(shown);
  if (png.empty()) return fail(err, o.output, "Cannot allocate memory");
  const std::string error = replace_file(o.output, png);
  if (!error.empty()) return fail(err, o.output, error);
  message::report(err, o.output,
                  std::to_string(shown.width) + " x " + std::to_string(shown.height) + ", mode " +
                      std::to_string(choice->mode()) + ", " + choice->describe());
  return {0, {}};
}
