// PNG in and out, fitting pictures into the screen, and the screen's view
// of a CGA picture.
#include <gtest/gtest.h>

#include <string>

#include "fit.h"
#include "images.h"
#include "png.h"
#include "png_bytes.h"
#include "render.h"
#include "test_picture.h"

namespace {

TEST(png_io, reads_back_what_it_writes) {
  const rgb_image art = pattern_art(choice_of(4, 0, true, 9));
  const bytes png = write_png(art);
  ASSERT_TRUE(looks_like_png(png.data(), png.size()));
  const image_result back = read_png(png.data(), png.size());
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(back.image.width, 320);
  EXPECT_EQ(back.image.height, 200);
  EXPECT_TRUE(back.image.pixels == art.pixels);
  EXPECT_TRUE(back.image.alpha.empty());  // opaque
}

// An empty IDAT chunk is allowed: the image data goes on in the next.
TEST(png_io, reads_a_png_whose_first_image_chunk_is_empty) {
  const rgb_image art = pattern_art(choice_of(4, 1, true, 0));
  bytes png = write_png(art);
  const std::size_t after_header = 8 + 25;  // the signature and IHDR
  const bytes empty_chunk = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
  png.insert(png.begin() + after_header, empty_chunk.begin(), empty_chunk.end());
  const image_result back = read_png(png.data(), png.size());
  ASSERT_EQ(back.error, "");
  EXPECT_TRUE(back.image.pixels == art.pixels);
}

// The 13-byte IHDR chunk's data starts at byte 16: width, height, depth and
// colour type. The size is refused before IHDR's CRC is looked at.
bytes with_size(bytes png, std::uint32_t width, std::uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    png[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  return png;
}

// The first IDAT chunk, after the signature and IHDR, declaring 2 GiB.
bytes huge_chunk(bytes png) {
  png[33] = 0x80;
  png[34] = png[35] = png[36] = 0;
  return png;
}

TEST(png_io, refuses_bad_pngs_with_a_reason) {
  const bytes good = write_png(pattern_art(choice_of(4, 1, true, 0)));
  bytes corrupt = good;
  for (std::size_t i = 60; i < 90; ++i) corrupt[i] ^= 0x5A;  // inside the image data
  const struct {
    const char* what;
    bytes png;
    const char* reason;
  } cases[] = {
      {"nothing", {}, "not a PNG picture"},
      {"another format", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "not a PNG picture"},
      {"the signature alone", bytes(good.begin(), good.begin() + 8), "bad PNG: "},
      {"cut in the header", bytes(good.begin(), good.begin() + 20), "bad PNG: "},
      {"cut in the data",
       bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
       "bad PNG: truncated (its IDAT chunk runs past the end)"},
      {"a chunk longer than the file", huge_chunk(good),
       "bad PNG: truncated (its IDAT chunk runs past the end)"},
      {"corrupt data", corrupt, "bad PNG: "},
      {"zero width", with_size(good, 0, 200), "bad PNG: zero width or height"},
      {"a huge declared size", with_size(good, 100000, 100000), "too large: 100000 x 100000"},
      {"too many pixels", with_size(good, 16384, 16384), "too large: 16384 x 16384"},
  };
  for (const auto& c : cases) {
    const image_result r = read_png(c.png.data(), c.png.size());
    EXPECT_EQ(r.error.rfind(c.reason, 0), 0u) << c.what << ": " << r.error;
    EXPECT_TRUE(r.image.pixels.empty()) << c.what;
  }
}

// A palette picture: its IHDR, PLTE and tRNS when given, one IDAT of rows
// given as bytes (filter byte first), IEND.
bytes palette_png(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                  const bytes& palette, const bytes& alpha, const bytes& rows) {
  bytes png = png_head(width, height, depth, 3);
  add_chunk(png, "PLTE", palette);
  if (!alpha.empty()) add_chunk(png, "tRNS", alpha);
  add_chunk(png, "IDAT", zlib_stored(rows));
  add_chunk(png, "IEND", {});
  return png;
}

// Indices are looked up in the palette as it is, and one past it refused:
// the same on every run and system.
TEST(png_io, reads_palette_indices_and_refuses_one_past_the_palette) {
  const bytes four = {0, 0, 0, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0xFF};
  // 2 bits: 0, 1, 2, 3 in one byte.
  const bytes png = palette_png(4, 1, 2, four, {0, 128}, {0, 0x1B});
  const image_result r = read_png(png.data(), png.size());
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.image.pixels, (std::vector<rgb>{{0, 0, 0}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0xFF},
                                               {0xFF, 0xFF, 0xFF}}));
  EXPECT_EQ(r.image.alpha, (bytes{0, 128, 255, 255}));

