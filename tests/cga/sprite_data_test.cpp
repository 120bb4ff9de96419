// The sprite and tile packer: the bytes of the layout dos/cga_sprite.h
// describes, worked out by hand for small cases, its sizes, and what it
// refuses.
#include "sprite_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

// A frame from a row-by-row string: digits are pixel values, '.' is
// transparent.
sprite_frame frame_of(const std::string& text) {
  sprite_frame f;
  for (char c : text) {
    f.transparent.push_back(c == '.');
    f.pixels.push_back(static_cast<std::uint8_t>(c == '.' ? 0 : c - '0'));
  }
  return f;
}

TEST(sprite_data, two_bits_per_pixel_every_shift_by_hand) {
  // Pixels 1, transparent, 3: at shift s they sit at positions s .. s+2 of
  // a two-byte row, two bits each from the top.
  const packed_sprite p = pack_sprite(3, 1, 2, {frame_of("1.3")});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.shifts, 4u);
  EXPECT_EQ(p.bytes_per_row, 2u);
  EXPECT_EQ(p.data, (bytes{0x33, 0x4C, 0xFF, 0x00,     // shift 0: positions 0 and 2
                           0xCC, 0x13, 0xFF, 0x00,     // shift 1: 1 and 3
                           0xF3, 0x04, 0x3F, 0xC0,     // shift 2: 2, and 0 of the next byte
                           0xFC, 0x01, 0xCF, 0x30}));  // shift 3: 3, and 1 of the next
}

TEST(sprite_data, one_bit_per_pixel_every_shift_and_an_opaque_zero) {
  // A 1 and an opaque 0: both clear the mask, only the 1 sets a pixel.
  const packed_sprite p = pack_sprite(3, 1, 1, {frame_of("10.")});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.shifts, 8u);
  EXPECT_EQ(p.bytes_per_row, 2u);
  EXPECT_EQ(p.data, (bytes{0x3F, 0x80, 0xFF, 0x00, 0x9F, 0x40, 0xFF, 0x00, 0xCF, 0x20, 0xFF,
                           0x00, 0xE7, 0x10, 0xFF, 0x00, 0xF3, 0x08, 0xFF, 0x00, 0xF9, 0x04,
                           0xFF, 0x00, 0xFC, 0x02, 0xFF, 0x00, 0xFE, 0x01, 0x7F, 0x00}));
}

TEST(sprite_data, frames_then_shifts_then_rows) {
  // Two frames of 4 x 2: row r of copy s of frame f starts at pair
  // ((f * 4 + s) * 2 + r) * 2.
  const packed_sprite p = pack_sprite(4, 2, 2, {frame_of("3333...."), frame_of("....2222")});
  ASSERT_EQ(p.error, "");
  ASSERT_EQ(p.data.size(), 2u * 2 * 4 * 2 * 2);
  auto pair = [&](unsigned f, unsigned s, unsigned r, unsigned i) {
    const std::size_t k = ((f * 4 + s) * 2 + r) * 2 + i;
    return bytes{p.data[2 * k], p.data[2 * k + 1]};
  };
  EXPECT_EQ(pair(0, 0, 0, 0), (bytes{0x00, 0xFF}));
  EXPECT_EQ(pair(0, 0, 1, 0), (bytes{0xFF, 0x00}));
  EXPECT_EQ(pair(1, 0, 0, 0), (bytes{0xFF, 0x00}));
  EXPECT_EQ(pair(1, 0, 1, 0), (bytes{0x00, 0xAA}));
  EXPECT_EQ(pair(1, 2, 1, 0), (bytes{0xF0, 0x0A}));
  EXPECT_EQ(pair(1, 2, 1, 1), (bytes{0x0F, 0xA0}));
  EXPECT_EQ(pair(0, 3, 0, 1), (bytes{0x03, 0xFC}));
}

struct size_case {
  unsigned width, height, frames, bits;
  unsigned bytes_per_row;
  std::size_t data_bytes;  // 0: refused as too large
};

