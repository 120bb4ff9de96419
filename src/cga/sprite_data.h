// Sprite and tile data for the DOS drawing routines (dos/cga_sprite.h),
// pure: pixel values in, the bytes of a cga_sprite's data or a cga_tilemap's
// tile_data and map out. No files, no printing; what a command that writes
// them as C arrays calls.
//
// Pixels are values of the mode, row by row, the leftmost first: 0 to 3 at
// 2 bits per pixel (320 x 200), 0 or 1 at 1 bit (640 x 200). The limits are
// those the routines check, so that whatever is packed here they draw.
#ifndef PCXARRAY_CGA_SPRITE_DATA_H
#define PCXARRAY_CGA_SPRITE_DATA_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// CGA_MAX_DATA_BYTES, CGA_MAX_MAP_ENTRIES and CGA_MAX_MAP_PIXELS of
// dos/cga_sprite.h.
constexpr std::size_t SPRITE_MAX_DATA_BYTES = 0xFFFF;
constexpr std::size_t TILE_MAX_MAP_ENTRIES = 0x7FFF;
constexpr std::size_t TILE_MAX_MAP_PIXELS = 0x7FFF;

// One frame: width * height pixel values and as many flags, true where the
// pixel is transparent (its value is then not used).
struct sprite_frame {
  std::vector<std::uint8_t> pixels;
  std::vector<bool> transparent;
};

// A sprite as a cga_sprite holds it: the record's fields, and its data in
// the layout cga_sprite.h describes (a mask byte and a pixel byte for each
// byte of each row of each pre-shifted copy of each frame).
struct packed_sprite {
  unsigned width = 0, height = 0, frames = 0, shifts = 0, bytes_per_row = 0;
  std::vector<std::uint8_t> data;
  std::string error;  // empty when packed; then the fields and data are set
};

// Packs frames, each width x height, at bits_per_pixel 1 or 2. Refuses
// (error set, nothing else) sizes of 0, another depth, a frame whose
// vectors are not width * height long or that holds a value the depth
// cannot, and data beyond SPRITE_MAX_DATA_BYTES.
packed_sprite pack_sprite(unsigned width, unsigned height, unsigned bits_per_pixel,
                          const std::vector<sprite_frame>& frames);

// Tiles and a map as a cga_tilemap holds them: the distinct tiles, in the
// order they first appear, one after another, each tile_height rows of
// tile_width * bits_per_pixel / 8 bytes; and the map, columns x rows tile
// numbers, row after row.
struct packed_tiles {
  unsigned tile_width = 0, tile_height = 0, bits_per_pixel = 0;
  unsigned tiles = 0, columns = 0, rows = 0;
  std::vector<std::uint8_t> tile_data;
  std::vector<unsigned> map;
  std::string error;  // empty when packed
};

// Packs the tiles of a map given in map order, columns to a row (so
// tiles.size() must be a multiple of columns), each tile_width *
// tile_height pixel values; a tile equal to one before it, pixel for
// pixel, becomes that one's number. tile_width must make whole bytes (a
// multiple of 4 at 2 bits per pixel, of 8 at 1). Refuses what the routines
// would, as pack_sprite does, and more than TILE_MAX_MAP_ENTRIES entries or
// TILE_MAX_MAP_PIXELS pixels either way.
packed_tiles pack_tiles(unsigned tile_width, unsigned tile_height, unsigned bits_per_pixel,
                        unsigned columns, const std::vector<std::vector<std::uint8_t>>& tiles);

// The same for a picture of width x height pixel values cut into tiles,
// which must divide it: columns = width / tile_width, rows = height /
// tile_height.
packed_tiles pack_tile_picture(unsigned width, unsigned height, unsigned bits_per_pixel,
                               const std::vector<std::uint8_t>& pixels, unsigned tile_width,
                               unsigned tile_height);

// The way back, for a preview: the pixels of copy `shift` of a frame as
// the packed data holds them, read through the same layout (pixel p of a
// row at position shift + p); a pixel is transparent where its mask bits
// are all set. Frame and shift must exist in the packed sprite.
sprite_frame unpack_sprite_frame(const packed_sprite& sprite, unsigned frame, unsigned shift);

// The map as the routines draw it whole: columns * tile_width by rows *
// tile_height pixel values, row by row, read from tile_data and the map.
std::vector<std::uint8_t> tile_map_pixels(const packed_tiles& tiles);

#endif