  const struct {
    const char* what;
    bytes png;
    const char* reason;
  } cases[] = {
      {"8 bits, a one-colour palette", palette_png(4, 1, 8, {1, 2, 3}, {}, {0, 0, 0, 255, 0}),
       "bad PNG: pixel 2,0 is colour 255, past the 1 of its palette"},
      {"1 bit, a one-colour palette", palette_png(9, 2, 1, {1, 2, 3}, {}, {0, 0, 0, 0, 0x40, 0}),
       "bad PNG: pixel 1,1 is colour 1, past the 1 of its palette"},
      {"4 bits, 15 colours", palette_png(2, 1, 4, bytes(45, 7), {}, {0, 0xEF}),
       "bad PNG: pixel 1,0 is colour 15, past the 15 of its palette"},
  };
  for (const auto& c : cases) {
    const image_result bad = read_png(c.png.data(), c.png.size());
    EXPECT_EQ(bad.error, c.reason) << c.what;
  }
  // The last colour of a palette is in it.
  const bytes fifteen = palette_png(2, 1, 4, bytes(45, 7), {}, {0, 0xE0});
  EXPECT_EQ(read_png(fifteen.data(), fifteen.size()).error, "");
}

// Damage inside the image data shows as a failed CRC, and a file cut after
// its data as a missing IEND.
TEST(png_io, refuses_damaged_and_cut_pngs_with_their_reason) {
  const bytes good = write_png(pattern_art(choice_of(4, 1, true, 0)));
  bytes flipped = good;
  flipped[60] ^= 0x01;  // inside the IDAT chunk that starts at byte 33
  bytes no_data = png_head(1, 1, 8, 0);
  add_chunk(no_data, "IEND", {});
  const struct {
    const char* what;
    bytes png;
    const char* reason;
  } cases[] = {
      {"one bit flipped", flipped,
       "bad PNG: its IDAT chunk at byte 33 fails its CRC (the file is damaged)"},
      {"no IEND", bytes(good.begin(), good.end() - 12),
       "bad PNG: no IEND chunk (the file is cut short)"},
      {"no IDAT", no_data, "bad PNG: no IDAT chunk (no image data)"},
      {"a palette picture without PLTE",
       [] {
         bytes p = png_head(1, 1, 8, 3);
         add_chunk(p, "IDAT", zlib_stored({0, 0}));
         add_chunk(p, "IEND", {});
         return p;
       }(),
       "bad PNG: no PLTE chunk"},
  };
  for (const auto& c : cases) {
    const image_result r = read_png(c.png.data(), c.png.size());
    EXPECT_EQ(r.error, c.reason) << c.what;
  }
}

TEST(fit, keeps_the_displayed_shape_on_a_4_to_3_screen) {
  const struct {
    int width, height, screen_width, fitted_width, fitted_height;
  } cases[] = {
      {320, 240, 320, 320, 200},  // 4:3 fills the screen
      {640, 480, 320, 320, 200}, {160, 120, 640, 640, 200},
      {256, 256, 320, 240, 200},  // square: three quarters of the width
      {320, 200, 320, 320, 167},  // 16:10 in square pixels is wider than 4:3
      {400, 100, 320, 320, 67},  {100, 400, 320, 60, 200},
      {1, 10000, 320, 1, 200},  // never less than a pixel
      {10000, 1, 640, 640, 1},
  };
  for (const auto& c : cases) {
    const fitted_size s = fitted(c.width, c.height, c.screen_width, 200);
    EXPECT_EQ(s.width, c.fitted_width) << c.width << " x " << c.height;
    EXPECT_EQ(s.height, c.fitted_height) << c.width << " x " << c.height;
  }
}

// Shrunk by averaging or grown by the scaler, a square picture is 240
// wide, centred.
TEST(fit, centres_the_picture_on_a_transparent_screen) {
  const rgb orange{0xF0, 0x80, 0x20};
  for (const int side : {512, 64}) {
    const rgb_image fitted_image = fit_to_screen(flat(side, side, orange), 320, 200).image;
    ASSERT_EQ(fitted_image.width, 320);
    ASSERT_EQ(fitted_image.height, 200);
    ASSERT_EQ(fitted_image.alpha.size(), 320u * 200u);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * 320 + x);
        const bool inside = x >= 40 && x < 280;
        ASSERT_EQ(fitted_image.alpha[i], inside ? 255 : 0) << side << ": " << x << "," << y;
        if (inside) {
          ASSERT_EQ(fitted_image.pixels[i], orange) << side << ": " << x << "," << y;
        }
      }
    }
  }
}

