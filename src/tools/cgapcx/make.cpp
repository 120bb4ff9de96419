// cgapcx make: reads a PNG or PCX, fits it to the screen if asked, chooses
// the palette, maps or dithers the pixels and writes the CGA picture.
#include <cstdio>
#include <string>

#include "commands.h"
#include "files.h"
#include "fit.h"
#include "message.h"
#include "pcx_writer.h"
#include "picture_choice.h"
#include "picture_input.h"

namespace {

command_end fail(std::FILE* err, const std::string& name, const std::string& why) {
  message::report(err, name, why);
  return {1, {}};
}

}  // namespace

command_end run_make(const make_options& o, std::FILE* err) {
  if (const std::string why = output_refusal(o.output); !why.empty()) return fail(err, o.output, why);
  if (same_file(o.input, o.output)) return fail(err, o.output, "output would overwrite the input");
  reading(o.input);
  picture_source source;
  if (const std::string why = source.open(o.input); !why.empty()) return fail(err, o.input, why);

  // The mode and the size come from the header, so that a picture of the
  // wrong size is refused before it is read.
  choice_request request = o.request;
  request.wide = o.mode == screen_mode::wide ||
                 (o.mode == screen_mode::automatic && source.width() == 640 &&
                  source.height() == SCREEN_HEIGHT);
  if (request.wide && (request.palette || request.background))
    return usage_error(
        "--palette and --background are for 320 x 200; 640 x 200 takes --foreground");
  if (!request.wide && request.foreground)
    return usage_error(
        "--foreground is for 640 x 200 (--mode 640); 320 x 200 takes --palette and "
        "--background");
  const int width = request.wide ? 640 : 320;
  const bool screen_size = source.width() == width && source.height() == SCREEN_HEIGHT;
  if (!screen_size && !o.fit)
    return fail(err, o.input, std::to_string(source.width()) + " x " +
                                  std::to_string(source.height()) + ", not the screen's " +
                                  std::to_string(width) + " x 200 (--fit scales it)");
  const pcx_picture input = source.decode();
  if (!input.error.empty()) return fail(err, o.input, input.error);
  rgb_image image = input.image;
  if (!screen_size) {
    image_result fitted = fit_to_screen(image, width, SCREEN_HEIGHT);
    if (!fitted.error.empty()) return fail(err, o.input, fitted.error);
    image = std::move(fitted.image);
  }

  const palette_fit fit = choose_palette(image, candidate_choices(request), o.dither);
  if (o.exact)
    if (const std::string why = exact_refusal(image, fit.choice); !why.empty())
      return fail(err, o.input, why);

  const quantized q = quantize(image, fit.choice, o.dither);
  // The summary is made before the output replaces the older one, so that
  // memory running out for it cannot fail a run whose output is written.
  char error_text[32];
  std::snprintf(error_text, sizeof error_text, "%.4f (Oklab)", q.mean_error);
  const std::string summary = "mode " + std::to_string(fit.choice.mode()) + ", " +
                              fit.choice.describe() + "; " +
                              std::to_string(count_colours(input.image)) +
                              " input colours; mean error " + error_text;
  const std::string error = replace_file(
      o.output, write_cga_pcx(q.indices, fit.choice.bits_per_pixel(), fit.choice.colour_map()));
  if (!error.empty()) return fail(err, o.output, error);
  message::report(err, o.output, summary);
  return {0, {}};
}
