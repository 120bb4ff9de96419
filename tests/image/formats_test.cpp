// The BMP, GIF and JPEG readers: small pictures in, their pixels out, and
// headers that declare too much refused before anything is decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include <stb_image_write.h>

#include "formats.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Two frames of 4 x 2, written by ImageMagick: red, green, blue, white over
// black, red, green, white (as ImageMagick reads it back too); then all
// black.
const bytes TWO_FRAME_GIF = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x02, 0x00, 0xf2, 0x04, 0x00, 0x00, 0x00,
    0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x21, 0xff, 0x0b, 0x4e, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2e, 0x30, 0x03,
    0x01, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x03,
    0x05, 0x18, 0x32, 0x04, 0x4a, 0x09, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x84, 0x6f, 0x05,
    0x00, 0x3b};

const std::vector<rgb> FIRST_FRAME = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255},
                                      {0, 0, 0},   {255, 0, 0}, {0, 255, 0}, {255, 255, 255}};

void append(void* context, void* data, int size) {
  auto* out = static_cast<bytes*>(context);
  out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

bytes raw_of(const std::vector<rgb>& pixels) {
  bytes raw;
  for (const rgb& p : pixels) raw.insert(raw.end(), {p.r, p.g, p.b});
  return raw;
}

bytes bmp_of(const std::vector<rgb>& pixels, int width, int height) {
  bytes out;
  EXPECT_NE(stbi_write_bmp_to_func(append, &out, width, height, 3, raw_of(pixels).data()), 0);
  return out;
}

bytes jpeg_of(const std::vector<rgb>& pixels, int width, int height) {
  bytes out;
  EXPECT_NE(stbi_write_jpg_to_func(append, &out, width, height, 3, raw_of(pixels).data(), 100), 0);
  return out;
}

// JPEG segments for the Huffman-table check, to follow the start marker:
// a DHT segment of tables, each its class and number and its count of
// codes, and a scan of components naming their tables, with its Ss, Se and
// Ah/Al.
bytes dht(std::initializer_list<std::pair<std::uint8_t, std::size_t>> tables) {
  bytes s = {0xFF, 0xC4, 0, 0};
  for (const auto& [table, codes] : tables) {
    const std::size_t first = std::min<std::size_t>(codes, 255);
    s.push_back(table);
    s.push_back(static_cast<std::uint8_t>(first));
    s.push_back(static_cast<std::uint8_t>(codes - first));
    s.resize(s.size() + 14, 0);
    for (std::size_t i = 0; i < codes; ++i) s.push_back(static_cast<std::uint8_t>(i % 0x7F + 1));
  }
  const std::size_t length = s.size() - 2;
  s[2] = static_cast<std::uint8_t>(length >> 8);
  s[3] = static_cast<std::uint8_t>(length & 0xFF);
  return s;
}

bytes sos(const bytes& tables, std::uint8_t ss, std::uint8_t se, std::uint8_t ah_al) {
  bytes s = {0xFF, 0xDA, 0, static_cast<std::uint8_t>(6 + 2 * tables.size()),
             static_cast<std::uint8_t>(tables.size())};
  for (std::size_t c = 0; c < tables.size(); ++c)
    s.insert(s.end(), {static_cast<std::uint8_t>(c + 1), tables[c]});
  // Entropy-coded data and the end marker follow.
  s.insert(s.end(), {ss, se, ah_al, 0x12, 0xFF, 0xD9});
  return s;
}

bytes jpeg(std::initializer_list<bytes> segments) {
  bytes file = {0xFF, 0xD8};
  for (const bytes& s : segments) file.insert(file.end(), s.begin(), s.end());
  return file;
}

TEST(formats, each_is_known_by_its_first_bytes) {
  const struct {
    bytes head;
    picture_format format;
  } cases[] = {
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, picture_format::png},
      {{'G', 'I', 'F', '8', '7', 'a'}, picture_format::gif},
      {{'G', 'I', 'F', '8', '9', 'a'}, picture_format::gif},
      {{'G', 'I', 'F', '8', '8', 'a'}, picture_format::unknown},
      {{0xFF, 0xD8, 0xFF, 0xE0}, picture_format::jpeg},
      {{'B', 'M', 0, 0}, picture_format::bmp},
      {{10, 5, 1, 2}, picture_format::pcx},
      {{'B'}, picture_format::unknown},
      {{}, picture_format::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(format_of(c.head.data(), c.head.size()), c.format);
}

// Each format's shortest head is known, and a byte fewer of it is not,
// whatever lies past the bytes given.
TEST(formats, a_head_cut_by_one_byte_is_unknown) {
  const bytes heads[] = {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
                         {'G', 'I', 'F', '8', '7', 'a'},
                         {'G', 'I', 'F', '8', '9', 'a'},
                         {0xFF, 0xD8, 0xFF},
                         {'B', 'M'},
                         {10}};
  for (const bytes& head : heads) {
    EXPECT_NE(format_of(head.data(), head.size()), picture_format::unknown) << head.size();
    EXPECT_EQ(format_of(head.data(), head.size() - 1), picture_format::unknown) << head.size();
  }
  const bytes other_gifs[] = {{'G', 'I', 'F', '8', '7', 'b'}, {'G', 'I', 'F', '8', '9', 'b'}};
  for (const bytes& other : other_gifs)
    EXPECT_EQ(format_of(other.data(), other.size()), picture_format::unknown);
}

TEST(formats, bmp_gif_and_jpeg_give_their_pixels_and_a_gif_its_first_frame) {
  const bytes bmp = bmp_of(FIRST_FRAME, 4, 2);
  const image_result b = read_stb_picture(bmp.data(), bmp.size());
  ASSERT_EQ(b.error, "");
  EXPECT_EQ(b.image.width, 4);
  EXPECT_EQ(b.image.pixels, FIRST_FRAME);
  EXPECT_TRUE(b.image.alpha.empty());

  const image_result g = read_stb_picture(TWO_FRAME_GIF.data(), TWO_FRAME_GIF.size());
  ASSERT_EQ(g.error, "");
  EXPECT_EQ(g.image.height, 2);
  EXPECT_EQ(g.image.pixels, FIRST_FRAME);
  bytes older_gif = TWO_FRAME_GIF;  // the same as a GIF87a
  older_gif[4] = '7';
  const image_result o = read_stb_picture(older_gif.data(), older_gif.size());
  ASSERT_EQ(o.error, "");
  EXPECT_EQ(o.image.pixels, FIRST_FRAME);

  // JPEG is lossy: a flat grey comes back within a step or two.
  const bytes jpeg = jpeg_of(std::vector<rgb>(64, rgb{0x80, 0x80, 0x80}), 8, 8);
  const image_result j = read_stb_picture(jpeg.data(), jpeg.size());
  ASSERT_EQ(j.error, "");
  ASSERT_EQ(j.image.pixels.size(), 64u);
  for (const rgb& p : j.image.pixels) EXPECT_NEAR(p.g, 0x80, 2);
}

TEST(formats, sizes_beyond_the_limits_and_broken_files_are_refused) {
  bytes wide_bmp = bmp_of(FIRST_FRAME, 4, 2);
  wide_bmp[18] = 0x20;  // width 20000 (0x4E20), little-endian at 18
  wide_bmp[19] = 0x4E;
  bytes huge_gif = TWO_FRAME_GIF;
  huge_gif[6] = 0x00;  // 4096 x 4097: within a side, beyond the pixels
  huge_gif[7] = 0x10;
  huge_gif[8] = 0x01;
  huge_gif[9] = 0x10;
  const bytes cut_gif(TWO_FRAME_GIF.begin(), TWO_FRAME_GIF.begin() + 20);
  // A sound JPEG whose scan names AC table 3 for its first component, which
  // no DHT segment defines: stb_image would decode with memory never written.
  bytes undefined_table = jpeg_of(std::vector<rgb>(64, rgb{0x80, 0x40, 0x20}), 8, 8);
  for (std::size_t i = 0; i + 6 < undefined_table.size(); ++i)
    if (undefined_table[i] == 0xFF && undefined_table[i + 1] == 0xDA) {
      undefined_table[i + 6] = 0x03;  // the first component's DC 0 and AC 3
      break;
    }
  const struct {
    bytes file;
    const char* error;
  } cases[] = {
      {wide_bmp, "too large: 20000 x 2"},
      {huge_gif, "too large: 4096 x 4097"},
      {cut_gif, "bad GIF: "},
      {{'G', 'I', 'F', '8', '9', 'a'}, "bad GIF: zero width or height"},
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, "not a BMP, GIF or JPEG picture"},
      {{0xFF, 0xD8, 0xFF}, "bad JPEG: "},
      // A Huffman table of 257 codes, which stb_image would build past its end.
      {{0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00, 0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0},
       "bad JPEG: a Huffman table of more than 256 codes"},
      {undefined_table, "bad JPEG: a scan that uses a Huffman table no DHT segment defines"},
      // One that runs past the end, where the bytes after would be read.
      {{0xFF, 0xD8, 0xFF, 0xC4, 0xE0, 0x00, 0x10, 0x4A}, "bad JPEG: a Huffman table of more"},
  };
  for (const auto& c : cases) {
    const image_result r = read_stb_picture(c.file.data(), c.file.size());
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    EXPECT_TRUE(r.image.pixels.empty());
  }
}

// The check of a JPEG's Huffman tables before stb_image reads them, on
// segments alone: either it refuses the file with its reason, or stb_image
// gets it (and, with no frame in it, refuses it for a reason of its own).
TEST(formats, jpeg_huffman_tables_are_checked_segment_by_segment) {
  const char* const too_many = "bad JPEG: a Huffman table of more than 256 codes";
  const char* const undefined = "bad JPEG: a scan that uses a Huffman table no DHT segment defines";
  const bytes bad = dht({{0x00, 257}});
  const bytes dc0_ac0 = dht({{0x00, 1}, {0x10, 1}});
  bytes long_app = {0xFF, 0xE0, 0x01, 0x02};
  long_app.insert(long_app.end(), 256, 0);
  const struct {
    const char* what;
    bytes file;
    const char* refusal;  // null: left to stb_image
  } cases[] = {
      {"256 codes", jpeg({dht({{0x00, 256}})}), nullptr},
      {"257 codes", jpeg({bad}), too_many},
      {"257 in a segment's second table", jpeg({dht({{0x00, 1}, {0x11, 257}})}), too_many},
      {"a table cut in its counts", jpeg({{0xFF, 0xC4, 0x00, 0x12, 0x00}, bytes(15, 0)}), too_many},
      {"a table of no codes ending its segment", jpeg({{0xFF, 0xC4, 0x00, 0x13}, bytes(17, 0)}),
       nullptr},
      {"a DHT marker ending the file", jpeg({{0xFF, 0xC4}}), too_many},
      {"a DHT length cut short", jpeg({{0xFF, 0xC4, 0x00}}), too_many},
      {"another length cut short", jpeg({{0xFF, 0xE0, 0x00}}), nullptr},
      {"an empty DHT ending the file", jpeg({{0xFF, 0xC4, 0x00, 0x02}}), nullptr},
      {"a DHT of length 1", jpeg({{0xFF, 0xC4, 0x00, 0x01}, bad}), too_many},
      {"another segment of length 1", jpeg({{0xFF, 0xE1, 0x00, 0x01}, bad}), nullptr},
      {"an empty segment before", jpeg({{0xFF, 0xE1, 0x00, 0x02}, bad}), too_many},
      {"a segment of 258 bytes before", jpeg({long_app, bad}), too_many},
      {"a segment whose bytes look like a DHT",
       jpeg({{0xFF, 0xCF, 0x00, 0x04, 0xFF, 0xC4}, {0xFF, 0xD9}}), nullptr},
      {"a fill byte before", jpeg({{0xFF}, bad}), too_many},
      {"two fill bytes before", jpeg({{0xFF, 0xFF}, bad}), too_many},
      {"a stuffed zero before",
       jpeg({{0xFF, 0xE1, 0x00, 0x02, 0x12, 0x34, 0xFF, 0x00, 0x56}, bad}), too_many},
      {"marker 1 before", jpeg({{0xFF, 0x01}, bad}), too_many},
      {"restart 0 before", jpeg({{0xFF, 0xD0}, bad}), too_many},
      {"restart 7 before", jpeg({{0xFF, 0xD7}, bad}), too_many},
      {"a start marker before", jpeg({{0xFF, 0xD8}, bad}), too_many},
      {"after the end marker", jpeg({{0xFF, 0xD9}, bad}), nullptr},
      {"a baseline scan of defined tables", jpeg({dc0_ac0, sos({0x00}, 0, 63, 0)}), nullptr},
      {"AC table 1 undefined", jpeg({dc0_ac0, sos({0x01}, 0, 63, 0)}), undefined},
      {"DC table 1 undefined", jpeg({dc0_ac0, sos({0x10}, 0, 63, 0)}), undefined},
      {"the first component's undefined", jpeg({dc0_ac0, sos({0x11, 0x00}, 0, 63, 0)}), undefined},
      {"the second component's undefined", jpeg({dc0_ac0, sos({0x00, 0x11}, 0, 63, 0)}), undefined},
      {"tables 3 defined", jpeg({dht({{0x03, 1}, {0x13, 1}}), sos({0x33}, 0, 63, 0)}), nullptr},
      {"a DC scan needs no AC table", jpeg({dht({{0x00, 1}}), sos({0x03}, 0, 0, 0)}), nullptr},
      {"an AC scan needs no DC table", jpeg({dht({{0x10, 1}}), sos({0x10}, 1, 63, 0)}), nullptr},
      {"a DC refinement needs no table", jpeg({sos({0x00}, 0, 0, 0x10)}), nullptr},
      {"a DC scan with Al 8 needs its table", jpeg({sos({0x00}, 0, 0, 0x08)}), undefined},
      {"DC table 3 is not AC table 0", jpeg({dht({{0x03, 1}}), sos({0x30}, 0, 63, 0)}), undefined},
      {"DC table 3 undefined", jpeg({dc0_ac0, sos({0x30}, 0, 63, 0)}), undefined},
      {"AC table 3 undefined", jpeg({dc0_ac0, sos({0x03}, 0, 63, 0)}), undefined},
      {"tables beyond 3 are left to stb_image", jpeg({sos({0x44}, 0, 63, 0)}), nullptr},
      {"a scan too short for its components",
       jpeg({{0xFF, 0xDA, 0x00, 0x08, 0x02, 0x01, 0x11, 0x00, 0x3F, 0x00}}), nullptr},
  };
  const auto left_to_stb = [](const image_result& r) {
    return r.error.rfind("bad JPEG: ", 0) == 0 &&
           r.error.find("Huffman table") == std::string::npos;
  };
  for (const auto& c : cases) {
    const image_result r = read_stb_picture(c.file.data(), c.file.size());
    if (c.refusal != nullptr)
      EXPECT_EQ(r.error, c.refusal) << c.what;
    else
      EXPECT_TRUE(left_to_stb(r)) << c.what << ": " << r.error;
  }
  // Nothing past the bytes given is looked at: here a bad table's marker.
  const bytes past = jpeg({bad});
  EXPECT_TRUE(left_to_stb(read_stb_picture(past.data(), 3)));
}

// A side of 16384 and 2^24 pixels are the largest taken; one more is
// refused before anything is decoded. (stb_image reads the pixels that a
// BMP cut short lacks as black.)
TEST(formats, sizes_at_the_limits_are_read) {
  const bytes one = bmp_of({{1, 2, 3}}, 1, 1);
  const struct {
    unsigned width, height;
    const char* error;
  } cases[] = {
      {16384, 1, ""},     {1, 16384, ""},     {4096, 4096, ""},
      {16385, 1, "too large: 16385 x 1"}, {1, 16385, "too large: 1 x 16385"},
  };
  for (const auto& c : cases) {
    bytes file = one;
    file[18] = static_cast<std::uint8_t>(c.width & 0xFF);  // little-endian at 18 and 22
    file[19] = static_cast<std::uint8_t>(c.width >> 8);
    file[22] = static_cast<std::uint8_t>(c.height & 0xFF);
    file[23] = static_cast<std::uint8_t>(c.height >> 8);
    const image_result r = read_stb_picture(file.data(), file.size());
    EXPECT_EQ(r.error, c.error) << c.width << " x " << c.height;
    EXPECT_EQ(r.image.pixels.size(), *c.error ? 0u : std::size_t{c.width} * c.height);
  }
}

// Opacity is kept when a pixel is not opaque, each pixel's its own.
TEST(formats, a_transparent_bmp_keeps_its_opacity) {
  const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128, 9, 9, 9, 255};
  bytes bmp;
  ASSERT_NE(stbi_write_bmp_to_func(append, &bmp, 2, 2, 4, rgba), 0);
  const image_result r = read_stb_picture(bmp.data(), bmp.size());
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.image.pixels, (std::vector<rgb>{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}}));
  EXPECT_EQ(r.image.alpha, (bytes{255, 0, 128, 255}));
}

}  // namespace