// Half black and half white columns, averaged, give the light of both: a
// grey of sRGB BC, not the 80 of averaging sRGB values.
TEST(fit, filters_in_linear_light) {
  const rgb_image stripes = image_of(640, 480, [](int x, int) {
    return x % 2 ? rgb{255, 255, 255} : rgb{};
  });
  const rgb_image f = fit_to_screen(stripes, 320, 200).image;
  const rgb mid = f.pixels[100 * 320 + 160];
  EXPECT_NEAR(mid.r, 0xBC, 2);
  EXPECT_EQ(mid.r, mid.g);
}

// A picture that shrinks both ways is averaged over the area each scaled
// pixel covers, in linear light with colour weighted by opacity: 10 x 6 on
// a 4 x 3 screen is 4 x 2, each pixel 2.5 x 3 of the source, so that the
// edge columns count half. The values are those of the exact sRGB curve in
// double precision, rounded to the nearest byte; the screen's last row is
// empty.
TEST(fit, averages_a_shrinking_picture_over_each_pixels_area) {
  const auto colour = [](int x, int y) {
    return rgb{static_cast<std::uint8_t>((x * 37 + y * 11) % 256),
               static_cast<std::uint8_t>((x * x * 5 + y * 50) % 256),
               static_cast<std::uint8_t>(255 - x * 20 - y * 9)};
  };
  const rgb_image opaque = image_of(10, 6, colour);
  rgb_image clear = opaque;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x)
      clear.alpha.push_back(
          static_cast<std::uint8_t>((x + y) % 4 != 0 ? (x * y * 29 + 40) % 256 : 0));
  rgb_image also_opaque = opaque;
  also_opaque.alpha.assign(60, 255);
  const std::vector<rgb> opaque_want = {{50, 71, 231},   {133, 116, 183}, {196, 174, 131},
                                        {66, 168, 84},   {80, 200, 204},  {166, 167, 156},
                                        {180, 133, 105}, {97, 139, 58}};
  const struct {
    const char* what;
    const rgb_image& picture;
    std::vector<rgb> pixels;
    bytes alpha;
  } cases[] = {
      {"opaque", opaque, opaque_want, bytes(8, 255)},
      {"opaque, its opacity given", also_opaque, opaque_want, bytes(8, 255)},
      {"clear in parts", clear,
       {{54, 76, 225}, {137, 128, 180}, {197, 194, 132}, {65, 170, 81},
        {91, 213, 195}, {162, 194, 160}, {171, 131, 103}, {89, 159, 62}},
       {47, 66, 89, 69, 76, 76, 118, 85}},
  };
  for (const auto& c : cases) {
    for (const bool given : {false, true}) {
      rgb_image copy = c.picture;
      const image_result r =
          given ? fit_to_screen(std::move(copy), 4, 3) : fit_to_screen(c.picture, 4, 3);
      ASSERT_EQ(r.error, "") << c.what;
      ASSERT_EQ(r.image.pixels.size(), 12u) << c.what;
      EXPECT_EQ(std::vector<rgb>(r.image.pixels.begin(), r.image.pixels.begin() + 8), c.pixels)
          << c.what << (given ? ", given" : "");
      EXPECT_EQ(bytes(r.image.alpha.begin(), r.image.alpha.begin() + 8), c.alpha) << c.what;
      EXPECT_EQ(bytes(r.image.alpha.begin() + 8, r.image.alpha.end()), bytes(4, 0)) << c.what;
    }
  }
}

// Averaging one colour gives that colour back, whatever the byte and the
// opacity, at a factor that is not whole (7 x 5 to 3 x 2).
TEST(fit, gives_every_flat_colour_and_opacity_back_when_shrinking) {
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<std::uint8_t>(v);
    rgb_image picture = flat(7, 5, rgb{b, static_cast<std::uint8_t>(255 - v), b});
    picture.alpha.assign(35, static_cast<std::uint8_t>(v == 0 ? 1 : v));
    const image_result r = fit_to_screen(picture, 3, 2);
    ASSERT_EQ(r.error, "");
    for (std::size_t i = 0; i < r.image.pixels.size(); ++i) {
      ASSERT_EQ(r.image.pixels[i], picture.pixels[0]) << v << " at " << i;
      ASSERT_EQ(r.image.alpha[i], picture.alpha[0]) << v << " at " << i;
    }
  }
}

