/*
 * Packs pixel values into the bytes that sprite and tile drawing reads, and unpacks them again for
 * a preview. Both packers check their arguments first and report a refusal through the result's
 * error string, with the sizes bounded before the large buffers are made. Packing and unpacking
 * find a pixel's byte and bits through the same helper, so the two directions agree on the layout.
 * Sprites get a mask and pre-shifted copies; tiles get neither, but equal ones are stored once. A
 * whole picture is cut into tiles and then handed to the tile packer.
 */
#include "sprite_data.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// An empty string means the depth is good. The callers test this first, since later code divides 8
// by the depth and needs an exact result.
std::string depth_error(unsigned bits_per_pixel) {
  return bits_per_pixel == 1 || bits_per_pixel == 2
             ? std::string()
             : "bits per pixel must be 1 or 2, not " + std::to_string(bits_per_pixel);
}

// Whether every value fits the depth; names the first that does not.
std::string values_error(const std::vector<std::uint8_t>& pixels, unsigned bits_per_pixel,
                         const std::string& what) {
  // At 2 bits per pixel the limit is 4, so 0 to 3 pass. A larger value would spill into its
  // neighbour's bits when shifted into place.
  const unsigned limit = 1u << bits_per_pixel;
  for (std::size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] >= limit)
      return what + ": pixel " + std::to_string(i) + " has value " + std::to_string(pixels[i]) +
             ", above " + std::to_string(limit - 1);
  return {};
}

// Where pixel position p of a row goes: its byte, and the shift that puts a
// value in its place, the leftmost pixel in the highest bits.
struct bit_place {
  std::size_t byte;
  unsigned shift;
};

// At 2 bits per pixel a byte holds 4 pixels, so p = 5 is the second pixel of byte 1: the shift is
// 8 - 2 * (1 + 1) = 4, which is bits 5 and 4.
bit_place place_of(std::size_t p, unsigned bits_per_pixel) {
  const unsigned per_byte = 8 / bits_per_pixel;
  return {p / per_byte, 8 - bits_per_pixel * (static_cast<unsigned>(p % per_byte) + 1)};
}

// Starts from a fresh result, so that a refusal in the middle of packing does not hand back the
// tiles and map entries gathered so far.
packed_tiles refused(std::string error) {
  packed_tiles out;
  out.error = std::move(error);
  return out;
}

}  // namespace

packed_sprite pack_sprite(unsigned width, unsigned height, unsigned bits_per_pixel,
                          const std::vector<sprite_frame>& frames) {
  packed_sprite out;
  out.error = depth_error(bits_per_pixel);
  if (!out.error.empty()) return out;
  if (width == 0 || height == 0 || frames.empty()) {
    out.error = "a sprite needs a width, a height and a frame";
    return out;
  }
  // One copy for each pixel position within a byte: 4 at 2 bits per pixel, 8 at 1.
  const unsigned shifts = 8 / bits_per_pixel;
  // Multiplied a factor at a time, each product checked, so that nothing
  // overflows 64 bits for any sizes.
  const std::uint64_t row = (std::uint64_t{width} * bits_per_pixel + 7) / 8 + 1;
  // The 2 counts the mask byte and the pixel byte. A row has one byte more than the unshifted
  // pixels fill, for those a shift pushes over the end. A 16 x 16 frame at 2 bits has rows of 5
  // pairs, so 2 * 4 * 5 * 16 = 640 bytes.
  std::uint64_t total = 2 * std::uint64_t{shifts} * row;
  for (const std::uint64_t factor : {std::uint64_t{height}, std::uint64_t{frames.size()}})
    if (total <= SPRITE_MAX_DATA_BYTES) total *= factor;
  if (total > SPRITE_MAX_DATA_BYTES) {
    out.error = "the sprite's data would take more than the " +
                std::to_string(SPRITE_MAX_DATA_BYTES) + " bytes of a segment";
    return out;
  }
  // Taken only after the total has passed its limit, which also keeps this product small.
  const std::size_t pixels = std::size_t{width} * height;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const std::string what = "frame " + std::to_string(f);
    // Both vectors are indexed without further checks below, so their lengths must match exactly.
    // The value check that follows covers transparent pixels too, although their values are not
    // packed.
    if (frames[f].pixels.size() != pixels || frames[f].transparent.size() != pixels) {
      out.error = what + ": " + std::to_string(pixels) + " pixels and flags wanted";
      return out;
    }
    out.error = values_error(frames[f].pixels, bits_per_pixel, what);
    if (!out.error.empty()) return out;
  }

  // Set only once every frame has passed, so a refused sprite keeps its zero fields.
  out.width = width;
  out.height = height;
  out.frames = static_cast<unsigned>(frames.size());
  out.shifts = shifts;
  out.bytes_per_row = static_cast<unsigned>(row);
  // Every pair starts as all background (mask 0xFF, pixels 0); each opaque
  // pixel then takes its bits from the mask into the pixels.
  out.data.resize(static_cast<std::size_t>(total));
  // Mask bytes lie at the even offsets; resize has already zeroed the pixel bytes at the odd ones.
  for (std::size_t k = 0; k < out.data.size(); k += 2) out.data[k] = 0xFF;
  const unsigned value_mask = (1u << bits_per_pixel) - 1;
  for (std::size_t f = 0; f < frames.size(); ++f)
    for (unsigned s = 0; s < shifts; ++s)
      for (unsigned y = 0; y < height; ++y) {
        // Counted in mask and pixel pairs, not bytes, hence the doubling below. The order is
        // frame, copy, row: with 4 copies, height 16 and 5 pairs a row, row 3 of copy 2 of frame 1
        // starts at ((4 + 2) * 16 + 3) * 5 = 495.
        const std::size_t row_start = ((f * shifts + s) * height + y) * row;
        for (unsigned x = 0; x < width; ++x) {
          const std::size_t i = std::size_t{y} * width + x;
          if (frames[f].transparent[i]) continue;
          // Copy s moves the row s pixels to the right. At 2 bits, x = 3 in copy 2 is position 5:
          // the mask byte loses 0x30, and a value of 2 sets 0x20 in the pixel byte.
          const bit_place at = place_of(std::size_t{s} + x, bits_per_pixel);
          std::uint8_t* pair = &out.data[2 * (row_start + at.byte)];
          pair[0] = static_cast<std::uint8_t>(pair[0] & ~(value_mask << at.shift));
          pair[1] = static_cast<std::uint8_t>(pair[1] | frames[f].pixels[i] << at.shift);
        }
      }
  return out;
}

