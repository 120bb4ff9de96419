// The run-length encoder, the CGA writer and the reader of every common PCX
// layout, on bytes built in code.
#include <gtest/gtest.h>

#include <string>

#include "images.h"
#include "pcx_reader.h"
#include "pcx_header.h"
#include "rle.h"
#include "test_picture.h"

namespace {

// Pictures are built as bytes in memory, passed through the encoder, the CGA writer or the reader,
// and compared with values worked out on the spot. A description of a layout goes through one
// builder that splits pixels into planes, pads and encodes each line and adds a palette when
// asked. The same small formulas give both the pixels stored and the pixels expected back, so the
// two sides of a test must change together. The refusal tests start from a good picture or a bare
// header, spoil one thing and look at the error text.
bytes encoded(const bytes& line) {
  bytes out;
  encode_rle_line(line.data(), line.size(), out);
  return out;
}

bytes repeat(std::size_t n, std::uint8_t v) { return bytes(n, v); }

bytes join(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A byte with both top bits set is a run mark whose low six bits hold the count, so a run ends at
// 63 and a value from 0xC0 up can't stand alone. 130 zeros become 63 + 63 + 4, written as 0xFF 0,
// 0xFF 0, 0xC4 0. The 64th byte of a long run is written plainly if low, but needs its own 0xC1 if
// high.
TEST(encode_rle_line, writes_runs_of_at_most_63_and_high_bytes_always_as_runs) {
  const struct {
    const char* what;
    bytes line, expected;
  } cases[] = {
      {"nothing", {}, {}},
      {"a low byte alone", {0x05}, {0x05}},
      {"0xBF, the highest byte that stands for itself", {0xBF}, {0xBF}},
      {"0xC0 alone is a run of one", {0xC0}, {0xC1, 0xC0}},
      {"0xFF alone is a run of one", {0xFF}, {0xC1, 0xFF}},
      {"two different bytes", {1, 2}, {1, 2}},
      {"a pair", {0xFF, 0xFF}, {0xC2, 0xFF}},
      {"63, the longest run", repeat(63, 7), {0xFF, 7}},
      {"64 is 63 and one", repeat(64, 7), {0xFF, 7, 7}},
      {"64 high bytes", repeat(64, 0xC5), {0xFF, 0xC5, 0xC1, 0xC5}},
      {"130", repeat(130, 0), {0xFF, 0, 0xFF, 0, 0xC4, 0}},
      {"runs between singles", {1, 9, 9, 9, 2}, {1, 0xC3, 9, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(encoded(c.line), c.expected) << c.what;
}

// Each value of an 80-byte line packed from pixel values, leftmost pixel in
// the high bits.
bytes packed_lines(const std::vector<std::uint8_t>& values, int bits) {
  bytes out;
  const int per_byte = 8 / bits;
  // Takes one output byte's worth of pixels at a time, so the number of values must be a multiple
  // of per_byte. At 2 bits, the pixels 1, 2, 3, 0 become 01 10 11 00, or 0x6C.
  for (std::size_t i = 0; i < values.size(); i += static_cast<std::size_t>(per_byte)) {
    unsigned byte = 0;
    for (int k = 0; k < per_byte; ++k)
      byte = byte << bits | values[i + static_cast<std::size_t>(k)];
    out.push_back(static_cast<std::uint8_t>(byte));
  }
  return out;
}

TEST(write_cga_pcx, writes_an_accepted_header_and_lines_that_decode_to_the_pixels) {
  for (const cga_choice& c : {choice_of(4, 1, true, 0), choice_of(5, 2, false, 9),
                              choice_of(4, 0, true, 6), choice_of(6, 1, false, 0, 14)}) {
    SCOPED_TRACE(c.describe());
    const std::vector<std::uint8_t> values = pattern_values(c);
    const bytes file = cga_pcx(values, c);
    std::uint8_t raw[PCX_HEADER_SIZE];
    std::copy(file.begin(), file.begin() + PCX_HEADER_SIZE, raw);
    const pcx_header h = read_pcx_header(raw);
    EXPECT_TRUE(header_accepted(h));
    // Mode 6 has twice the pixels at half the bits, so both forms fill 80 bytes a line: 640 / 8
    // and 320 / 4.
    const bool wide = c.mode() == 6;
    EXPECT_EQ(h.version, 5);
    EXPECT_EQ(h.bits_per_pixel, wide ? 1 : 2);
    EXPECT_EQ(h.x_max, wide ? 639 : 319);
    EXPECT_EQ(h.h_res, wide ? 640 : 320);
    EXPECT_EQ(h.v_res, 200);
    const auto map = c.colour_map();
    EXPECT_TRUE(std::equal(map.begin(), map.end(), raw + 16));
    // The 48 map bytes and the bit depth alone must be enough to get the background back.
    EXPECT_EQ(choice_from_colour_map(raw + 16, h.bits_per_pixel)->background(), c.background());
    EXPECT_EQ(raw[64], 0);
    EXPECT_EQ(raw[68], 1);  // palette information: colour
    EXPECT_EQ(raw[69], 0);
    // ASSERT leaves the test at the first byte that is not zero, instead of reporting up to 58 of
    // them.
    for (std::size_t i = 70; i < PCX_HEADER_SIZE; ++i) ASSERT_EQ(raw[i], 0) << i;

    // The data is decoded apart from read_pcx, at 80 bytes by 200 lines, so the counters can show
    // that each line was encoded by itself and that nothing follows the last one.
    const rle_decoded d =
        decode_rle(file.data() + PCX_HEADER_SIZE, file.size() - PCX_HEADER_SIZE, 80, 200);
    EXPECT_FALSE(d.truncated);
    EXPECT_EQ(d.trailing, 0u);
    EXPECT_EQ(d.runs_across_lines, 0u);
    EXPECT_EQ(d.zero_runs, 0u);
    EXPECT_EQ(d.pixels, packed_lines(values, wide ? 1 : 2));

    // The full round trip: the reader must give back the very values the writer was given.
    const pcx_picture back = read_pcx(file.data(), file.size(), screen_defaults());
    ASSERT_EQ(back.error, "");
    EXPECT_EQ(back.indices, values);
  }
}

// A picture of width x height in any layout: pixel values or RGB(A) bytes
// split into planes, padded to bytes_per_line, run-length encoded or not.
struct layout {
  const char* what;
  // The bits are per pixel in one plane, and bytes_per_line is the length of one plane's line. It
  // may exceed what the width needs: 21 pixels at 1 bit take 3 bytes, and the cases give 4.
  int bits, planes, width, height, bytes_per_line;
  bytes colour_map;  // 48 bytes, or empty for zeros
  bool vga_palette;  // the 256 colours after the data
  bool encoded = true;
  // The window's upper left corner; the width and height don't change with it, only the four
  // limits in the header.
  int x_min = 0, y_min = 0;
};

// Gives a pixel value below 2 to the power of depth, so depth may be 8 at most. For x 5, y 2 and
// depth 4 it is (15 + 10 + 1) % 16 = 10.
std::uint8_t value_at(int x, int y, int depth) {
  return static_cast<std::uint8_t>((x * 3 + y * 5 + x / 4) % (1 << depth));
}

// Red is the index itself, so no two entries are alike and a palette read one entry off shows.
// Blue wraps past 255: entry 37 gives 259, kept as 3.
rgb vga_colour(int i) {
  return rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
             static_cast<std::uint8_t>(i * 7)};
}

// Writes the header fields by offset, then line by line each plane in turn, then the palette if
// the layout has one. Nothing checks that the layout makes sense, which lets the refusal tests
// alter the result freely.
bytes build(const layout& l) {
  bytes h(PCX_HEADER_SIZE, 0);
  const auto word = [&h](std::size_t at, int v) { put_word(h, at, static_cast<unsigned>(v)); };
  h[0] = 10;
  h[1] = 5;
  h[2] = l.encoded ? 1 : 0;
  h[3] = static_cast<std::uint8_t>(l.bits);
  word(4, l.x_min);
  word(6, l.y_min);
  // The limits are inclusive, hence the minus one: a 16-pixel window from x 100 ends at 115.
  word(8, l.x_min + l.width - 1);
  word(10, l.y_min + l.height - 1);
  word(12, 300);
  word(14, 300);
  // An empty map copies nothing and leaves the 48 bytes at zero.
  std::copy(l.colour_map.begin(), l.colour_map.end(), h.begin() + 16);
  h[65] = static_cast<std::uint8_t>(l.planes);
  word(66, l.bytes_per_line);
  bytes data;
  for (int y = 0; y < l.height; ++y) {
    for (int p = 0; p < l.planes; ++p) {
      // Starting from zeros sets the padding, and lets the pixels be put in with OR below.
      bytes plane(static_cast<std::size_t>(l.bytes_per_line), 0);
      for (int x = 0; x < l.width; ++x) {
        unsigned v;
        // With three or four planes of 8 bits each plane is a colour channel, shifted by 50 from
        // the one before. Otherwise plane p holds the p-th group of bits of the value, lowest
        // first: value 10 over four 1-bit planes gives 0, 1, 0, 1.
        if (l.bits == 8 && l.planes >= 3)
          v = static_cast<unsigned>(x * 16 + y * 3 + p * 50) & 0xFF;
        else
          v = (value_at(x, y, l.bits * l.planes) >> (l.bits * p)) & ((1u << l.bits) - 1);
        const int bit = x * l.bits;
        // The leftmost pixel sits in the high bits. At 2 bits, pixel 5 starts at bit 10, so it
        // goes into byte 1 shifted left by 8 - 2 - 2 = 4. The depths used divide 8, so no pixel
        // straddles two bytes.
        plane[static_cast<std::size_t>(bit / 8)] |=
            static_cast<std::uint8_t>(v << (8 - l.bits - bit % 8));
      }
      // Each plane's line is encoded by itself, so a run never passes from one plane or line into
      // the next.
      if (l.encoded)
        encode_rle_line(plane.data(), plane.size(), data);
      else
        data.insert(data.end(), plane.begin(), plane.end());
    }
  }
  bytes file = join({h, data});
  if (l.vga_palette) {
    // The mark byte 12 comes before the 768 palette bytes, directly after the picture data.
    file.push_back(12);
    for (int i = 0; i < 256; ++i) {
      const rgb c = vga_colour(i);
      file.insert(file.end(), {c.r, c.g, c.b});
    }
  }
  return file;
}

bytes map_of(std::initializer_list<rgb> colours) {
  // Entries past the colours given stay black; there is room for 16.
  bytes m(48, 0);
  std::size_t i = 0;
  for (const rgb& c : colours) {
    m[i++] = c.r;
    m[i++] = c.g;
    m[i++] = c.b;
  }
  return m;
}

TEST(read_pcx, reads_every_common_layout) {
  const rgb blue{0, 0, 0xAA}, yellow{0xFF, 0xFF, 0x55}, red{0xAA, 0, 0}, grey{0x80, 0x80, 0x80};
  // The bytes run from 0 to 235 in steps of 5 without repeating, so a wrong entry or a swapped
  // channel can't match by chance.
  bytes eight(48);
  for (std::size_t i = 0; i < 48; ++i) eight[i] = static_cast<std::uint8_t>(i * 5);
  const layout cases[] = {
      {"monochrome", 1, 1, 21, 3, 4, {}, false},
      {"1 bit with a map", 1, 1, 21, 3, 4, map_of({blue, yellow}), false},
      {"CGA with a map", 2, 1, 17, 3, 6,
       map_of({blue, RGBI_COLOURS[3], RGBI_COLOURS[5], RGBI_COLOURS[7]}), false},
      {"2 bits with any map", 2, 1, 16, 2, 4, map_of({red, grey, yellow, blue}), false},
      {"EGA planes, empty map", 1, 4, 19, 4, 4, {}, false},
      {"EGA planes with a map", 1, 4, 19, 4, 4, eight, false},
      {"8 colours in three planes", 1, 3, 10, 2, 2, eight, false},
      {"2 bits in two planes", 2, 2, 9, 2, 4, eight, false},
      {"4 bits packed", 4, 1, 15, 3, 8, eight, false},
      {"8 bits with the palette after the data", 8, 1, 13, 5, 14, {}, true},
      {"8 bits with no palette: grey", 8, 1, 13, 5, 14, {}, false},
      {"24 bits in three planes", 8, 3, 11, 4, 12, {}, false},
      {"32 bits in four planes", 8, 4, 11, 4, 12, {}, false},
      {"not encoded", 4, 1, 15, 3, 8, eight, false, false},
      {"a window away from 0,0", 2, 1, 16, 2, 4, map_of({red, grey, yellow, blue}), false, true,
       100, 50},
  };
  for (const layout& l : cases) {
    SCOPED_TRACE(l.what);
    const bytes file = build(l);
    const pcx_picture p = read_pcx(file.data(), file.size(), screen_defaults());
    // The reader reports failure through the error text, so this must hold before the pixels are
    // indexed below.
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.image.width, l.width);
    ASSERT_EQ(p.image.height, l.height);
    // The header's map is kept whole, whatever the layout takes from it.
    EXPECT_EQ(bytes(p.colour_map.begin(), p.colour_map.end()),
              l.colour_map.empty() ? bytes(48, 0) : l.colour_map);
    const int depth = l.bits * l.planes;
    for (int y = 0; y < l.height; ++y) {
      for (int x = 0; x < l.width; ++x) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        const std::size_t i = static_cast<std::size_t>(y * l.width + x);
        const rgb got = p.image.pixels[i];
        // Above 8 bits the pixels are colours, not indices. The formula is the one in build, and
        // without a fourth plane the alpha must be 255.
        if (depth > 8) {
          const auto c = [&](int plane) {
            return static_cast<std::uint8_t>((x * 16 + y * 3 + plane * 50) & 0xFF);
          };
          ASSERT_EQ(got, (rgb{c(0), c(1), c(2)}));
          ASSERT_EQ(p.image.alpha_at(i), l.planes == 4 ? c(3) : 255);
          continue;
        }
        const std::uint8_t v = value_at(x, y, depth);
        ASSERT_EQ(p.indices[i], v);
        // The expected colour depends on depth and map. One bit without a map is black and white,
        // and four bits without one use the fixed RGBI colours; with a map, entry v starts at byte
        // 3 * v. Eight bits use the palette after the data, or grey of level v when there is none.
        rgb want;
        if (depth == 1 && l.colour_map.empty())
          want = v ? rgb{255, 255, 255} : rgb{};
        else if (depth == 2 && l.colour_map.empty())
          want =
              RGBI_COLOURS[static_cast<std::size_t>(choice_of(4, 1, true, 0).colours()[v])];
        else if (depth <= 4 && l.colour_map.empty())
          want = RGBI_COLOURS[v];
        else if (depth <= 4)
          want = rgb{l.colour_map[3u * v], l.colour_map[3u * v + 1], l.colour_map[3u * v + 2]};
        else if (l.vga_palette)
          want = vga_colour(v);
        else
          want = rgb{v, v, v};
        ASSERT_EQ(got, want);
      }
    }
  }
}

// Makes a header with no data after it from pairs of offset and value. Words not named stay zero,
// so the window starts at 0,0 unless offsets 4 and 6 are given.
bytes header_with(std::initializer_list<std::pair<std::size_t, int>> words, std::uint8_t bits = 8,
                  std::uint8_t planes = 1) {
  bytes h(PCX_HEADER_SIZE, 0);
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = bits;
  h[65] = planes;
  for (const auto& [at, v] : words) put_word(h, at, static_cast<unsigned>(v));
  return h;
}

TEST(read_pcx, refuses_bad_pictures_with_a_reason) {
  bytes good = build({"", 8, 1, 13, 5, 14, {}, false});
  bytes not_pcx = good;
  not_pcx[0] = 0x0B;
  bytes odd_encoding = good;
  odd_encoding[2] = 2;
  bytes three_bits = good;
  three_bits[3] = 3;
  bytes five_planes = good;
  five_planes[65] = 5;
  const bytes cut(good.begin(), good.end() - 20);
  const struct {
    const char* what;
    bytes file;
    const char* reason;
  } cases[] = {
      {"empty", {}, "too short for a PCX picture (0 bytes"},
      {"a short header", bytes(good.begin(), good.begin() + 100), "too short"},
      {"another first byte", not_pcx, "not a PCX picture (the first byte is 11, not 10)"},
      {"encoding 2", odd_encoding, "unknown encoding 2"},
      {"3 bits per pixel", three_bits, "unsupported layout: 3 bits per pixel in 1 plane"},
      {"5 planes", five_planes, "unsupported layout: 8 bits per pixel in 5 planes"},
      {"x_max below x_min", header_with({{4, 10}, {8, 9}, {10, 0}, {66, 2}}),
       "zero width or height (x 10..9, y 0..0)"},
      {"y_max below y_min", header_with({{6, 1}, {8, 0}, {10, 0}, {66, 2}}),
       "zero width or height"},
      {"wider than any screen", header_with({{8, 20000}, {10, 0}, {66, 20002}}),
       "too large: 20001 x 1"},
      {"too many pixels", header_with({{8, 16383}, {10, 16383}, {66, 16384}}),
       "too large: 16384 x 16384"},
      {"a large size in a small file", header_with({{8, 3999}, {10, 3999}, {66, 4000}}, 8, 3),
       "truncated: 0 bytes of data cannot hold 4000 x 4000 pixels"},
      {"lines shorter than the width", header_with({{8, 99}, {10, 0}, {66, 99}}),
       "99 bytes per line hold fewer than 100 pixels"},
      {"lines far too long", header_with({{8, 0}, {10, 0}, {66, 65535}}),
       "65535 bytes per line, far more than 1 pixels need"},
      {"data cut short", cut, "truncated: the data ends in line 4 of 5"},
      {"no data", bytes(good.begin(), good.begin() + PCX_HEADER_SIZE), "truncated"},
  };
  for (const auto& c : cases) {
    const pcx_picture p = read_pcx(c.file.data(), c.file.size(), screen_defaults());
    // rfind from position 0 matches only at the start, so a case may give just the beginning of
    // the message.
    EXPECT_EQ(p.error.rfind(c.reason, 0), 0u) << c.what << ": " << p.error;
    EXPECT_TRUE(p.image.pixels.empty()) << c.what;
  }
}

// A 256-colour palette cut short is refused; a picture with no palette at
// all, or one with a full palette, reads. The mark must be where the data
// ends, so a data byte 0x0C near the end of a short file is no palette.
TEST(read_pcx, refuses_a_256_colour_palette_cut_short) {
  // After the data come the mark and 768 bytes. Dropping 668 leaves 100 of the palette, and
  // dropping 768 leaves the mark alone.
  const bytes full = build({"", 8, 1, 13, 5, 14, {}, true});
  const bytes none = build({"", 8, 1, 13, 5, 14, {}, false});
  // Up to 16 colours the map is in the header: a mark after the data is not
  // a palette's.
  const bytes sixteen = build({"", 4, 1, 15, 3, 8, {}, false});
  const struct {
    const char* what;
    bytes file;
    const char* reason;
  } cases[] = {
      {"cut to 100 bytes", bytes(full.begin(), full.end() - 668),
       "the 256-colour palette after the data is cut short: 100 of its 768 bytes"},
      {"the mark alone", bytes(full.begin(), full.end() - 768),
       "the 256-colour palette after the data is cut short: 0 of its 768 bytes"},
      {"one byte short", bytes(full.begin(), full.end() - 1),
       "the 256-colour palette after the data is cut short: 767 of its 768 bytes"},
      {"whole", full, ""},
      {"none", none, ""},
      {"none, 5 bytes after the data", join({none, bytes{1, 2, 3, 4, 5}}), ""},
      {"16 colours, a mark and 2 bytes after the data", join({sixteen, bytes{12, 1, 2}}), ""},
  };
  for (const auto& c : cases) {
    const pcx_picture p = read_pcx(c.file.data(), c.file.size(), screen_defaults());
    // The whole message is compared here, and an empty reason means that the picture must read.
    EXPECT_EQ(p.error, c.reason) << c.what;
  }
}

}  // namespace
