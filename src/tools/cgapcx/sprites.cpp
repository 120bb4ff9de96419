// cgapcx sprites: a sheet cut into frames, its transparent pixels the mask,
// the rest mapped as make maps a picture; written as a cga_sprite in C.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "art_sheet.h"
#include "c_record.h"
#include "commands.h"
#include "message.h"
#include "path.h"
#include "picture_choice.h"
#include "png.h"
#include "sprite_data.h"

namespace {

command_end fail(std::FILE* err, const std::string& name, const std::string& why) {
  message::report(err, name, why);
  return {1, {}};
}

// Transparent: alpha below half, or the key colour.
std::vector<bool> mask_of(const rgb_image& sheet, const art_options& o) {
  std::vector<bool> mask(sheet.pixels.size());
  for (std::size_t i = 0; i < mask.size(); ++i)
    mask[i] = sheet.alpha_at(i) < 128 || (o.key && sheet.pixels[i] == *o.key);
  return mask;
}

std::vector<sprite_frame> cut_frames(const art_values& art, const std::vector<bool>& mask,
                                     int width, const art_options& o, std::size_t count) {
  std::vector<std::uint8_t> flags(mask.begin(), mask.end());
  std::vector<sprite_frame> frames(count);
  for (std::size_t n = 0; n < count; ++n) {
    frames[n].pixels = cell_values(art.values, width, o, n);
    const std::vector<std::uint8_t> hidden = cell_values(flags, width, o, n);
    frames[n].transparent.assign(hidden.begin(), hidden.end());
  }
  return frames;
}

// The frames in the sheet's layout, copy 0 read back from the data, with a
// checkerboard of two greys that CGA does not show where they are
// transparent.
rgb_image preview_of(const packed_sprite& s, const cga_choice& choice, std::size_t columns) {
  columns = std::min<std::size_t>(columns, s.frames);
  const std::size_t rows = (s.frames + columns - 1) / columns;
  rgb_image out;
  out.width = static_cast<int>(columns * s.width);
  out.height = static_cast<int>(rows * s.height);
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  const auto colours = choice.colours();
  for (unsigned f = 0; f < s.frames; ++f) {
    const sprite_frame frame = unpack_sprite_frame(s, f, 0);
    for (unsigned y = 0; y < s.height; ++y)
      for (unsigned x = 0; x < s.width; ++x) {
        const std::size_t ox = f % columns * s.width + x, oy = f / columns * s.height + y;
        const std::size_t i = std::size_t{y} * s.width + x;
        out.pixels[oy * out.width + ox] =
            frame.transparent[i]
                ? ((ox / 4 + oy / 4) % 2 ? rgb{0xC0, 0xC0, 0xC0} : rgb{0x80, 0x80, 0x80})
                : RGBI_COLOURS[static_cast<std::size_t>(colours[frame.pixels[i]])];
      }
  }
  return out;
}

std::string sprite_source(const art_options& o, const packed_sprite& s, c_record& r) {
  r.name = o.name;
  r.type = "cga_sprite";
  r.arrays = c_array("static const unsigned char CGA_FAR " + o.name + "_data", s.data);
  r.initialiser = std::to_string(s.width) + ", " + std::to_string(s.height) + ", " +
                  std::to_string(s.frames) + ", " + std::to_string(s.shifts) + ", " +
                  std::to_string(s.bytes_per_row) + ", " + o.name + "_data";
  r.header_name = header_path(o.output).substr(platform::file_name_start(o.output));
  r.comment = o.name + ": made by cgapcx sprites; do not edit.";
  return c_record_source(r);
}

// "4 frames of 16 x 16, mode 4, ...; 2560 bytes, 640 a frame in 4 shifts
// (128 unshifted)": unshifted, a frame's rows with their masks would take
// whole bytes only.
std::string summary_of(const packed_sprite& s, const cga_choice& choice) {
  const std::size_t unshifted =
      2 * std::size_t{s.height} * ((s.width * static_cast<unsigned>(choice.bits_per_pixel()) + 7) / 8);
  return std::to_string(s.frames) + (s.frames == 1 ? " frame" : " frames") + " of " +
         std::to_string(s.width) + " x " + std::to_string(s.height) + ", mode " +
         std::to_string(choice.mode()) + ", " + choice.describe() + "; " +
         std::to_string(s.data.size()) + " bytes, " + std::to_string(s.data.size() / s.frames) +
         " a frame in " + std::to_string(s.shifts) + " shifts (" + std::to_string(unshifted) +
         " unshifted)";
}

}  // namespace

command_end run_sprites(const art_options& o, std::FILE* err) {
  rgb_image sheet;
  if (!read_sheet(o, "frames", sheet, err)) return {1, {}};
  const std::size_t cells = std::size_t{static_cast<unsigned>(sheet.width) / o.cell_width} *
                            (static_cast<unsigned>(sheet.height) / o.cell_height);
  if (o.frames > cells)
    return fail(err, o.input,
                "--frames " + std::to_string(o.frames) + " but the sheet has " +
                    std::to_string(cells) + " cells");
  const std::size_t count = o.frames ? o.frames : cells;

  const std::vector<bool> mask = mask_of(sheet, o);
  const art_values art = choose_art_values(sheet, mask, o.request, o.dither, o.exact);
  if (!art.error.empty()) return fail(err, o.input, art.error);
  const packed_sprite s =
      pack_sprite(o.cell_width, o.cell_height, static_cast<unsigned>(art.choice.bits_per_pixel()),
                  cut_frames(art, mask, sheet.width, o, count));
  if (!s.error.empty()) return fail(err, o.input, s.error);

  c_record r;
  const std::string source = sprite_source(o, s, r);
  std::vector<std::uint8_t> png;
  if (!o.preview.empty()) {
    png = write_png(preview_of(s, art.choice, static_cast<unsigned>(sheet.width) / o.cell_width));
    if (png.empty()) return fail(err, o.preview, "Cannot allocate memory");
  }
  // Made before the outputs replace older ones, so that memory running out
  // for it cannot fail a run whose outputs are written.
  const std::string summary = summary_of(s, art.choice);
  const std::string header =
      c_record_header(r, {art.choice.mode(), art.choice.colour_select(), art.choice.describe()});
  if (write_art(o, source, header, png, err) != 0) return {1, {}};
  message::report(err, o.output, summary);
  return {0, {}};
}