TEST(sprite_data, sizes) {
  const size_case cases[] = {
      {16, 16, 1, 2, 5, 640},  // 4 copies of 16 rows of 5 pairs
      {16, 16, 1, 1, 3, 768},  // 8 copies of 16 rows of 3 pairs
      {16, 16, 4, 2, 5, 2560},
      {1, 1, 1, 2, 2, 16},
      {9, 1, 1, 1, 3, 48},
      {32760, 1, 1, 2, 8191, 65528},  // the largest row that fits a segment
      {32764, 1, 1, 2, 8192, 0},      // one pair a copy too many
      {100, 100, 100, 2, 0, 0},
      {0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1, 0, 0},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " +
                 std::to_string(c.frames) + " at " + std::to_string(c.bits));
    // Too large is refused before any frame is looked at.
    std::vector<sprite_frame> frames;
    if (c.data_bytes != 0) {
      const std::size_t n = std::size_t{c.width} * c.height;
      frames.assign(c.frames, {bytes(n, 1), std::vector<bool>(n, false)});
    } else {
      frames.resize(c.frames);
    }
    const packed_sprite p = pack_sprite(c.width, c.height, c.bits, frames);
    if (c.data_bytes == 0) {
      EXPECT_NE(p.error, "");
      EXPECT_TRUE(p.data.empty());
      continue;
    }
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.bytes_per_row, c.bytes_per_row);
    EXPECT_EQ(p.data.size(), c.data_bytes);
    EXPECT_EQ(p.frames, c.frames);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
  }
}

TEST(sprite_data, refuses_what_the_routines_would) {
  const sprite_frame good = frame_of("0123");
  sprite_frame short_flags = good;
  short_flags.transparent.pop_back();
  struct refusal {
    const char* what;
    unsigned width, height, bits;
    std::vector<sprite_frame> frames;
    const char* error;
  };
  const refusal cases[] = {
      {"no width", 0, 1, 2, {good}, "a sprite needs a width, a height and a frame"},
      {"no height", 4, 0, 2, {good}, "a sprite needs a width, a height and a frame"},
      {"no frame", 4, 1, 2, {}, "a sprite needs a width, a height and a frame"},
      {"4 bits per pixel", 4, 1, 4, {good}, "bits per pixel must be 1 or 2, not 4"},
      {"0 bits per pixel", 4, 1, 0, {good}, "bits per pixel must be 1 or 2, not 0"},
      {"too few pixels", 5, 1, 2, {good}, "frame 0: 5 pixels and flags wanted"},
      {"a flag missing", 4, 1, 2, {good, short_flags}, "frame 1: 4 pixels and flags wanted"},
      {"value 2 at 1 bit", 4, 1, 1, {good}, "frame 0: pixel 2 has value 2, above 1"},
      {"value 4 at 2 bits", 1, 1, 2, {{{4}, {false}}}, "frame 0: pixel 0 has value 4, above 3"},
      {"too large", 16383, 2, 2, {sprite_frame{}},
       "the sprite's data would take more than the 65535 bytes of a segment"},
  };
  for (const refusal& c : cases) {
    const packed_sprite p = pack_sprite(c.width, c.height, c.bits, c.frames);
    EXPECT_EQ(p.error, c.error) << c.what;
    EXPECT_TRUE(p.data.empty()) << c.what;
    EXPECT_EQ(p.width + p.height + p.frames + p.shifts + p.bytes_per_row, 0u) << c.what;
  }
  // A value too large where the pixel is transparent is not looked at for
  // its bits, but is still refused: the frame is wrong.
  EXPECT_EQ(pack_sprite(1, 1, 1, {{{3}, {true}}}).error, "frame 0: pixel 0 has value 3, above 1");
}

TEST(sprite_data, tiles_keep_the_first_of_equal_ones) {
  // 4 x 2 tiles at 2 bits: one byte a row.
  const bytes a{0, 1, 2, 3, 3, 2, 1, 0};
  const bytes b{3, 3, 3, 3, 0, 0, 0, 0};
  const bytes c{1, 1, 1, 1, 2, 2, 2, 2};
  const packed_tiles t = pack_tiles(4, 2, 2, 3, {b, a, b, a, c, b});
  ASSERT_EQ(t.error, "");
  EXPECT_EQ(t.tiles, 3u);
  EXPECT_EQ(t.columns, 3u);
  EXPECT_EQ(t.rows, 2u);
  EXPECT_EQ(t.map, (std::vector<unsigned>{0, 1, 0, 1, 2, 0}));
  EXPECT_EQ(t.tile_data, (bytes{0xFF, 0x00, 0x1B, 0xE4, 0x55, 0xAA}));
}

TEST(sprite_data, one_bit_tiles_from_a_picture) {
  // 16 x 2 pixels cut into 8 x 1 tiles: 2 columns, 2 rows.
  const bytes picture{0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,   // 0x55, 0xFF
                      0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0};  // 0x55, 0xC0
  const packed_tiles t = pack_tile_picture(16, 2, 1, picture, 8, 1);
  ASSERT_EQ(t.error, "");
  EXPECT_EQ(t.columns, 2u);
  EXPECT_EQ(t.rows, 2u);
  EXPECT_EQ(t.map, (std::vector<unsigned>{0, 1, 0, 2}));
  EXPECT_EQ(t.tile_data, (bytes{0x55, 0xFF, 0xC0}));

  // Rows of a tile come from rows of the picture.
  const packed_tiles tall =
      pack_tile_picture(8, 2, 1, bytes{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1}, 8, 2);
  ASSERT_EQ(tall.error, "");
  EXPECT_EQ(tall.tile_data, (bytes{0xFF, 0x01}));
}

