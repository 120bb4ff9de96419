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
  };
  const refusal cases[] = {
      {"no width", 0, 1, 2, {good}},
      {"no height", 4, 0, 2, {good}},
      {"no frame", 4, 1, 2, {}},
      {"4 bits per pixel", 4, 1, 4, {good}},
      {"0 bits per pixel", 4, 1, 0, {good}},
      {"too few pixels", 5, 1, 2, {good}},
      {"a flag missing", 4, 1, 2, {good, short_flags}},
      {"value 2 at 1 bit", 4, 1, 1, {good}},
      {"value 4 at 2 bits", 1, 1, 2, {{{4}, {false}}}},
  };
  for (const refusal& c : cases) {
    const packed_sprite p = pack_sprite(c.width, c.height, c.bits, c.frames);
    EXPECT_NE(p.error, "") << c.what;
    EXPECT_TRUE(p.data.empty()) << c.what;
  }
  // A value too large where the pixel is transparent is not looked at for
  // its bits, but is still refused: the frame is wrong.
  EXPECT_NE(pack_sprite(1, 1, 1, {{{3}, {true}}}).error, "");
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
  struct refusal {
    const char* what;
    unsigned tile_width, tile_height, bits, columns;
    std::vector<bytes> tiles;
  };
  const refusal cases[] = {
      {"6 pixels at 2 bits are not whole bytes", 6, 1, 2, 1, {bytes(6, 0)}},
      {"4 pixels at 1 bit are not a byte", 4, 2, 1, 1, {bytes(8, 0)}},
      {"no tiles", 4, 2, 2, 1, {}},
      {"no columns", 4, 2, 2, 0, {four}},
      {"rows not whole", 4, 2, 2, 2, {four, four, four}},
      {"a tile too small", 4, 2, 2, 2, {four, bytes(7, 0)}},
      {"a value too large", 4, 2, 2, 1, {bytes(8, 4)}},
      {"3 bits per pixel", 4, 2, 3, 1, {four}},
      {"wider than a map may be", 4, 2, 2, 8192, std::vector<bytes>(8192, four)},
  };
  for (const refusal& c : cases) {
    const packed_tiles t = pack_tiles(c.tile_width, c.tile_height, c.bits, c.columns, c.tiles);
    EXPECT_NE(t.error, "") << c.what;
    EXPECT_TRUE(t.tile_data.empty() && t.map.empty()) << c.what;
  }
  EXPECT_NE(pack_tile_picture(12, 2, 2, bytes(24, 0), 8, 2).error, "");  // 8 does not divide 12
  EXPECT_NE(pack_tile_picture(8, 2, 2, bytes(15, 0), 8, 2).error, "");   // a pixel short
  EXPECT_NE(pack_tile_picture(8, 2, 2, bytes(16, 0), 0, 2).error, "");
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
