// The PNG decoder: pictures of every colour type, depth, filter and
// interlacing built byte by byte, and their pixels; and what it refuses, each
// with its reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png.h"
#include "png_bytes.h"

namespace {

struct chunk {
  const char* type;
  bytes data;
};

// A PNG of the given header, the chunks before its image data, the rows (a
// filter byte first each) in one stored zlib block, and IEND.
bytes png_of(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t type,
             std::uint8_t interlace, const std::vector<chunk>& before, const bytes& rows) {
  bytes png = png_head(width, height, depth, type, interlace);
  for (const chunk& c : before) add_chunk(png, c.type, c.data);
  add_chunk(png, "IDAT", zlib_stored(rows));
  add_chunk(png, "IEND", {});
  return png;
}

// Grey pixels of these values.
std::vector<rgb> grey(const bytes& values) {
  std::vector<rgb> out;
  for (const std::uint8_t v : values) out.push_back({v, v, v});
  return out;
}

// 256 colours (i, 255 - i, i ^ 0x55), or 300 opacities (7 i), one a byte.
bytes full_palette() {
  bytes p;
  for (unsigned i = 0; i < 256; ++i)
    p.insert(p.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i ^ 0x55)});
  return p;
}
bytes many_opacities() {
  bytes a;
  for (unsigned i = 0; i < 300; ++i) a.push_back(static_cast<std::uint8_t>(7 * i));
  return a;
}