TEST(sprite_data, tile_refusals) {
  const bytes four(8, 1);  // a 4 x 2 tile
  const std::string too_large =
      "the map is larger than 32767 entries or 32767 pixels either way";
  struct refusal {
    const char* what;
    unsigned tile_width, tile_height, bits, columns;
    std::vector<bytes> tiles;
    std::string error;
  };
  const refusal cases[] = {
      {"6 pixels at 2 bits are not whole bytes", 6, 1, 2, 1, {bytes(6, 0)},
       "tiles 6 pixels wide are not whole bytes at 2 bits per pixel"},
      {"4 pixels at 1 bit are not a byte", 4, 2, 1, 1, {bytes(8, 0)},
       "tiles 4 pixels wide are not whole bytes at 1 bits per pixel"},
      {"no tiles", 4, 2, 2, 1, {},
       "a tile map needs a tile width, a tile height, columns and tiles"},
      {"no columns", 4, 2, 2, 0, {four},
       "a tile map needs a tile width, a tile height, columns and tiles"},
      {"no tile width", 0, 2, 2, 1, {four},
       "a tile map needs a tile width, a tile height, columns and tiles"},
      {"no tile height", 4, 0, 2, 1, {four},
       "a tile map needs a tile width, a tile height, columns and tiles"},
      {"rows not whole", 4, 2, 2, 2, {four, four, four}, "3 tiles do not make rows of 2"},
      {"a tile too small", 4, 2, 2, 2, {four, bytes(7, 0)}, "tile 1: 8 pixels wanted"},
      {"a value too large", 4, 2, 2, 1, {bytes(8, 4)}, "tile 0: pixel 0 has value 4, above 3"},
      {"3 bits per pixel", 4, 2, 3, 1, {four}, "bits per pixel must be 1 or 2, not 3"},
      {"wider than a map may be", 4, 2, 2, 8192, std::vector<bytes>(8192, four), too_large},
      {"higher than a map may be", 4, 32768, 2, 1, {bytes(4 * 32768, 1)}, too_large},
      {"more entries than a map may have", 4, 1, 2, 256, std::vector<bytes>(32768, four),
       too_large},
  };
  for (const refusal& c : cases) {
    const packed_tiles t = pack_tiles(c.tile_width, c.tile_height, c.bits, c.columns, c.tiles);
    EXPECT_EQ(t.error, c.error) << c.what;
    EXPECT_TRUE(t.tile_data.empty() && t.map.empty()) << c.what;
    EXPECT_EQ(t.tiles + t.columns + t.rows + t.tile_width + t.tile_height, 0u) << c.what;
  }
  const struct {
    unsigned width, height, tile_width, tile_height;
    std::size_t pixels;
    std::string error;
  } pictures[] = {
      {12, 2, 8, 2, 24, "tiles of 8 x 2 do not divide a picture of 12 x 2"},
      {8, 3, 8, 2, 24, "tiles of 8 x 2 do not divide a picture of 8 x 3"},
      {8, 2, 8, 2, 15, "a picture of 8 x 2 needs 16 pixels"},
      {8, 2, 0, 2, 16, "tiles of 0 x 2 do not divide a picture of 8 x 2"},
      {8, 2, 8, 0, 16, "tiles of 8 x 0 do not divide a picture of 8 x 2"},
      {0, 2, 8, 2, 0, "tiles of 8 x 2 do not divide a picture of 0 x 2"},
      {8, 0, 8, 2, 0, "tiles of 8 x 2 do not divide a picture of 8 x 0"},
      {1024, 256, 4, 2, 1024 * 256, "the map would have more than 32767 entries"},
  };
  for (const auto& p : pictures) {
    const packed_tiles t = pack_tile_picture(p.width, p.height, 2, bytes(p.pixels, 0),
                                             p.tile_width, p.tile_height);
    EXPECT_EQ(t.error, p.error);
    EXPECT_TRUE(t.tile_data.empty() && t.map.empty()) << p.error;
  }
}

