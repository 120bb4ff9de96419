// The BMP, GIF and JPEG readers: small pictures in, their pixels out, and
// headers that declare too much refused before anything is decoded.
#include <gtest/gtest.h>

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

}  // namespace