TEST(png_decode, gives_the_pixels_of_every_colour_type_depth_and_filter) {
  const struct {
    const char* what;
    bytes png;
    std::vector<rgb> pixels;
    bytes alpha;  // empty: opaque
  } cases[] = {
      // Grey below 8 bits is scaled to 0..255.
      {"grey, 1 bit", png_of(3, 1, 1, 0, 0, {}, {0, 0xA0}), grey({255, 0, 255}), {}},
      {"grey, 1 bit, 10 wide", png_of(10, 1, 1, 0, 0, {}, {0, 0x01, 0x80}),
       grey({0, 0, 0, 0, 0, 0, 0, 255, 255, 0}), {}},
      {"grey, 2 bits", png_of(4, 1, 2, 0, 0, {}, {0, 0x1B}), grey({0, 0x55, 0xAA, 0xFF}), {}},
      {"grey, 4 bits, odd width", png_of(3, 1, 4, 0, 0, {}, {0, 0x1F, 0x70}),
       grey({0x11, 0xFF, 0x77}), {}},
      {"grey, 16 bits: the high byte", png_of(2, 1, 16, 0, 0, {}, {0, 0x12, 0x34, 0xFE, 0x01}),
       grey({0x12, 0xFE}), {}},
      // A colour key below 16 bits is its low byte, scaled as grey is.
      {"grey, 8 bits, a key", png_of(2, 1, 8, 0, 0, {{"tRNS", {0x01, 0x05}}}, {0, 5, 6}),
       grey({5, 6}), {0, 255}},
      {"grey, 2 bits, a key", png_of(2, 1, 2, 0, 0, {{"tRNS", {0, 2}}}, {0, 0x90}),
       grey({0xAA, 0x55}), {0, 255}},
      {"grey, 16 bits, a key of all 16", png_of(2, 1, 16, 0, 0, {{"tRNS", {0x12, 0x34}}},
                                                {0, 0x12, 0x34, 0x12, 0x35}),
       grey({0x12, 0x12}), {0, 255}},
      {"RGB, 8 bits, a key", png_of(3, 1, 8, 2, 0, {{"tRNS", {0xFF, 1, 0, 2, 0x80, 3}}},
                                    {0, 1, 2, 3, 1, 2, 4, 9, 2, 3}),
       {{1, 2, 3}, {1, 2, 4}, {9, 2, 3}}, {0, 255, 255}},
      {"RGB, 16 bits, a key of all 16",
       png_of(4, 1, 16, 2, 0, {{"tRNS", {0, 1, 0, 2, 0, 3}}},
              {0, 0, 1, 0, 2, 0, 3, 0, 1, 0, 2, 1, 3, 0, 9, 0, 2, 0, 3, 0, 1, 0, 7, 0, 3}),
       {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}}, {0, 255, 255, 255}},
      {"RGB, 16 bits, no key", png_of(1, 1, 16, 2, 0, {}, {0, 1, 2, 3, 4, 5, 6}), {{1, 3, 5}}, {}},
      // Palette opacity for as many colours as tRNS gives.
      {"palette, 1 bit, tRNS", png_of(3, 1, 1, 3, 0, {{"PLTE", {1, 2, 3, 4, 5, 6}}, {"tRNS", {7}}},
                                      {0, 0x40}),
       {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}}, {7, 255, 7}},
      {"palette, 4 bits", png_of(3, 1, 4, 3, 0, {{"PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9}}}, {0, 0x21, 0x00}),
       {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}}, {}},
      {"palette, 8 bits, tRNS first", png_of(2, 1, 8, 3, 0, {{"tRNS", {0, 9}}, {"PLTE", {1, 2, 3, 4, 5, 6}}},
                                             {0, 1, 0}),
       {{4, 5, 6}, {1, 2, 3}}, {9, 0}},
      {"palette of 256, tRNS of 300",
       png_of(2, 1, 8, 3, 0, {{"PLTE", full_palette()}, {"tRNS", many_opacities()}}, {0, 255, 0}),
       {{255, 0, 0xAA}, {0, 255, 0x55}}, {249, 0}},
      {"grey and alpha, 8 bits", png_of(2, 1, 8, 4, 0, {}, {0, 10, 255, 20, 0}), grey({10, 20}),
       {255, 0}},
      {"grey and alpha, 16 bits", png_of(1, 1, 16, 4, 0, {}, {0, 0xAB, 0xCD, 0x80, 0xFF}),
       grey({0xAB}), {0x80}},
      {"RGBA, 8 bits", png_of(2, 1, 8, 6, 0, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}), {{1, 2, 3}, {5, 6, 7}},
       {4, 8}},
      {"RGBA, 16 bits", png_of(1, 1, 16, 6, 0, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}), {{1, 3, 5}}, {7}},
      {"RGBA, all opaque", png_of(1, 1, 8, 6, 0, {}, {0, 1, 2, 3, 255}), {{1, 2, 3}}, {}},
      // Sub, Up and Average on 3-byte pixels.
      {"filters 1, 2, 3", png_of(2, 3, 8, 2, 0, {},
                                 {1, 10, 20, 30, 1, 2, 3,  //
                                  2, 1, 1, 1, 255, 0, 1,   //
                                  3, 0, 0, 0, 5, 5, 5}),
       {{10, 20, 30}, {11, 22, 33}, {11, 21, 31}, {10, 22, 34}, {5, 10, 15}, {12, 21, 29}}, {}},
      // On a first row the row above is zeros.
      {"Up on a first row, Average", png_of(3, 3, 8, 0, 0, {},
                                       {2, 1, 2, 3,      //
                                        0, 0, 0, 0, 3, 10, 10, 10}),
       grey({1, 2, 3, 0, 0, 0, 10, 15, 17}), {}},
      {"Paeth on a first row", png_of(3, 1, 8, 0, 0, {}, {4, 10, 5, 5}), grey({10, 15, 20}), {}},
      // Paeth takes the left, above or corner byte, ties to the first.
      {"Paeth", png_of(8, 2, 8, 0, 0, {},
                       {0, 10, 10, 0, 40, 10, 13, 10, 22,  //
                        4, 5, 1, 2, 255, 250, 0, 0, 0}),
       grey({10, 10, 0, 40, 10, 13, 10, 22, 15, 16, 12, 39, 4, 4, 4, 22}), {}},
      // Filters work on bytes a pixel apart: 2 at 16-bit grey, 1 below 8 bits.
      {"Sub at 16 bits", png_of(2, 1, 16, 0, 0, {}, {1, 0x10, 0xF0, 0x00, 0x20}), grey({0x10, 0x10}),
       {}},
      {"Sub at 16-bit RGBA", png_of(2, 1, 16, 6, 0, {},
                                    {1, 10, 0, 20, 0, 30, 0, 40, 0, 1, 0, 2, 0, 3, 0, 4, 0}),
       {{10, 20, 30}, {11, 22, 33}}, {40, 44}},
      {"Sub at 4 bits", png_of(4, 1, 4, 0, 0, {}, {1, 0x12, 0x11}), grey({0x11, 0x22, 0x22, 0x33}),
       {}},
      // Adam7: the passes' pixels in place, each pass's first row above zeros.
      {"interlaced 3 x 3", png_of(3, 3, 8, 0, 1, {},
                                  {0, 1,         // pass 1: 0,0
                                   0, 3,         // pass 4: 2,0
                                   2, 7, 9,      // pass 5: 0,2 and 2,2
                                   0, 2, 2, 6,   // pass 6: 1,0 and 1,2
                                   0, 4, 5, 6}),  // pass 7: row 1
       grey({1, 2, 3, 4, 5, 6, 7, 8, 9}), {}},
      {"interlaced 9 x 1", png_of(9, 1, 8, 0, 1, {},
                                  {0, 0, 80, 0, 40, 0, 20, 60, 0, 10, 30, 50, 70}),
       grey({0, 10, 20, 30, 40, 50, 60, 70, 80}), {}},
      {"interlaced 1 x 5, 2 bits", png_of(1, 5, 2, 0, 1, {}, {0, 0x40, 0, 0x80, 0, 0xC0, 0, 0x00, 0, 0x40}),
       grey({0x55, 0x00, 0xFF, 0x55, 0xAA}), {}},
  };
  for (const auto& c : cases) {
    const image_result r = read_png(c.png.data(), c.png.size());
    ASSERT_EQ(r.error, "") << c.what;
    EXPECT_EQ(r.image.pixels, c.pixels) << c.what;
    EXPECT_EQ(r.image.alpha, c.alpha) << c.what;
  }
}

