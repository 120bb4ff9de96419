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

// The largest PNG shown: 2560 x 1920, mode 6 at --scale 4 or 320 x 200 at
// --scale 8, stretched. Larger would take more memory and time than a
// preview is worth.
constexpr long long MOST_SHOWN_WIDTH = 2560, MOST_SHOWN_HEIGHT = 1920;

command_end fail(std::FILE* err, const std::string& name, const std::string& why) {
  message::report(err, name, why);
  return {1, {}};
}

// Why the picture is no CGA picture to show, or nothing: told from its
// header, before its data is read.
std::string not_cga(const picture_source& s) {
  if (s.png()) return "not a CGA picture but a PNG; cgapcx make converts it";
  const pcx_header& h = s.header();
  if (h.planes == 1 && (h.bits_per_pixel == 1 || h.bits_per_pixel == 2)) return {};
  return "not a CGA picture (" + std::to_string(h.bits_per_pixel) + " bits per pixel in " +
         std::to_string(h.planes) + (h.planes == 1 ? " plane" : " planes") +
         "); cgapcx make converts it";
}

// Why a PNG of the picture at the zoom asked for is not made, or nothing.
std::string too_large(int width, int height, const show_options& o) {
  const shown_size size = shown_size_of(width, height, o.scale, o.aspect);
  if (size.width * size.height <= MOST_SHOWN_WIDTH * MOST_SHOWN_HEIGHT) return {};
  return "too large to show: " + std::to_string(size.width) + " x " + std::to_string(size.height) +
         " pixels, more than " + std::to_string(MOST_SHOWN_WIDTH) + " x " +
         std::to_string(MOST_SHOWN_HEIGHT) + " (a smaller --scale fits)";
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
  // The foreground is all a 1-bit picture's colours, so it is enough without
  // a map that names one, as the refusal asks for.
  if (o.foreground)
    choice = choice ? choice->with_foreground(*o.foreground)
                    : cga_choice::two_colours(*o.foreground);
  return choice;
}

}  // namespace

command_end run_show(const show_options& o, std::FILE* err) {
  if (const std::string why = output_refusal(o.output); !why.empty()) return fail(err, o.output, why);
  if (same_file(o.picture, o.output))
    return fail(err, o.output, "output would overwrite the picture");
  const output_name_check name =
      refuse_output(o.output, ".png", "a PNG", "cgapcx show PICTURE OUTPUT.png");
  if (name.usage) return usage_error(name.why);
  if (!name.why.empty()) {
    message::report_plain(err, name.why);
    return {1, {}};
  }
  reading(o.picture);
  picture_source source;
  if (const std::string why = source.open(o.picture); !why.empty())
    return fail(err, o.picture, why);
  if (const std::string why = not_cga(source); !why.empty()) return fail(err, o.picture, why);
  if (const std::string why = too_large(source.width(), source.height(), o); !why.empty())
    return fail(err, o.picture, why);
  const pcx_picture p = source.decode();
  if (!p.error.empty()) return fail(err, o.picture, p.error);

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

  const rgb_image shown =
      render(p.indices, p.image.width, p.image.height, *choice, o.scale, o.aspect);
  const std::vector<std::uint8_t> png = write_png(shown);
  if (png.empty()) return fail(err, o.picture, "Cannot allocate memory");
  // Made before the output is replaced, as make's summary is.
  const std::string summary = std::to_string(shown.width) + " x " + std::to_string(shown.height) +
                              ", mode " + std::to_string(choice->mode()) + ", " +
                              choice->describe();
  const std::string error = replace_file(o.output, png);
  if (!error.empty()) return fail(err, o.output, error);
  message::report(err, o.output, summary);
  return {0, {}};
}