packed_tiles pack_tiles(unsigned tile_width, unsigned tile_height, unsigned bits_per_pixel,
                        unsigned columns, const std::vector<std::vector<std::uint8_t>>& tiles) {
  packed_tiles out;
  out.error = depth_error(bits_per_pixel);
  if (!out.error.empty()) return out;
  if (tile_width == 0 || tile_height == 0 || columns == 0 || tiles.empty()) {
    out.error = "a tile map needs a tile width, a tile height, columns and tiles";
    return out;
  }
  // Tiles have no shifted copies, so each row must end on a byte boundary. At 2 bits a width of 8
  // gives 16 bits and passes; 6 gives 12 and is refused.
  if (tile_width * std::uint64_t{bits_per_pixel} % 8 != 0) {
    out.error = "tiles " + std::to_string(tile_width) + " pixels wide are not whole bytes at " +
                std::to_string(bits_per_pixel) + " bits per pixel";
    return out;
  }
  if (tiles.size() % columns != 0) {
    out.error =
        std::to_string(tiles.size()) + " tiles do not make rows of " + std::to_string(columns);
    return out;
  }
  const std::uint64_t rows = tiles.size() / columns;
  if (tiles.size() > TILE_MAX_MAP_ENTRIES ||
      std::uint64_t{columns} * tile_width > TILE_MAX_MAP_PIXELS ||
      rows * tile_height > TILE_MAX_MAP_PIXELS) {
    out.error = "the map is larger than " + std::to_string(TILE_MAX_MAP_ENTRIES) + " entries or " +
                std::to_string(TILE_MAX_MAP_PIXELS) + " pixels either way";
    return out;
  }
  // The map limits above also hold the tile's width and height to TILE_MAX_MAP_PIXELS, as there is
  // at least one column and one row, so these products stay in range.
  const std::size_t row_bytes = std::size_t{tile_width} * bits_per_pixel / 8;
  const std::size_t pixels = std::size_t{tile_width} * tile_height;

  // From a tile's packed bytes to its number. Each value fits its bits and rows are whole bytes,
  // so equal bytes mean equal pixels.
  std::map<std::vector<std::uint8_t>, unsigned> numbers;
  out.map.reserve(tiles.size());
  for (std::size_t t = 0; t < tiles.size(); ++t) {
    const std::string what = "tile " + std::to_string(t);
    if (tiles[t].size() != pixels)
      return refused(what + ": " + std::to_string(pixels) + " pixels wanted");
    std::string error = values_error(tiles[t], bits_per_pixel, what);
    if (!error.empty()) return refused(std::move(error));
    std::vector<std::uint8_t> bytes(row_bytes * tile_height, 0);
    for (unsigned y = 0; y < tile_height; ++y)
      for (unsigned x = 0; x < tile_width; ++x) {
        const bit_place at = place_of(x, bits_per_pixel);
        bytes[y * row_bytes + at.byte] = static_cast<std::uint8_t>(
            bytes[y * row_bytes + at.byte] | tiles[t][std::size_t{y} * tile_width + x] << at.shift);
      }
    // The number offered is the count of distinct tiles so far, used only if the tile is new:
    // tiles A, B, A give the map 0, 1, 0. The bytes may have been moved into the table, so they
    // are read from its key afterwards.
    const auto found = numbers.try_emplace(std::move(bytes), static_cast<unsigned>(numbers.size()));
    if (found.second) {
      if (out.tile_data.size() + found.first->first.size() > SPRITE_MAX_DATA_BYTES)
        return refused("the distinct tiles take more than " +
                       std::to_string(SPRITE_MAX_DATA_BYTES) + " bytes");
      out.tile_data.insert(out.tile_data.end(), found.first->first.begin(),
                           found.first->first.end());
    }
    out.map.push_back(found.first->second);
  }
  out.tile_width = tile_width;
  out.tile_height = tile_height;
  out.bits_per_pixel = bits_per_pixel;
  out.tiles = static_cast<unsigned>(numbers.size());
  out.columns = columns;
  out.rows = static_cast<unsigned>(rows);
  return out;
}