// The image data may be split anywhere between IDAT chunks one after
// another, empty ones among them.
TEST(png_decode, reads_image_data_across_idat_chunks) {
  const bytes z = zlib_stored({0, 1, 2});
  const auto part = [&](std::size_t from, std::size_t to) {
    return bytes(z.begin() + static_cast<std::ptrdiff_t>(from),
                 z.begin() + static_cast<std::ptrdiff_t>(to));
  };
  const std::vector<std::vector<bytes>> splits = {
      {z},
      {part(0, 4), part(4, z.size())},
      {{}, part(0, 1), {}, part(1, 9), part(9, z.size())},
      {z, {}, {}},
  };
  for (const auto& split : splits) {
    bytes png = png_head(2, 1, 8, 0);
    for (const bytes& idat : split) add_chunk(png, "IDAT", idat);
    add_chunk(png, "tEXt", {'a', 0, 'b'});
    add_chunk(png, "IEND", {});
    const image_result r = read_png(png.data(), png.size());
    ASSERT_EQ(r.error, "") << split.size() << " chunks";
    EXPECT_EQ(r.image.pixels, grey({1, 2})) << split.size() << " chunks";
  }
}

// Every pass of Adam7 in a 13 x 13 grey picture of 13 y + x: the passes'
// first pixels and steps are the standard's.
TEST(png_decode, puts_every_interlaced_pass_in_place) {
  const struct {
    unsigned x0, y0, dx, dy;
  } passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  bytes rows;
  for (const auto& p : passes)
    for (unsigned y = p.y0; y < 13; y += p.dy) {
      rows.push_back(0);
      for (unsigned x = p.x0; x < 13; x += p.dx) rows.push_back(static_cast<std::uint8_t>(13 * y + x));
    }
  const bytes png = png_of(13, 13, 8, 0, 1, {}, rows);
  const image_result r = read_png(png.data(), png.size());
  ASSERT_EQ(r.error, "");
  bytes values;
  for (unsigned v = 0; v < 169; ++v) values.push_back(static_cast<std::uint8_t>(v));
  EXPECT_EQ(r.image.pixels, grey(values));
}

