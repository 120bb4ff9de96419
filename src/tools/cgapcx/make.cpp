// cgapcx make: reads a PNG or PCX, fits it to the screen if asked, chooses
// the palette, maps or dithers the pixels and writes the CGA picture.
#include <algorithm>
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "art.h"
#include "commands.h"
#include "files.h"
#include "fit.h"
#include "message.h"
#include "pcx_writer.h"
#include "perceived.h"
#include "picture_choice.h"
#include "picture_input.h"

namespace {

command_end fail(std::FILE* err, const std::string& name, const std::string& why) {
  message::report(err, name, why);
  return {1, {}};
}

std::string hex(rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

struct conversion {
  cga_choice choice;
  quantized q;
  std::optional<cga_choice> runner_up;  // for --verbose, when there was one
  std::optional<std::size_t> colours;   // the picture's colours, if the search counted them
  std::string error;                    // why the pins cannot be kept
};

bool has_clear_pixels(const rgb_image& image) {
  return std::find(image.alpha.begin(), image.alpha.end(), 0) != image.alpha.end();
}

// Why a pin cannot be kept, or nothing.
std::string pin_refusal(const rgb_image& image, const colour_pin& pin, int values) {
  const std::string name = hex(pin.colour) + "=" + std::to_string(pin.value);
  if (pin.value >= values)
    return "--map " + name + ": pixel values are 0.." + std::to_string(values - 1) + " here";
  const rgb colour = pin_colour(pin);
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    if (image.alpha_at(i) == 255 && image.pixels[i] == colour) return {};
  return "--map " + name + ": the picture has no opaque pixel of that colour";
}

// Flat art without dithering keeps its shapes apart (art.h); anything else
// goes to its nearest colours or is dithered, as it always has. Wholly
// transparent pixels do not choose the background: it is black unless
// --background says otherwise, or flat art needs another.
conversion convert(const rgb_image& image, const choice_request& request, const make_options& o) {
  conversion c;
  const bool art = o.dither == dither_kind::none && is_flat_art(image);
  if (!o.pins.empty() && !art) {
    c.error = "--map is for flat art without dithering (at most " + std::to_string(ART_COLOURS) +
              " colours, --dither none)";
    return c;
  }
  if (!art) {
    // Wholly transparent pixels do not choose the background here either:
    // it is black unless --background says otherwise.
    choice_request photo = request;
    if (!request.wide && !request.background && has_clear_pixels(image)) photo.background = 0;
    palette_fit fit = choose_palette(image, candidate_choices(photo), o.dither);
    c.choice = fit.choice;
    c.runner_up = fit.runner_up;
    c.colours = fit.colours;
    // The search may have dithered the picture so already.
    c.q = fit.dithered && o.dither != dither_kind::best ? std::move(*fit.dithered)
                                                         : quantize(image, fit.choice, o.dither);
    return c;
  }
  for (const colour_pin& pin : o.pins)
    if (c.error = pin_refusal(image, pin, request.wide ? 2 : 4); !c.error.empty()) return c;
  art_fit fit;
  choice_request on_black = request;
  if (!request.wide && !request.background && has_clear_pixels(image)) {
    on_black.background = 0;
    fit = map_art(image, candidate_choices(on_black), o.pins);
  }
  if (on_black.background == request.background || fit.edges_kept < 0.95)
    fit = map_art(image, candidate_choices(request), o.pins);
  c.choice = fit.choice;
  c.q = std::move(fit.q);
  return c;
}

// For --verbose: how near a choice's picture comes to the source, by both
// measures of perceived.h.
std::string looks(const char* role, const rgb_image& image, const cga_choice& choice,
                  const quantized& q) {
  const cga_colours::screen s = cga_colours::screen_of(choice);
  const perceived::seen_source seen(image, s.linear[0]);
  char text[64];
  std::snprintf(text, sizeof text, ": blurred Oklab error %.4f, SSIM of L* %.4f",
                seen.error(q.indices, s), seen.ssim(q.indices, s));
  return std::string(role) + " mode " + std::to_string(choice.mode()) + ", " + choice.describe() +
         text;
}

// The picture at the screen's size into `image` (not called for one that
// is), or why not. Flat art a whole number of times the screen's size is
// reduced by blocks, with or without --fit, so that an export at twice the
// size comes back as drawn; fitted flat art without dithering keeps to its
// own colours.
std::string to_screen(const rgb_image& source, rgb_image& image, const make_options& o,
                      int width) {
  const bool art = is_flat_art(source);
  const int factor = whole_factor(source.width, source.height, width, SCREEN_HEIGHT);
  if (art && factor > 1) {
    image = reduce_by(source, factor);
    return {};
  }
  if (!o.fit)
    return std::to_string(source.width) + " x " + std::to_string(source.height) +
           ", not the screen's " + std::to_string(width) + " x 200 (--fit scales it)";
  image_result fitted = fit_to_screen(source, width, SCREEN_HEIGHT);
  if (!fitted.error.empty()) return fitted.error;
  image = art && o.dither == dither_kind::none ? snap_to_colours(fitted.image, source)
                                               : std::move(fitted.image);
  return {};
}

// The picture's colours, for the summary alone: a large picture's are
// counted on a thread of their own while it is fitted and converted (the
// picture is held until then), a small one's, or any when no thread is to
// be had, when asked.
class colour_count {
 public:
  explicit colour_count(const rgb_image& image) : image_(image) {
    if (image.pixels.size() < (std::size_t{1} << 20)) return;
    try {
      const rgb_image* const counted = &image;
      counted_ = std::async(std::launch::async, [counted] { return count_colours(*counted); });
    } catch (const std::system_error&) {
    }
  }
  // The count, when another part has made it for the same picture.
  void take(std::optional<std::size_t> count) { known_ = count.value_or(0); }
  std::size_t get() {
    if (counted_.valid()) return counted_.get();
    return known_ != 0 ? known_ : count_colours(image_);
  }

 private:
  const rgb_image& image_;
  std::future<std::size_t> counted_;
  std::size_t known_ = 0;  // 0 when not known: a picture has a colour
};

// Whether the picture, at the size its header gives, can reach the screen
// without being decoded first: the screen's size, a whole number of times it
// (flat art, reduced by blocks), or anything with --fit. A size the header
// does not give (0) is judged once the picture is decoded.
bool may_reach_screen(int width, int height, int screen_width, const make_options& o) {
  return o.fit || width == 0 || (width == screen_width && height == SCREEN_HEIGHT) ||
         whole_factor(width, height, screen_width, SCREEN_HEIGHT) > 1;
}

// The screen's width as the header alone can tell it.
int screen_width_for(int width, int height, const make_options& o) {
  if (o.mode != screen_mode::automatic) return o.mode == screen_mode::wide ? 640 : 320;
  const bool wide = (width == 640 && height == SCREEN_HEIGHT) ||
                    whole_factor(width, height, 640, SCREEN_HEIGHT) > 1;
  return wide ? 640 : 320;
}

// Why the output must not be written, as a failure or (for a name that is no
// PCX) a usage error; empty when it may.
command_end output_check(const make_options& o, std::FILE* err) {
  if (const std::string why = output_refusal(o.output); !why.empty()) return fail(err, o.output, why);
  if (same_file(o.input, o.output)) return fail(err, o.output, "output would overwrite the input");
  const output_name_check name =
      refuse_output(o.output, ".pcx", "a PCX", "cgapcx make INPUT OUTPUT.PCX");
  if (name.usage) return usage_error(name.why);
  if (!name.why.empty()) {
    message::report_plain(err, name.why);
    return {1, {}};
  }
  return {0, {}};
}

}  // namespace

command_end run_make(const make_options& o, std::FILE* err) {
  if (command_end refused = output_check(o, err); refused.status != 0) return refused;
  reading(o.input);
  picture_source source;
  if (const std::string why = source.open(o.input); !why.empty()) return fail(err, o.input, why);
  // A picture that cannot reach the screen is refused from its header,
  // before its data is read.
  const int early_width = screen_width_for(source.width(), source.height(), o);
  if (!may_reach_screen(source.width(), source.height(), early_width, o))
    return fail(err, o.input, std::to_string(source.width()) + " x " +
                                  std::to_string(source.height()) + ", not the screen's " +
                                  std::to_string(early_width) + " x 200 (--fit scales it)");
  pcx_picture input = source.decode();
  if (!input.error.empty()) return fail(err, o.input, input.error);
  const rgb_image picture = std::move(input.image);
  colour_count input_colours(picture);

  choice_request request = o.request;
  // 640 x 200 is the wide screen, and so is flat art a whole number of
  // times its size (1280 x 400).
  request.wide = o.mode == screen_mode::wide ||
                 (o.mode == screen_mode::automatic &&
                  ((picture.width == 640 && picture.height == SCREEN_HEIGHT) ||
                   (whole_factor(picture.width, picture.height, 640, SCREEN_HEIGHT) > 1 &&
                    is_flat_art(picture))));
  if (request.wide && (request.palette || request.background))
    return usage_error(
        "--palette and --background are for 320 x 200; 640 x 200 takes --foreground");
  if (!request.wide && request.foreground)
    return usage_error(
        "--foreground is for 640 x 200 (--mode 640); 320 x 200 takes --palette and "
        "--background");
  const int width = request.wide ? 640 : 320;
  // The picture itself when it is at the screen's size, else a copy made so.
  const rgb_image* shown = &picture;
  rgb_image scaled;
  if (picture.width != width || picture.height != SCREEN_HEIGHT) {
    if (const std::string why = to_screen(picture, scaled, o, width); !why.empty())
      return fail(err, o.input, why);
    shown = &scaled;
  }
  // Art drawn through a 6-bit DAC (54, A8, FC) is in the RGBI colours.
  if (is_flat_art(*shown)) {
    scaled = with_rgbi_colours(shown == &scaled ? std::move(scaled) : rgb_image(picture));
    shown = &scaled;
  }
  const rgb_image& image = *shown;
  const conversion fit = convert(image, request, o);
  if (!fit.error.empty()) return fail(err, o.input, fit.error);
  if (&image == &picture) input_colours.take(fit.colours);
  if (o.exact)
    if (const std::string why = exact_refusal(image, fit.choice); !why.empty())
      return fail(err, o.input, why);

  const quantized& q = fit.q;
  // The summary is made before the output replaces the older one, so that
  // memory running out for it cannot fail a run whose output is written.
  char error_text[32];
  std::snprintf(error_text, sizeof error_text, "%.4f (Oklab)", q.mean_error);
  const std::string summary = "mode " + std::to_string(fit.choice.mode()) + ", " +
                              fit.choice.describe() + "; " +
                              std::to_string(input_colours.get()) +
                              " input colours; mean error " + error_text;
  std::vector<std::string> measures;
  if (o.verbose) {
    measures.push_back(looks("chosen", image, fit.choice, q));
    if (fit.runner_up)
      measures.push_back(looks("runner-up", image, *fit.runner_up,
                               quantize(image, *fit.runner_up, o.dither)));
  }
  const std::string error = replace_file(
      o.output, write_cga_pcx(q.indices, fit.choice.bits_per_pixel(), fit.choice.colour_map()));
  if (!error.empty()) return fail(err, o.output, error);
  message::report(err, o.output, summary);
  for (const std::string& line : measures) message::report(err, o.output, line);
  return {0, {}};
}