// A large picture is averaged in bands of rows, each on a thread of its
// own: 1600 x 1200 in blocks of 5 x 6 of one colour each, whose every
// scaled pixel is its block's colour, comes back block for block.
TEST(fit, averages_a_large_picture_in_bands_to_every_row) {
  const auto block = [](int x, int y) {
    return rgb{static_cast<std::uint8_t>(x & 255), static_cast<std::uint8_t>(y),
               static_cast<std::uint8_t>(x >> 8 | (x * y & 0xF0))};
  };
  const rgb_image picture = image_of(1600, 1200, [&](int x, int y) { return block(x / 5, y / 6); });
  const image_result r = fit_to_screen(picture, 320, 200);
  ASSERT_EQ(r.error, "");
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * 320 + x);
      ASSERT_EQ(r.image.pixels[i], block(x, y)) << x << "," << y;
      ASSERT_EQ(r.image.alpha[i], 255) << x << "," << y;
    }
}

// A small picture filtered at its own size, opacity weighting its colour
// (stb_image_resize's Catmull-Rom, in linear light), by either way of
// fitting: the pixels as they have always come.
TEST(fit, filters_a_small_picture_the_same_either_way) {
  rgb_image small;
  small.width = 4;
  small.height = 3;
  small.pixels = {{10, 20, 30}, {200, 100, 50}, {0, 0, 0},    {255, 255, 255},
                  {1, 2, 3},    {4, 5, 6},      {7, 8, 9},    {90, 80, 70},
                  {128, 128, 128}, {60, 61, 62}, {250, 1, 2}, {3, 250, 4}};
  small.alpha = {255, 0, 255, 128, 255, 255, 255, 255, 255, 255, 255, 1};
  const std::vector<rgb> want = {{9, 19, 29},    {5, 9, 15},    {48, 48, 47},  {233, 233, 233},
                                 {29, 29, 30},   {21, 14, 15},  {67, 21, 20},  {99, 90, 82},
                                 {122, 122, 122}, {89, 64, 64}, {237, 11, 12}, {187, 74, 48}};
  const bytes want_alpha = {242, 41, 235, 142, 254, 242, 253, 235, 255, 255, 242, 28};
  for (const bool given : {false, true}) {
    rgb_image copy = small;
    const image_result r = given ? fit_to_screen(std::move(copy), 4, 3) : fit_to_screen(copy, 4, 3);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.image.width, 4);
    EXPECT_EQ(r.image.height, 3);
    EXPECT_EQ(r.image.pixels, want) << given;
    EXPECT_EQ(r.image.alpha, want_alpha) << given;
  }
}

// Given up, the picture's pixels become the scaler's input where they are,
// in the room read_png leaves or in a vector that grows: the same result
// as from a copy, opaque or not, and the picture is left empty.
TEST(fit, gives_the_same_pixels_whether_it_copies_the_picture_or_takes_it) {
  const rgb_image photo = image_of(301, 227, [](int x, int y) {
    return rgb{static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(x * y),
               static_cast<std::uint8_t>(255 - y)};
  });
  rgb_image clear = photo;
  for (std::size_t i = 0; i < clear.pixels.size(); ++i)
    clear.alpha.push_back(static_cast<std::uint8_t>(i % 5 * 60));
  const bytes png = write_png(photo);
  image_result decoded = read_png(png.data(), png.size());
  ASSERT_EQ(decoded.error, "");
  EXPECT_GE(decoded.image.pixels.capacity() * 3, decoded.image.pixels.size() * 4);
  for (const rgb_image* picture : {&photo, static_cast<const rgb_image*>(&clear)}) {
    const image_result copied = fit_to_screen(*picture, 320, 200);
    rgb_image given = *picture;  // no room to spare
    const image_result taken = fit_to_screen(std::move(given), 320, 200);
    EXPECT_EQ(taken.image.pixels, copied.image.pixels);
    EXPECT_EQ(taken.image.alpha, copied.image.alpha);
    EXPECT_TRUE(given.pixels.empty());
    EXPECT_TRUE(given.alpha.empty());
  }
  const image_result copied = fit_to_screen(photo, 320, 200);
  const image_result taken = fit_to_screen(std::move(decoded.image), 320, 200);
  EXPECT_EQ(taken.image.pixels, copied.image.pixels);
  EXPECT_EQ(taken.image.alpha, copied.image.alpha);
}