// A PNG of more than the 64 KiB read at a time, from memory.
TEST(png_decode, reads_a_png_of_many_pieces_from_memory) {
  rgb_image noise;
  noise.width = noise.height = 200;
  std::uint32_t state = 1;
  for (int i = 0; i < 200 * 200; ++i) {
    state = state * 1103515245u + 12345u;
    noise.pixels.push_back({static_cast<std::uint8_t>(state >> 24), static_cast<std::uint8_t>(state >> 16),
                            static_cast<std::uint8_t>(state >> 8)});
  }
  const bytes png = write_png(noise);
  ASSERT_GT(png.size(), std::size_t{1} << 16);
  const image_result r = read_png(png.data(), png.size());
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.image.pixels, noise.pixels);
}

// The pixels have room for a third more, which fit_to_screen takes to make
// them RGBA in place: a picture of 1 pixel has room for 2.
TEST(png_decode, leaves_room_for_a_third_more_pixels) {
  for (const std::uint32_t width : {1u, 2u, 3u, 7u}) {
    bytes rows = {0};
    rows.resize(1 + 3 * width, 9);
    const bytes png = png_of(width, 1, 8, 2, 0, {}, rows);
    const image_result r = read_png(png.data(), png.size());
    ASSERT_EQ(r.error, "");
    EXPECT_GE(r.image.pixels.capacity() * 3, r.image.pixels.size() * 4) << width;
  }
}