packed_tiles pack_tile_picture(unsigned width, unsigned height, unsigned bits_per_pixel,
                               const std::vector<std::uint8_t>& pixels, unsigned tile_width,
                               unsigned tile_height) {
  packed_tiles out;
  // The zero tests come first because the remainders would otherwise divide by zero. The depth is
  // left to pack_tiles.
  if (tile_width == 0 || tile_height == 0 || width == 0 || height == 0 || width % tile_width != 0 ||
      height % tile_height != 0) {
    out.error = "tiles of " + std::to_string(tile_width) + " x " + std::to_string(tile_height) +
                " do not divide a picture of " + std::to_string(width) + " x " +
                std::to_string(height);
    return out;
  }
  if (pixels.size() != std::size_t{width} * height) {
    out.error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                " needs " + std::to_string(std::size_t{width} * height) + " pixels";
    return out;
  }
  const unsigned columns = width / tile_width;
  const unsigned rows = height / tile_height;
  // Refused before the tiles are cut, so a huge picture is not copied.
  if (std::uint64_t{columns} * rows > TILE_MAX_MAP_ENTRIES) {
    out.error = "the map would have more than " + std::to_string(TILE_MAX_MAP_ENTRIES) + " entries";
    return out;
  }
  std::vector<std::vector<std::uint8_t>> tiles(std::size_t{columns} * rows);
  for (unsigned r = 0; r < rows; ++r)
    for (unsigned c = 0; c < columns; ++c) {
      std::vector<std::uint8_t>& tile = tiles[std::size_t{r} * columns + c];
      tile.reserve(std::size_t{tile_width} * tile_height);
      for (unsigned y = 0; y < tile_height; ++y) {
        const auto start = pixels.begin() +
                           static_cast<std::ptrdiff_t>((std::size_t{r} * tile_height + y) * width +
                                                       std::size_t{c} * tile_width);
        tile.insert(tile.end(), start, start + tile_width);
      }
    }
  return pack_tiles(tile_width, tile_height, bits_per_pixel, columns, tiles);
}

sprite_frame unpack_sprite_frame(const packed_sprite& sprite, unsigned frame, unsigned shift) {
  // The depth is not stored, but follows from the number of copies: 4 copies mean 2 bits. A
  // refused sprite has 0 copies and must not be passed in.
  const unsigned bits = 8 / sprite.shifts;
  const unsigned value_mask = (1u << bits) - 1;
  sprite_frame out;
  out.pixels.reserve(std::size_t{sprite.width} * sprite.height);
  for (unsigned y = 0; y < sprite.height; ++y) {
    const std::size_t row_start =
        ((std::size_t{frame} * sprite.shifts + shift) * sprite.height + y) * sprite.bytes_per_row;
    for (unsigned x = 0; x < sprite.width; ++x) {
      const bit_place at = place_of(std::size_t{shift} + x, bits);
      const std::uint8_t* pair = &sprite.data[2 * (row_start + at.byte)];
      // Packing clears the mask bits of opaque pixels only. A transparent pixel's value was never
      // stored, so it comes back as 0.
      out.transparent.push_back((pair[0] >> at.shift & value_mask) == value_mask);
      out.pixels.push_back(static_cast<std::uint8_t>(pair[1] >> at.shift & value_mask));
    }
  }
  return out;
}

// A refused result has no rows or columns, so it gives an empty picture and the divisions in the
// loop are not reached.
std::vector<std::uint8_t> tile_map_pixels(const packed_tiles& tiles) {
  const std::size_t width = std::size_t{tiles.columns} * tiles.tile_width;
  const std::size_t row_bytes = std::size_t{tiles.tile_width} * tiles.bits_per_pixel / 8;
  const unsigned value_mask = (1u << tiles.bits_per_pixel) - 1;
  std::vector<std::uint8_t> out(width * tiles.rows * tiles.tile_height);
  for (std::size_t y = 0; y < std::size_t{tiles.rows} * tiles.tile_height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t tile = tiles.map[y / tiles.tile_height * tiles.columns + x / tiles.tile_width];
      const bit_place at = place_of(x % tiles.tile_width, tiles.bits_per_pixel);
      const std::uint8_t byte =
          tiles.tile_data[(tile * tiles.tile_height + y % tiles.tile_height) * row_bytes + at.byte];
      out[y * width + x] = static_cast<std::uint8_t>(byte >> at.shift & value_mask);
    }
  return out;
}