// A wide picture is centred with as much empty screen above as below.
// Shrunk or grown.
TEST(fit, centres_a_wide_picture_between_empty_bands) {
  for (const int width : {400, 40}) {
    const rgb_image f = fit_to_screen(flat(width, width / 4, rgb{9, 9, 9}), 320, 200).image;
    for (int y = 0; y < 200; ++y) {
      const bool inside = y >= 66 && y < 133;  // 67 high
      EXPECT_EQ(f.alpha[static_cast<std::size_t>(y * 320 + 5)], inside ? 255 : 0)
          << width << ": " << y;
    }
  }
}

// A picture that shrinks one way only is filtered by the scaler, as one
// that grows is, not averaged: a row of 1000 fitted to 320 x 1, whose
// edge between two greys the scaler sharpens past both.
TEST(fit, filters_a_picture_that_shrinks_one_way_only) {
  const rgb_image row = image_of(1000, 1, [](int x, int) {
    return x < 500 ? rgb{64, 64, 64} : rgb{192, 192, 192};
  });
  const image_result r = fit_to_screen(row, 320, 200);
  ASSERT_EQ(r.error, "");
  bytes grey, alpha;
  for (int x = 156; x < 164; ++x) {
    grey.push_back(r.image.pixels[static_cast<std::size_t>(99 * 320 + x)].r);
    alpha.push_back(r.image.alpha[static_cast<std::size_t>(99 * 320 + x)]);
  }
  EXPECT_EQ(grey, (bytes{64, 64, 62, 92, 183, 193, 192, 192}));
  EXPECT_EQ(alpha, bytes(8, 255));
  EXPECT_EQ(r.image.alpha[98 * 320 + 160], 0);
  EXPECT_EQ(r.image.alpha[100 * 320 + 160], 0);
}