// The largest map in each direction and in entries is still packed.
TEST(sprite_data, maps_at_the_limits_are_packed) {
  const bytes four(4, 2);  // a 4 x 1 tile, one byte 0xAA
  // 32767 entries, 217 x 4 = 868 pixels across and 151 down.
  const packed_tiles most = pack_tiles(4, 1, 2, 217, std::vector<bytes>(32767, four));
  ASSERT_EQ(most.error, "");
  EXPECT_EQ(most.rows, 151u);
  EXPECT_EQ(most.map.size(), 32767u);
  EXPECT_EQ(most.tile_data, bytes{0xAA});
  // One tile 32767 pixels high, and 8191 tiles of 4 making 32764 across.
  const packed_tiles high = pack_tiles(4, 32767, 2, 1, {bytes(4 * 32767, 3)});
  ASSERT_EQ(high.error, "");
  EXPECT_EQ(high.tile_data, bytes(32767, 0xFF));
  const packed_tiles wide = pack_tiles(4, 1, 2, 8191, std::vector<bytes>(8191, four));
  ASSERT_EQ(wide.error, "");
  EXPECT_EQ(wide.columns, 8191u);
  // Distinct tiles of 5 bytes (40 x 1 at 1 bit): 13107 fill the 65535 bytes
  // of a segment, one more is refused.
  const auto distinct = [](std::size_t n) {
    std::vector<bytes> tiles(n, bytes(40, 0));
    for (std::size_t t = 0; t < n; ++t)
      for (unsigned bit = 0; bit < 16; ++bit) tiles[t][bit] = static_cast<std::uint8_t>(t >> bit & 1);
    return tiles;
  };
  const packed_tiles full = pack_tiles(40, 1, 1, 51, distinct(13107));
  ASSERT_EQ(full.error, "");
  EXPECT_EQ(full.tiles, 13107u);
  EXPECT_EQ(full.tile_data.size(), 65535u);
  EXPECT_EQ(pack_tiles(40, 1, 1, 116, distinct(13108)).error,
            "the distinct tiles take more than 65535 bytes");
}

TEST(sprite_data, distinct_tiles_beyond_a_segment_are_refused) {
  // 1024 distinct 64 x 1 tiles at 1 bit take 8 bytes each: 8192 bytes, and
  // 8192 distinct ones 65536, one byte too many.
  auto distinct = [](std::size_t n) {
    std::vector<bytes> tiles(n, bytes(64, 0));
    for (std::size_t t = 0; t < n; ++t)
      for (unsigned bit = 0; bit < 16; ++bit)
        tiles[t][bit] = static_cast<std::uint8_t>(t >> bit & 1);
    return tiles;
  };
  EXPECT_EQ(pack_tiles(64, 1, 1, 1, distinct(1024)).tiles, 1024u);
  EXPECT_NE(pack_tiles(64, 1, 1, 1, distinct(8192)).error, "");
}

TEST(sprite_data, every_shift_reads_back_as_packed) {
  // Read back through the layout, every copy of every frame is the frame,
  // at both depths; a transparent pixel's value reads as 0.
  const struct {
    unsigned width, height, bits;
    std::vector<std::string> frames;
  } cases[] = {
      {3, 2, 2, {"1.3" "0.2", "..." "321"}},
      {5, 1, 1, {"1.0.1", "01.10"}},
  };
  for (const auto& c : cases) {
    std::vector<sprite_frame> frames;
    for (const std::string& f : c.frames) frames.push_back(frame_of(f));
    const packed_sprite p = pack_sprite(c.width, c.height, c.bits, frames);
    ASSERT_EQ(p.error, "");
    for (unsigned f = 0; f < frames.size(); ++f)
      for (unsigned s = 0; s < p.shifts; ++s) {
        const sprite_frame back = unpack_sprite_frame(p, f, s);
        EXPECT_EQ(back.pixels, frames[f].pixels) << c.frames[f] << " shift " << s;
        EXPECT_EQ(back.transparent, frames[f].transparent) << c.frames[f] << " shift " << s;
      }
  }
}

TEST(sprite_data, a_tile_map_reads_back_as_its_picture) {
  // 8 x 2 pixels in 4 x 1 tiles at 2 bits, one tile used twice; and 16 x 1
  // at 1 bit.
  const bytes narrow{0, 1, 2, 3, 3, 3, 3, 3,  //
                     3, 3, 3, 3, 1, 0, 0, 2};
  const packed_tiles t = pack_tile_picture(8, 2, 2, narrow, 4, 1);
  ASSERT_EQ(t.error, "");
  EXPECT_EQ(t.tiles, 3u);
  EXPECT_EQ(tile_map_pixels(t), narrow);
  const bytes wide{1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  const packed_tiles w = pack_tile_picture(16, 1, 1, wide, 8, 1);
  ASSERT_EQ(w.error, "");
  EXPECT_EQ(tile_map_pixels(w), wide);
}

}  // namespace