// What IHDR alone tells: the size within the limits, the depth the colour
// type takes; and the most bytes a PNG of the header can hold.
TEST(png_decode, reads_and_bounds_the_header) {
  const bytes good = png_head(2, 1, 8, 0);
  bytes not_ihdr = good;
  not_ihdr[15] = 'X';
  const struct {
    const char* what;
    bytes png;
    const char* error;
  } cases[] = {
      {"32 bytes", bytes(good.begin(), good.begin() + 32), "bad PNG: no IHDR chunk"},
      {"IHDX", not_ihdr, "bad PNG: no IHDR chunk"},
      {"16384 x 1", png_head(16384, 1, 8, 0), ""},
      {"1 x 16384", png_head(1, 16384, 8, 0), ""},
      {"4096 x 4096", png_head(4096, 4096, 16, 6), ""},
      {"16385 x 1", png_head(16385, 1, 8, 0), "too large: 16385 x 1"},
      {"1 x 16385", png_head(1, 16385, 8, 0), "too large: 1 x 16385"},
      {"4097 x 4096", png_head(4097, 4096, 8, 0), "too large: 4097 x 4096"},
      {"2^24 wide", png_head(1u << 24, 1, 8, 0), "too large: 16777216 x 1"},
      {"RGB at 4 bits", png_head(1, 1, 4, 2), "bad PNG: bit depth 4 with colour type 2"},
      {"type 5", png_head(1, 1, 8, 5), "bad PNG: bit depth 8 with colour type 5"},
      {"palette at 16 bits", png_head(1, 1, 16, 3), "bad PNG: bit depth 16 with colour type 3"},
      {"grey at 3 bits", png_head(1, 1, 3, 0), "bad PNG: bit depth 3 with colour type 0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_png_header(c.png.data(), c.png.size()).error, c.error) << c.what;

  const struct {
    bytes head;
    std::size_t bound;
  } bounds[] = {
      // 10 rows of 301 bytes, a quarter more, 16 MiB and the signature.
      {png_head(100, 10, 8, 2), 8 + 3010 + 752 + (std::size_t{16} << 20)},
      // And for the passes' rows, 8 bytes a row and 8 rows more.
      {png_head(100, 10, 8, 2, 1), 8 + 3154 + 788 + (std::size_t{16} << 20)},
      {png_head(9, 4, 1, 0), 8 + 12 + 3 + (std::size_t{16} << 20)},
      {png_head(8, 4, 1, 0), 8 + 8 + 2 + (std::size_t{16} << 20)},
  };
  for (const auto& b : bounds) {
    const png_header h = read_png_header(b.head.data(), b.head.size());
    EXPECT_EQ(png_file_bound(h), b.bound) << h.width << " x " << h.height;
  }
}

// The zlib stream of the bytes in one stored block, its Adler-32 then
// changed by `adler` (0: right) and `tail` appended.
bytes zlib_with(const bytes& rows, std::uint8_t adler, const bytes& tail = {}) {
  bytes z = zlib_stored(rows);
  z.back() = static_cast<std::uint8_t>(z.back() ^ adler);
  z.insert(z.end(), tail.begin(), tail.end());
  return z;
}

// A 2 x 1 grey picture of the chunks after IHDR.
bytes grey_png(const std::vector<chunk>& chunks, std::uint8_t type = 0) {
  bytes png = png_head(2, 1, 8, type);
  for (const chunk& c : chunks) add_chunk(png, c.type, c.data);
  return png;
}

// IHDR with one byte of its data changed, the CRC made right.
bytes with_ihdr_byte(std::size_t at, std::uint8_t value) {
  bytes png = png_head(2, 1, 8, 0);
  png[16 + at] = value;
  const std::uint32_t crc = png_crc(png, 12, 29);
  for (int i = 0; i < 4; ++i) png[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  add_chunk(png, "IDAT", zlib_stored({0, 1, 2}));
  add_chunk(png, "IEND", {});
  return png;
}

TEST(png_decode, refuses_what_is_wrong_with_a_reason) {
  const bytes row = {0, 1, 2};
  const chunk end = {"IEND", {}};
  const bytes z = zlib_stored(row);
  const chunk data = {"IDAT", z};
  bytes crc_first = grey_png({{"IDAT", zlib_stored({0, 1, 2})}, end});
  crc_first[33 + 8 + 1] ^= 0x40;  // the zlib header's second byte, so both fail
  bytes short_ihdr = png_head(2, 1, 8, 0);
  short_ihdr[11] = 12;
  bytes bad_ihdr_crc = png_head(2, 1, 8, 0);
  bad_ihdr_crc[32] ^= 1;
  const struct {
    const char* what;
    bytes png;
    const char* reason;
  } cases[] = {
      {"filter 5", grey_png({{"IDAT", zlib_stored({5, 1, 2})}, end}),
       "bad PNG: a row has filter type 5, not 0 to 4"},
      {"a row short", grey_png({{"IDAT", zlib_stored({0, 1})}, end}),
       "bad PNG: too little image data for its rows"},
      {"a byte too many", grey_png({{"IDAT", zlib_stored({0, 1, 2, 3})}, end}),
       "bad PNG: more image data than its rows take"},
      {"a wrong Adler-32", grey_png({{"IDAT", zlib_with(row, 1)}, end}),
       "bad PNG: its image data fails its Adler-32 check (the file is damaged)"},
      {"the Adler-32 cut off",
       grey_png({{"IDAT", bytes(z.begin(), z.end() - 2)}, end}),
       "bad PNG: its image data is cut short"},
      {"bytes after the stream", grey_png({{"IDAT", zlib_with(row, 0, {0})}, end}),
       "bad PNG: data after the end of its image data"},
      {"an IDAT after the stream", grey_png({data, {"IDAT", {0}}, end}),
       "bad PNG: data after the end of its image data"},
      {"a corrupt stream", grey_png({{"IDAT", {0x78, 0x01, 0x07, 0, 0}}, end}),
       "bad PNG: corrupt image data (invalid block type)"},
      {"a preset dictionary", grey_png({{"IDAT", {0x78, 0xBB, 0, 0, 0, 1}}, end}),
       "bad PNG: its image data needs a preset dictionary"},
      {"a damaged chunk, and its stream too", crc_first,
       "bad PNG: its IDAT chunk at byte 33 fails its CRC (the file is damaged)"},
      {"IDAT chunks apart", grey_png({{"IDAT", bytes(z.begin(), z.begin() + 4)},
                                      {"tEXt", {'a', 0, 'b'}},
                                      {"IDAT", bytes(z.begin() + 4, z.end())},
                                      end}),
       "bad PNG: its image data is cut short"},
      {"the data cut short, then a damaged chunk", [&] {
         bytes p = grey_png({{"IDAT", bytes(z.begin(), z.begin() + 4)}, {"tEXt", {'a', 0}}, end});
         p[p.size() - 14] ^= 1;  // the tEXt chunk's CRC
         return p;
       }(),
       "bad PNG: its image data is cut short"},
      {"a damaged last chunk, nothing after it", [&] {
         bytes p = grey_png({{"IDAT", bytes(z.begin(), z.end() - 4)}});
         p.back() ^= 1;
         return p;
       }(),
       "bad PNG: its IDAT chunk at byte 33 fails its CRC (the file is damaged)"},
      {"an IDAT after another chunk", grey_png({data, {"tEXt", {'a', 0}}, {"IDAT", {}}, end}),
       "bad PNG: its IDAT chunks are not one after another"},
      {"PLTE after the data", grey_png({data, {"PLTE", {1, 2, 3}}, end}),
       "bad PNG: its PLTE chunk comes after the image data"},
      {"tRNS after the data", grey_png({data, {"tRNS", {0, 1}}, end}),
       "bad PNG: its tRNS chunk comes after the image data"},
      {"IHDR after the data", grey_png({data, {"IHDR", bytes(13, 0)}, end}),
       "bad PNG: its IHDR chunk comes after the image data"},
      {"a critical chunk after the data", grey_png({data, {"ABCD", {}}, end}),
       "bad PNG: unknown critical chunk ABCD"},
      {"an ancillary chunk after the data", grey_png({data, {"abCD", {1}}}),
       "bad PNG: no IEND chunk (the file is cut short)"},
      {"a critical chunk before the data", grey_png({{"XYZW", {1}}, data, end}),
       "bad PNG: unknown critical chunk XYZW"},
      {"a second IHDR", grey_png({{"IHDR", bytes(13, 0)}, data, end}), "bad PNG: a second IHDR chunk"},
      {"tRNS with alpha", grey_png({{"tRNS", {0, 1}}, data, end}, 4),
       "bad PNG: tRNS in a picture with alpha"},
      {"a grey tRNS of 3 bytes", grey_png({{"tRNS", {0, 1, 2}}, data, end}),
       "bad PNG: a tRNS chunk of 3 bytes"},
      {"PLTE of 4 bytes", grey_png({{"PLTE", {1, 2, 3, 4}}, data, end}),
       "bad PNG: a PLTE chunk of 4 bytes"},
      {"PLTE of 771 bytes", grey_png({{"PLTE", bytes(771, 1)}, data, end}),
       "bad PNG: a PLTE chunk of 771 bytes"},
      {"PLTE of no bytes", grey_png({{"PLTE", {}}, data, end}, 3), "bad PNG: no PLTE chunk"},
      {"IEND first", grey_png({end}), "bad PNG: no IDAT chunk (no image data)"},
      {"IHDR of 12 bytes", short_ihdr, "bad PNG: its IHDR chunk is not 13 bytes long"},
      {"IHDR damaged", bad_ihdr_crc,
       "bad PNG: its IHDR chunk at byte 8 fails its CRC (the file is damaged)"},
      {"compression 1", with_ihdr_byte(10, 1), "bad PNG: compression method 1"},
      {"filter method 1", with_ihdr_byte(11, 1), "bad PNG: filter method 1"},
      {"interlace 2", with_ihdr_byte(12, 2), "bad PNG: interlace method 2"},
      {"a chunk header cut", [&] {
         bytes p = grey_png({data});
         p.insert(p.end(), {0, 0, 0, 0, 'I', 'E'});
         return p;
       }(),
       "bad PNG: truncated in a chunk header"},
      {"a chunk's CRC cut", [&] {
         bytes p = grey_png({data, end});
         p.pop_back();
         return p;
       }(),
       "bad PNG: truncated (its IEND chunk runs past the end)"},
      // The first such pixel row by row, though pass 5 comes before pass 7.
      {"a palette index past the palette, interlaced",
       png_of(3, 3, 8, 3, 1, {{"PLTE", {1, 2, 3}}},
              {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}),
       "bad PNG: pixel 1,1 is colour 1, past the 1 of its palette"},
  };
  for (const auto& c : cases) {
    const image_result r = read_png(c.png.data(), c.png.size());
    EXPECT_EQ(r.error, c.reason) << c.what;
  }
}

// A picture of more than a megabyte of rows is inflated on a thread ahead
// of its rows: 1000 x 400 RGB, each row of filter 0, its data in IDAT
// chunks of 50000 bytes. It is read, and refused, as a small one is.
TEST(png_decode, reads_and_refuses_a_large_picture_as_a_small_one) {
  const std::size_t width = 1000, height = 400, row = 3 * width + 1;
  bytes rows(height * row);
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = i % row == 0 ? 0 : static_cast<std::uint8_t>(i * 7 / 5);
  // The rows' zlib stream, with its Adler-32 changed by `adler`, in
  // chunks; `damaged` (counted from 1, 0 for none) is the chunk whose CRC is
  // made wrong; `cut` bytes are taken off the file's end.
  const auto picture = [](const bytes& r, std::uint8_t adler, std::size_t damaged, std::size_t cut) {
    bytes z = zlib_stored(r);
    z.back() = static_cast<std::uint8_t>(z.back() ^ adler);
    bytes png = png_head(1000, 400, 8, 2);
    for (std::size_t at = 0, n = 1; at < z.size(); at += 50000, ++n) {
      const std::size_t end = std::min(z.size(), at + 50000);
      add_chunk(png, "IDAT", bytes(z.begin() + static_cast<std::ptrdiff_t>(at),
                                   z.begin() + static_cast<std::ptrdiff_t>(end)));
      if (n == damaged) png.back() ^= 1;
    }
    add_chunk(png, "IEND", {});
    png.resize(png.size() - cut);
    return png;
  };
  bytes bad_last = rows, bad_in_chunk_19 = rows, short_rows = rows, long_rows = rows;
  bad_last[(height - 1) * row] = 7;
  bad_in_chunk_19[300 * row] = 6;  // byte 900300 of the rows, in the 19th chunk's data
  // Byte 783261 of the rows, the last row whole in the third 256 KiB batch,
  // which ends part way through the 16th chunk: the damage at that chunk's
  // end is met after the batch of the bad filter, by the thread or, once the
  // thread is stopped, by the reader, and is why either way.
  bytes bad_where_a_batch_ends = rows;
  bad_where_a_batch_ends[261 * row] = 6;
  short_rows.pop_back();
  long_rows.push_back(0);
  // Where the 19th chunk starts: the signature, IHDR and 18 chunks before it.
  const std::string at_19 = std::to_string(33 + 18 * (50000 + 12));
  const struct {
    const char* what;
    bytes png;
    std::string reason;
  } cases[] = {
      {"sound", picture(rows, 0, 0, 0), ""},
      {"a bad filter in the last row", picture(bad_last, 0, 0, 0),
       "bad PNG: a row has filter type 7, not 0 to 4"},
      {"a bad filter in a damaged chunk", picture(bad_in_chunk_19, 0, 19, 0),
       "bad PNG: its IDAT chunk at byte " + at_19 + " fails its CRC (the file is damaged)"},
      // Whether or not the thread has reached the damage yet.
      {"a bad filter, a later chunk damaged", picture(bad_in_chunk_19, 0, 22, 0),
       "bad PNG: a row has filter type 6, not 0 to 4"},
      {"a bad filter in a batch that ends in a damaged chunk", picture(bad_where_a_batch_ends, 0, 16, 0),
       "bad PNG: its IDAT chunk at byte 750213 fails its CRC (the file is damaged)"},
      {"a damaged chunk", picture(rows, 0, 3, 0),
       "bad PNG: its IDAT chunk at byte " + std::to_string(33 + 2 * 50012) +
           " fails its CRC (the file is damaged)"},
      {"a row short", picture(short_rows, 0, 0, 0), "bad PNG: too little image data for its rows"},
      {"a byte too many", picture(long_rows, 0, 0, 0), "bad PNG: more image data than its rows take"},
      {"a wrong Adler-32", picture(rows, 1, 0, 0),
       "bad PNG: its image data fails its Adler-32 check (the file is damaged)"},
      {"cut short", picture(rows, 0, 0, 600000),
       "bad PNG: truncated (its IDAT chunk runs past the end)"},
  };
  for (const auto& c : cases) {
    const image_result r = read_png(c.png.data(), c.png.size());
    ASSERT_EQ(r.error, c.reason) << c.what;
    if (!r.error.empty()) continue;
    ASSERT_EQ(r.image.pixels.size(), width * height);
    for (std::size_t i = 0; i < width * height; ++i) {
      const std::uint8_t* p = &rows[i / width * row + 1 + 3 * (i % width)];
      ASSERT_EQ(r.image.pixels[i], (rgb{p[0], p[1], p[2]})) << i;
    }
  }
  // A reader that fails part way.
  const bytes png = picture(rows, 0, 0, 0);
  std::size_t at = 0;
  const png_bytes_from failing = [&](std::uint8_t* out, std::size_t n, std::string& why) {
    const std::size_t k = std::min(n, 700000 - std::min<std::size_t>(at, 700000));
    if (k == 0) why = "Input/output error";
    std::copy_n(png.begin() + static_cast<std::ptrdiff_t>(at), k, out);
    at += k;
    return k;
  };
  EXPECT_EQ(read_png(failing, png.size()).error, "Input/output error");
}

// A picture of many more batches than the thread fills ahead, refused at
// its first row: the reader stops the thread, which would otherwise wait
// for room to fill its next batch, and the picture is refused at once.
// 1500 x 1000 RGB, 4.5 MB of rows: some 17 batches of 256 KiB.
TEST(png_decode, a_large_picture_refused_at_its_first_row_stops_the_thread) {
  const std::size_t width = 1500, height = 1000, row = 3 * width + 1;
  bytes rows(height * row);
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = i % row == 0 ? 0 : static_cast<std::uint8_t>(i * 3);
  rows[0] = 9;
  bytes png = png_head(1500, 1000, 8, 2);
  add_chunk(png, "IDAT", zlib_stored(rows));
  add_chunk(png, "IEND", {});
  EXPECT_EQ(read_png(png.data(), png.size()).error, "bad PNG: a row has filter type 9, not 0 to 4");
}

// A reader that gives one byte at a time reads the same picture; one that
// fails is refused with its error; a file known to be shorter than a chunk
// says so at once.
TEST(png_decode, reads_a_piece_at_a_time_and_says_why_reading_failed) {
  bytes rows;
  for (int y = 0; y < 40; ++y) {
    rows.push_back(static_cast<std::uint8_t>(y % 5));
    for (int x = 0; x < 30 * 3; ++x) rows.push_back(static_cast<std::uint8_t>(x * y + 7));
  }
  const bytes png = png_of(30, 40, 8, 2, 0, {}, rows);
  const image_result whole = read_png(png.data(), png.size());
  ASSERT_EQ(whole.error, "");
  std::size_t at = 0;
  const png_bytes_from bytewise = [&](std::uint8_t* out, std::size_t n, std::string&) {
    if (at == png.size() || n == 0) return std::size_t{0};
    *out = png[at++];
    return std::size_t{1};
  };
  const image_result pieces = read_png(bytewise, SIZE_MAX);
  ASSERT_EQ(pieces.error, "");
  EXPECT_EQ(pieces.image.pixels, whole.image.pixels);
  at = 0;
  const png_bytes_from twenties = [&](std::uint8_t* out, std::size_t n, std::string&) {
    const std::size_t k = std::min({n, png.size() - at, std::size_t{20}});
    std::copy_n(png.begin() + static_cast<std::ptrdiff_t>(at), k, out);
    at += k;
    return k;
  };
  EXPECT_EQ(read_png(twenties, png.size()).image.pixels, whole.image.pixels);
  EXPECT_EQ(pieces.image.width, 30);
  EXPECT_EQ(pieces.image.height, 40);

  // In the header, the IDAT chunk's header and its data, its CRC, IEND.
  const std::size_t idat_crc = png.size() - 12 - 4;
  for (const std::size_t fail_at : {std::size_t{0}, std::size_t{40}, std::size_t{200}, idat_crc,
                                    png.size() - 10}) {
    at = 0;
    const png_bytes_from failing = [&](std::uint8_t* out, std::size_t n, std::string& why) {
      if (at >= fail_at) {
        why = "Input/output error";
        return std::size_t{0};
      }
      const std::size_t k = std::min(n, fail_at - at);
      std::copy_n(png.begin() + static_cast<std::ptrdiff_t>(at), k, out);
      at += k;
      return k;
    };
    EXPECT_EQ(read_png(failing, png.size()).error, "Input/output error") << fail_at;
  }
  at = 0;
  EXPECT_EQ(read_png(bytewise, 40).error, "bad PNG: truncated (its IDAT chunk runs past the end)");
}

}  // namespace
