// cgapcx tiles: a map picture cut into tiles, each distinct tile kept once,
// its pixels mapped as make maps a picture; written as a cga_tilemap in C.
// Tiles that are mirror images of each other stay apart: the routines draw
// every tile as it is stored.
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
#include "render.h"
#include "sprite_data.h"

namespace {

command_end fail(std::FILE* err, const std::string& name, const std::string& why) {
  message::report(err, name, why);
  return {1, {}};
}

// The map's entries are unsigned, 16 bits on the DOS compilers.
constexpr unsigned MOST_DISTINCT_TILES = 65535;

std::string tile_source(const art_options& o, const packed_tiles& t, c_record& r) {
  r.name = o.name;
  r.type = "cga_tilemap";
  r.arrays = c_array("static const unsigned char CGA_FAR " + o.name + "_tiles", t.tile_data) +
             "\r\n" + c_word_array("static const unsigned CGA_FAR " + o.name + "_map", t.map);
  r.initialiser = std::to_string(t.tile_width) + ", " + std::to_string(t.tile_height) + ", " +
                  std::to_string(t.tiles) + ", " + std::to_string(t.columns) + ", " +
                  std::to_string(t.rows) + ", " + o.name + "_tiles, " + o.name + "_map, " +
                  std::to_string(t.bits_per_pixel);
  r.header_name = header_path(o.output).substr(platform::file_name_start(o.output));
  r.comment = o.name + ": made by cgapcx tiles; do not edit.";
  return c_record_source(r);
}

}  // namespace

command_end run_tiles(const art_options& o, std::FILE* err) {
  rgb_image picture;
  if (!read_sheet(o, "tiles", picture, err)) return {1, {}};

  const art_values art = choose_art_values(picture, {}, o.request, o.dither, o.exact);
  if (!art.error.empty()) return fail(err, o.input, art.error);
  const packed_tiles t = pack_tile_picture(
      static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height),
      static_cast<unsigned>(art.choice.bits_per_pixel()), art.values, o.cell_width, o.cell_height);
  if (!t.error.empty()) return fail(err, o.input, t.error);
  if (t.tiles > MOST_DISTINCT_TILES)
    return fail(err, o.input,
                std::to_string(t.tiles) + " distinct tiles; the map numbers at most " +
                    std::to_string(MOST_DISTINCT_TILES));

  c_record r;
  const std::string source = tile_source(o, t, r);
  std::vector<std::uint8_t> png;
  if (!o.preview.empty()) {
    png = write_png(render(tile_map_pixels(t), picture.width, picture.height, art.choice, 1,
                           false));
    if (png.empty()) return fail(err, o.preview, "Cannot allocate memory");
  }
  // Made before the outputs replace older ones, so that memory running out
  // for it cannot fail a run whose outputs are written.
  const std::string summary =
      std::to_string(t.map.size()) + " tiles of " + std::to_string(t.tile_width) + " x " +
      std::to_string(t.tile_height) + ", " + std::to_string(t.tiles) + " distinct, mode " +
      std::to_string(art.choice.mode()) + ", " + art.choice.describe() + "; " +
      std::to_string(t.tile_data.size()) + " bytes of tiles, a map of " +
      std::to_string(t.columns) + " x " + std::to_string(t.rows);
  const std::string header =
      c_record_header(r, {art.choice.mode(), art.choice.colour_select(), art.choice.describe()});
  if (write_art(o, source, header, png, err) != 0) return {1, {}};
  message::report(err, o.output, summary);
  return {0, {}};
}