TEST(fit, finds_whole_factors_of_the_screen) {
  const struct {
    int width, height, factor;
  } cases[] = {
      {320, 200, 1}, {640, 400, 2}, {960, 600, 3}, {640, 200, 0}, {320, 400, 0},
      {641, 400, 0}, {640, 401, 0}, {160, 100, 0}, {0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(whole_factor(c.width, c.height, 320, 200), c.factor) << c.width << " x " << c.height;
}

// Each block's most common colour and opacity, the first of equals in the
// block's order, row by row.
TEST(fit, reduces_blocks_to_their_most_common_colour) {
  const rgb a{1, 2, 3}, b{200, 100, 0}, c{7, 7, 7};
  rgb_image image;
  image.width = 6;
  image.height = 2;
  image.pixels = {a, b, b, b, c, a,  //
                  b, b, a, c, c, c};
  const rgb_image out = reduce_by(image, 2);
  EXPECT_EQ(out.width, 3);
  EXPECT_EQ(out.height, 1);
  EXPECT_EQ(out.pixels, (std::vector<rgb>{b, b, c}));
  EXPECT_TRUE(out.alpha.empty());
  // Block 2 ties a and c two each: a comes first. Opacity counts too: in
  // block 3 clear a ties opaque a, and comes first.
  image.pixels = {a, b, a, c, a, a,  //
                  b, b, c, a, a, a};
  image.alpha = {255, 255, 255, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  const rgb_image clear = reduce_by(image, 2);
  EXPECT_EQ(clear.pixels, (std::vector<rgb>{b, a, a}));
  EXPECT_EQ(clear.alpha, (bytes{255, 255, 0}));
  // Each block is its own rows: a tie in the first is not broken by the
  // next block's rows.
  rgb_image tall;
  tall.width = 2;
  tall.height = 4;
  tall.pixels = {a, b, a, b, b, b, a, a};
  EXPECT_EQ(reduce_by(tall, 2).pixels, (std::vector<rgb>{a, b}));
  const rgb_image third = reduce_by(image, 3);
  EXPECT_EQ(third.width, 2);
  EXPECT_EQ(third.height, 0);
}

// Fitted pixels become the nearest of the source's colours, opacity
// counting; wholly transparent ones stay as they are.
TEST(fit, snaps_fitted_pixels_to_the_source_colours) {
  rgb_image source;
  source.width = 4;
  source.height = 1;
  source.pixels = {{255, 0, 0}, {0, 0, 255}, {255, 255, 255}, {128, 128, 128}};
  source.alpha = {255, 255, 255, 128};
  rgb_image fitted;
  fitted.width = 5;
  fitted.height = 1;
  fitted.pixels = {{250, 10, 10}, {10, 10, 240}, {240, 240, 240}, {130, 130, 130}, {1, 2, 3}};
  fitted.alpha = {255, 255, 255, 130, 0};
  const rgb_image out = snap_to_colours(fitted, source);
  EXPECT_EQ(out.pixels, (std::vector<rgb>{{255, 0, 0}, {0, 0, 255}, {255, 255, 255},
                                          {128, 128, 128}, {1, 2, 3}}));
  EXPECT_EQ(out.alpha, (bytes{255, 255, 255, 128, 0}));
  // Opaque fitted pixels keep no opacity of their own.
  fitted.alpha.clear();
  source.alpha.clear();
  const rgb_image opaque = snap_to_colours(fitted, source);
  EXPECT_EQ(opaque.pixels[2], (rgb{255, 255, 255}));
  EXPECT_TRUE(opaque.alpha.empty());
  // With no source colours, nothing changes.
  EXPECT_EQ(snap_to_colours(fitted, rgb_image{}).pixels, fitted.pixels);
}

// A colour that comes once, between its own colour at another opacity and
// others, is among those snapped to; of two as near, the first (the lower
// opacity) is taken.
TEST(fit, snaps_to_every_colour_and_opacity_of_the_source) {
  const rgb r{255, 0, 0}, b{0, 0, 255}, g{0, 255, 0}, y{255, 255, 0}, w{255, 255, 255},
      c{0, 255, 255};
  rgb_image source;
  source.width = 9;
  source.height = 1;
  source.pixels = {r, r, b, g, y, y, w, c, w};
  source.alpha = {255, 128, 128, 128, 128, 255, 255, 128, 128};
  rgb_image fitted;
  fitted.width = 3;
  fitted.height = 1;
  fitted.pixels = {{250, 5, 5}, {250, 250, 5}, {250, 250, 250}};
  fitted.alpha = {128, 128, 128};
  const rgb_image out = snap_to_colours(fitted, source);
  EXPECT_EQ(out.pixels, (std::vector<rgb>{r, y, w}));
  EXPECT_EQ(out.alpha, (bytes{128, 128, 128}));

  source.width = 2;
  source.pixels = {r, r};
  source.alpha = {254, 252};
  fitted.width = 1;
  fitted.pixels = {r};
  fitted.alpha = {253};
  EXPECT_EQ(snap_to_colours(fitted, source).alpha, (bytes{252}));
  // So when the opacity two pixels before is the same: a run is of one
  // colour and one opacity after the pixel before.
  source.width = 3;
  source.pixels = {b, r, r};
  source.alpha = {252, 254, 252};
  EXPECT_EQ(snap_to_colours(fitted, source).alpha, (bytes{252}));
}

TEST(render, shows_one_pixel_per_cga_pixel_unless_asked_to_zoom_or_stretch) {
  const struct {
    int mode, scale;
    bool aspect;
    int width, height;
  } cases[] = {
      {4, 1, false, 320, 200}, {4, 1, true, 320, 240},  {4, 3, false, 960, 600},
      {4, 2, true, 640, 480},  {6, 1, false, 640, 200}, {6, 1, true, 640, 480},
  };
  for (const auto& c : cases) {
    const cga_choice choice =
        c.mode == 6 ? choice_of(6, 1, false, 0, 13) : choice_of(4, 0, true, 1);
    const int width = c.mode == 6 ? 640 : 320;
    const std::vector<std::uint8_t> values = pattern_values(choice);
    const rgb_image shown = render(values, width, 200, choice, c.scale, c.aspect);
    ASSERT_EQ(shown.width, c.width);
    ASSERT_EQ(shown.height, c.height);
    const auto colours = choice.colours();
    for (int y = 0; y < shown.height; ++y) {
      const int from_y = y * 200 / shown.height;
      for (int x = 0; x < shown.width; ++x) {
        const std::uint8_t v = values[static_cast<std::size_t>(from_y * width + x / c.scale)];
        ASSERT_EQ(shown.pixels[static_cast<std::size_t>(y * shown.width + x)],
                  RGBI_COLOURS[static_cast<std::size_t>(colours[v])])
            << c.mode << " " << c.scale << " " << c.aspect << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
