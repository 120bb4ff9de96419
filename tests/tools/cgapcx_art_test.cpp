// The real cgapcx sprites and tiles, run in a temporary directory: the C
// they write, byte for byte, their previews and summaries, and their
// refusals, which leave every file as it was.
#include <stb_image_write.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "images.h"
#include "png.h"
#include "run_tool.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

run_result cgapcx(const fs::path& cwd, const std::vector<std::string>& args) {
  return run(CGAPCX_BINARY, cwd, args);
}

// An RGBA PNG: the tool's own writer makes opaque pictures only.
bytes rgba_png(int width, int height, const std::vector<std::uint8_t>& rgba) {
  bytes out;
  const auto append = [](void* context, void* data, int size) {
    auto* o = static_cast<bytes*>(context);
    o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  EXPECT_NE(stbi_write_png_to_func(append, &out, width, height, 4, rgba.data(), width * 4), 0);
  return out;
}

const rgb BLACK{0, 0, 0}, CYAN{0x55, 0xFF, 0xFF}, MAGENTA{0xFF, 0x55, 0xFF}, WHITE{0xFF, 0xFF, 0xFF};

class art_tool_test : public temp_dir_test {};

TEST_F(art_tool_test, sprites_writes_the_frames_as_a_record_and_its_header) {
  // Two 1 x 1 cells: white, then a transparent pixel; the same through
  // --key. Each frame is four shifted copies of a row of two byte pairs.
  write_file(dir / "alpha.png", rgba_png(2, 1, {255, 255, 255, 255, 9, 9, 9, 127}));
  write_file(dir / "key.png", write_png(image_of(2, 1, [](int x, int) {
                                          return x == 0 ? WHITE : MAGENTA;
                                        })));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"sprites", "alpha.png", "hero.c", "--cell", "1x1", "--palette",
                                 "1-high"},
        std::vector<std::string>{"sprites", "key.png", "hero.c", "--cell", "1x1", "--palette",
                                 "1-high", "--key", "#ff55FF"}}) {
    const run_result r = cgapcx(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "cgapcx: hero.c: 2 frames of 1 x 1, mode 4, palette 1 high, background 0; 32 bytes, "
              "16 a frame in 4 shifts (2 unshifted)\n");
    EXPECT_EQ(read_file(dir / "hero.c"),
              "/* hero: made by cgapcx sprites; do not edit. */\r\n"
              "#include \"hero.h\"\r\n\r\n"
              "static const unsigned char CGA_FAR hero_data[32]={\r\n"
              " 63, 192, 255,   0, 207,  48, 255,   0, 243,  12, 255,   0, 252,   3, 255,   0, "
              "255, \r\n"
              "  0, 255,   0, 255,   0, 255,   0, 255,   0, 255,   0, 255,   0, 255,   0};"
              "\r\n\r\nconst cga_sprite hero = {1, 1, 2, 4, 2, hero_data};\r\n");
    EXPECT_EQ(read_file(dir / "hero.h"),
              "/* hero: made by cgapcx sprites; do not edit. */\r\n"
              "#ifndef PCXARRAY_HERO_H\r\n#define PCXARRAY_HERO_H\r\n\r\n"
              "#include \"cga_sprite.h\"\r\n\r\n"
              "/* palette 1 high, background 0 */\r\n"
              "#define hero_CGA_MODE 4\r\n#define hero_CGA_COLOUR_SELECT 0x30\r\n\r\n"
              "extern const cga_sprite hero;\r\n\r\n#endif\r\n");
  }
}

TEST_F(art_tool_test, sprites_takes_the_first_frames_the_name_and_the_640_mode) {
  // Three 8 x 1 cells at 1 bit: a row of two bytes, eight shifts.
  write_file(dir / "sheet.png", write_png(image_of(24, 1, [](int x, int) {
                                            return x % 3 == 0 ? WHITE : BLACK;
                                          })));
  const run_result r = cgapcx(dir, {"sprites", "sheet.png", "out.c", "--cell", "8x1", "--frames",
                                    "2", "--name", "ship", "--mode", "640"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "cgapcx: out.c: 2 frames of 8 x 1, mode 6, foreground 15; 64 bytes, 32 a frame in 8 "
            "shifts (2 unshifted)\n");
  const std::string source = read_file(dir / "out.c");
  EXPECT_NE(source.find("const cga_sprite ship = {8, 1, 2, 8, 2, ship_data};\r\n"),
            std::string::npos)
      << source;
  EXPECT_NE(read_file(dir / "out.h").find("#define ship_CGA_MODE 6\r\n#define "
                                          "ship_CGA_COLOUR_SELECT 0x0F\r\n"),
            std::string::npos);
}

TEST_F(art_tool_test, tiles_keep_each_distinct_tile_once_and_mirrored_ones_apart) {
  // Four 4 x 1 tiles in a row: A, A mirrored, A, B.
  const std::vector<rgb> a{BLACK, CYAN, MAGENTA, WHITE};
  write_file(dir / "map.png", write_png(image_of(16, 1, [&](int x, int) {
                                          const int t = x / 4, i = x % 4;
                                          return t == 3 ? CYAN : a[t == 1 ? 3 - i : i];
                                        })));
  const run_result r =
      cgapcx(dir, {"tiles", "map.png", "level.c", "--tile", "4x1", "--palette", "1-high"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "cgapcx: level.c: 4 tiles of 4 x 1, 3 distinct, mode 4, palette 1 high, background 0; "
            "3 bytes of tiles, a map of 4 x 1\n");
  EXPECT_EQ(read_file(dir / "level.c"),
            "/* level: made by cgapcx tiles; do not edit. */\r\n"
            "#include \"level.h\"\r\n\r\n"
            "static const unsigned char CGA_FAR level_tiles[3]={\r\n"
            " 27, 228,  85};\r\n\r\n"
            "static const unsigned CGA_FAR level_map[4]={\r\n"
            "    0,     1,     0,     2};\r\n\r\n"
            "const cga_tilemap level = {4, 1, 3, 4, 1, level_tiles, level_map, 2};\r\n");
  EXPECT_NE(read_file(dir / "level.h").find("extern const cga_tilemap level;\r\n"),
            std::string::npos);
}

TEST_F(art_tool_test, previews_show_the_packed_data) {
  // The map's preview is what make and show make of the same picture.
  write_file(dir / "map.png", write_png(pattern_art(choice_of(4, 0, true, 1))));
  ASSERT_EQ(cgapcx(dir, {"tiles", "map.png", "level.c", "--tile", "80x40", "--preview", "map_view.png"})
                .status,
            0);
  ASSERT_EQ(cgapcx(dir, {"make", "map.png", "map.pcx"}).status, 0);
  ASSERT_EQ(cgapcx(dir, {"show", "map.pcx", "shown.png"}).status, 0);
  EXPECT_EQ(read_file(dir / "map_view.png"), read_file(dir / "shown.png"));

  // The sprites': frames in the sheet's layout, transparent pixels in a
  // checkerboard of greys, 4 pixels a square.
  std::vector<std::uint8_t> rgba(16 * 4 * 4, 0);
  for (int i = 0; i < 16; ++i)
    if (i % 5 == 0) rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = rgba[4 * i + 3] = 255;
  write_file(dir / "sheet.png", rgba_png(8, 2, rgba));
  const run_result r = cgapcx(dir, {"sprites", "sheet.png", "s.c", "--cell", "4x1", "--palette",
                                    "1-high", "--preview", "frames.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string png = read_file(dir / "frames.png");
  const image_result view = read_png(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
  ASSERT_EQ(view.error, "");
  ASSERT_EQ(view.image.width, 8);
  ASSERT_EQ(view.image.height, 2);
  const rgb dark{0x80, 0x80, 0x80}, light{0xC0, 0xC0, 0xC0};
  const std::vector<rgb> want{WHITE, dark, dark, dark, light, WHITE, light, light,
                              dark,  dark, WHITE, dark, light, light, light, WHITE};
  EXPECT_EQ(view.image.pixels, want);
}

TEST_F(art_tool_test, refusals_say_why_and_leave_every_file_as_it_was) {
  write_file(dir / "wide.png", write_png(flat(330, 2, BLACK)));
  write_file(dir / "big.png", write_png(flat(256, 256, BLACK)));
  // 255 x 257 tiles of 4 x 1: as many cells as may be cut, but more map
  // entries than a map holds.
  write_file(dir / "most.png", write_png(flat(1020, 257, BLACK)));
  // 80 x 4 tiles of 4 x 2, each of its number's bits, two a pixel.
  write_file(dir / "many.png", write_png(image_of(320, 8, [](int x, int y) {
                                           const int tile = y / 2 * 80 + x / 4;
                                           const int bit = 2 * (y % 2 * 4 + x % 4);
                                           return std::vector<rgb>{BLACK, CYAN, MAGENTA,
                                                                   WHITE}[tile >> bit & 3];
                                         })));
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"sprites", "wide.png", "old.c", "--cell", "16x16"},
       "cgapcx: wide.png: 330 x 2 is not a whole number of cells of 16 x 16\n"},
      {{"sprites", "wide.png", "old.c", "--cell", "330x2"},
       "cgapcx: wide.png: a cell of 330 x 2 is wider than the 320-pixel screen\n"},
      {{"tiles", "wide.png", "old.c", "--tile", "330x1"},
       "cgapcx: wide.png: a cell of 330 x 1 is wider than the 320-pixel screen\n"},
      {{"sprites", "big.png", "old.c", "--cell", "1x1"},
       "cgapcx: big.png: 65536 frames, more than 65535\n"},
      {{"tiles", "big.png", "old.c", "--tile", "1x1"},
       "cgapcx: big.png: 65536 tiles, more than 65535\n"},
      {{"tiles", "most.png", "old.c", "--tile", "4x1"},
       "cgapcx: most.png: the map would have more than 32767 entries\n"},
      {{"sprites", "wide.png", "old.c", "--cell", "165x1", "--frames", "5"},
       "cgapcx: wide.png: --frames 5 but the sheet has 4 cells\n"},
      {{"sprites", "big.png", "old.c", "--cell", "256x64"},
       "cgapcx: big.png: the sprite's data would take more than the 65535 bytes of a segment\n"},
      {{"tiles", "wide.png", "old.c", "--tile", "3x1", "--mode", "640"},
       "cgapcx: wide.png: tiles 3 pixels wide are not whole bytes at 1 bits per pixel\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    write_file(dir / "old.c", std::string("older"));
    write_file(dir / "old.h", std::string("older"));
    const std::vector<std::string> before = entries();
    const run_result r = cgapcx(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(read_file(dir / "old.c"), "older");
    EXPECT_EQ(read_file(dir / "old.h"), "older");
  }
}

// A map of more distinct tiles than a byte numbers: its entries are
// unsigned, as cga_tilemap's are.
TEST_F(art_tool_test, tiles_number_more_than_256_distinct_tiles) {
  // 80 tiles a row of 4 x 2, each the digits of its number in base 4 in
  // the palette's four colours.
  const rgb colours[4] = {rgb{}, rgb{0x55, 0xFF, 0xFF}, rgb{0xFF, 0x55, 0xFF},
                          rgb{0xFF, 0xFF, 0xFF}};
  write_file(dir / "many.png", write_png(image_of(320, 8, [&](int x, int y) {
               const int number = x / 4 + 80 * (y / 2);
               const int digit = (x % 4) + 4 * (y % 2);
               int value = number;
               for (int k = 0; k < digit; ++k) value /= 4;
               return colours[value % 4];
             })));
  const run_result r =
      cgapcx(dir, {"tiles", "many.png", "many.c", "--tile", "4x2", "--palette", "1-high"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = read_file(dir / "many.c");
  EXPECT_NE(text.find("static const unsigned CGA_FAR many_map[320]={\r\n"), std::string::npos);
  EXPECT_NE(text.find("  319};"), std::string::npos);
}

TEST_F(art_tool_test, usage_errors_are_told_before_the_sheet_is_read) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"sprites", "none.png", "out.c", "--cell", "16"},
       "cgapcx: --cell 16 is not WxH in pixels, such as 16x16 (see cgapcx --help)\n"},
      {{"tiles", "none.png", "out.c", "--tile", "0x8"},
       "cgapcx: --tile 0x8 is not WxH in pixels, such as 16x16 (see cgapcx --help)\n"},
      {{"sprites", "none.png", "out.txt", "--cell", "8x8"},
       "cgapcx: the output out.txt must end in .c (see cgapcx --help)\n"},
      {{"sprites", "none.png", "out.c", "--cell", "8x8", "--name", "9lives"},
       "cgapcx: --name 9lives is not a C identifier (see cgapcx --help)\n"},
      {{"sprites", "none.png", "out.c", "--cell", "8x8", "--key", "#12345"},
       "cgapcx: --key #12345 is not a colour #RRGGBB (see cgapcx --help)\n"},
      {{"tiles", "none.png", "out.c", "--tile", "8x8", "--foreground", "3"},
       "cgapcx: --foreground is for 640 x 200 (--mode 640); 320 x 200 takes --palette and "
       "--background (see cgapcx --help)\n"},
      {{"tiles", "none.png", "out.c", "--tile", "8x8", "--preview", "out.h"},
       "cgapcx: --preview out.h would overwrite the C output (see cgapcx --help)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const run_result r = cgapcx(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.message);
    EXPECT_TRUE(entries().empty());
  }
}

TEST_F(art_tool_test, an_output_that_is_no_regular_file_is_refused_before_the_sheet_is_read) {
  // The source, the header beside it and the preview each a FIFO made
  // here; the sheet is not there, so reading it would fail otherwise.
  for (const char* fifo : {"a.c", "b.h", "c.png"})
    ASSERT_EQ(::mkfifo((dir / fifo).c_str(), 0600), 0);
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"sprites", "none.png", "a.c", "--cell", "8x8"}, "cgapcx: a.c: not a regular file\n"},
      {{"tiles", "none.png", "b.c", "--tile", "8x8"}, "cgapcx: b.h: not a regular file\n"},
      {{"tiles", "none.png", "out.c", "--tile", "8x8", "--preview", "c.png"},
       "cgapcx: c.png: not a regular file\n"},
  };
  const std::vector<std::string> before = entries();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const run_result r = cgapcx(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(entries(), before);
  }
}


// --exact holds sprites and tiles to the palette as make is held, the
// transparent pixels aside; a dithered sheet is mapped with its mask as the
// background.
TEST_F(art_tool_test, exact_and_dithered_sheets) {
  // 4 x 1: white, then yellow, which palette 1 high has not.
  write_file(dir / "yellow.png", write_png(image_of(4, 1, [](int x, int) {
                                             return x < 3 ? WHITE : rgb{0xFF, 0xFF, 0x55};
                                           })));
  // 2 x 1: white, then a half-opaque white; and white then a hidden yellow.
  write_file(dir / "half.png", rgba_png(2, 1, {255, 255, 255, 255, 255, 255, 255, 200}));
  write_file(dir / "hidden.png", rgba_png(2, 1, {255, 255, 255, 255, 255, 255, 85, 0}));
  const std::string not_in =
      ": colour #FFFF55 at 3,0 is not in palette 1 high, background 0 (--exact)\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"sprites", "yellow.png", "s.c", "--cell", "1x1", "--palette", "1-high", "--background",
        "0", "--exact"},
       1, "cgapcx: yellow.png" + not_in},
      {{"tiles", "yellow.png", "s.c", "--tile", "4x1", "--palette", "1-high", "--background",
        "0", "--exact"},
       1, "cgapcx: yellow.png" + not_in},
      {{"tiles", "yellow.png", "s.c", "--tile", "4x1", "--palette", "1-high", "--background",
        "0", "--exact", "--dither", "ordered"},
       1, "cgapcx: yellow.png" + not_in},
      {{"sprites", "half.png", "s.c", "--cell", "1x1", "--palette", "1-high", "--exact",
        "--dither", "ordered"},
       1, "cgapcx: half.png: pixel #FFFFFF with opacity 200 at 1,0 is partly transparent "
          "(--exact)\n"},
      {{"sprites", "hidden.png", "s.c", "--cell", "1x1", "--palette", "1-high", "--exact"},
       0, "cgapcx: s.c: 2 frames of 1 x 1, mode 4, palette 1 high, background 0; 32 bytes, "
          "16 a frame in 4 shifts (2 unshifted)\n"},
      {{"sprites", "hidden.png", "s.c", "--cell", "1x1", "--palette", "1-high", "--exact",
        "--dither", "atkinson"},
       0, "cgapcx: s.c: 2 frames of 1 x 1, mode 4, palette 1 high, background 0; 32 bytes, "
          "16 a frame in 4 shifts (2 unshifted)\n"},
      {{"sprites", "hidden.png", "s.c", "--cell", "1x1", "--frames", "1", "--background", "4",
        "--palette", "1-high"},
       0, "cgapcx: s.c: 1 frame of 1 x 1, mode 4, palette 1 high, background 4; 16 bytes, "
          "16 a frame in 4 shifts (2 unshifted)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const run_result r = cgapcx(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(fs::exists(dir / "s.c"), c.status == 0);
    fs::remove(dir / "s.c");
    fs::remove(dir / "s.h");
  }
  // Dithered or not, the frames hold the same values: the hidden pixel is
  // the background's, and masked.
  const std::string expected =
      "/* hero: made by cgapcx sprites; do not edit. */\r\n"
      "#include \"hero.h\"\r\n\r\n"
      "static const unsigned char CGA_FAR hero_data[32]={\r\n"
      " 63, 192, 255,   0, 207,  48, 255,   0, 243,  12, 255,   0, 252,   3, 255,   0, "
      "255, \r\n"
      "  0, 255,   0, 255,   0, 255,   0, 255,   0, 255,   0, 255,   0, 255,   0};"
      "\r\n\r\nconst cga_sprite hero = {1, 1, 2, 4, 2, hero_data};\r\n";
  for (const char* dither : {"none", "ordered", "floyd-steinberg"}) {
    const run_result r = cgapcx(dir, {"sprites", "hidden.png", "hero.c", "--cell", "1x1",
                                      "--palette", "1-high", "--dither", dither});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "hero.c"), expected) << dither;
  }
}

// Each output is refused when it is the sheet itself, and a cell may be as
// wide as the 640-pixel screen in mode 6 and the 320-pixel one in mode 4,
// not wider.
TEST_F(art_tool_test, outputs_that_are_the_sheet_and_cells_of_the_wide_screen) {
  write_file(dir / "s.h", write_png(flat(8, 1, WHITE)));
  write_file(dir / "sheet.png", write_png(flat(8, 1, WHITE)));
  write_file(dir / "wide.png", write_png(flat(648, 1, WHITE)));
  const std::string whole = read_file(dir / "sheet.png");
  write_file(dir / "cut.png", whole.substr(0, whole.size() - 20));
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"sprites", "s.h", "s.c", "--cell", "8x1"}, "cgapcx: s.h: output would overwrite the input\n"},
      {{"tiles", "sheet.png", "t.c", "--tile", "8x1", "--preview", "./sheet.png"},
       "cgapcx: ./sheet.png: output would overwrite the input\n"},
      {{"tiles", "sheet.png", "none/t.c", "--tile", "8x1"},
       "cgapcx: none/t.h: no directory none to write into\n"},
      {{"tiles", "wide.png", "t.c", "--tile", "648x1", "--mode", "640"},
       "cgapcx: wide.png: a cell of 648 x 1 is wider than the 640-pixel screen\n"},
      {{"tiles", "wide.png", "t.c", "--tile", "641x1", "--mode", "640"},
       "cgapcx: wide.png: a cell of 641 x 1 is wider than the 640-pixel screen\n"},
      {{"sprites", "cut.png", "t.c", "--cell", "8x1"},
       "cgapcx: cut.png: bad PNG: truncated (its IDAT chunk runs past the end)\n"},
      {{"sprites", "wide.png", "t.c", "--cell", "324x1"},
       "cgapcx: wide.png: a cell of 324 x 1 is wider than the 320-pixel screen\n"},
      {{"sprites", "wide.png", "t.c", "--cell", "321x1"},
       "cgapcx: wide.png: a cell of 321 x 1 is wider than the 320-pixel screen\n"},
  };
  const std::vector<std::string> before = entries();
  for (const auto& c : cases) {
    const run_result r = cgapcx(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(entries(), before);
  }
  write_file(dir / "edge.png", write_png(flat(640, 1, WHITE)));
  const run_result edge =
      cgapcx(dir, {"tiles", "edge.png", "t.c", "--tile", "640x1", "--mode", "640"});
  EXPECT_EQ(edge.status, 0) << edge.err;
  EXPECT_EQ(edge.err,
            "cgapcx: t.c: 1 tiles of 640 x 1, 1 distinct, mode 6, foreground 15; 80 bytes of "
            "tiles, a map of 1 x 1\n");
  // And as wide as the 320-pixel screen in mode 4.
  write_file(dir / "edge4.png", write_png(flat(320, 1, WHITE)));
  const run_result edge4 = cgapcx(dir, {"tiles", "edge4.png", "t.c", "--tile", "320x1"});
  EXPECT_EQ(edge4.status, 0) << edge4.err;
  EXPECT_EQ(edge4.err,
            "cgapcx: t.c: 1 tiles of 320 x 1, 1 distinct, mode 4, palette 1, background 15; 80 "
            "bytes of tiles, a map of 1 x 1\n");
}

// The preview of some of the frames is as wide as those frames.
TEST_F(art_tool_test, a_preview_of_fewer_frames_than_a_row_holds) {
  write_file(dir / "sheet.png", write_png(image_of(12, 1, [](int x, int) {
                                            return x < 4 ? WHITE : x < 8 ? CYAN : MAGENTA;
                                          })));
  const run_result r = cgapcx(dir, {"sprites", "sheet.png", "s.c", "--cell", "4x1", "--frames",
                                    "2", "--palette", "1-high", "--preview", "view.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string png = read_file(dir / "view.png");
  const image_result view = read_png(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
  ASSERT_EQ(view.error, "");
  EXPECT_EQ(view.image.width, 8);
  EXPECT_EQ(view.image.height, 1);
  const std::vector<rgb> want{WHITE, WHITE, WHITE, WHITE, CYAN, CYAN, CYAN, CYAN};
  EXPECT_EQ(view.image.pixels, want);
}


// A sheet with no opaque pixel: every frame wholly masked, the colours the
// first that the options allow, and the preview a checkerboard of 4-pixel
// squares over the rows of frames as over the columns.
TEST_F(art_tool_test, a_sheet_with_no_opaque_pixel) {
  write_file(dir / "clear.png", rgba_png(8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 0)));
  for (const char* dither : {"none", "ordered"}) {
    SCOPED_TRACE(dither);
    const run_result r = cgapcx(dir, {"sprites", "clear.png", "s.c", "--cell", "4x4", "--dither",
                                      dither, "--preview", "view.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "cgapcx: s.c: 4 frames of 4 x 4, mode 4, palette 1, background 0; 256 bytes, 64 a "
              "frame in 4 shifts (8 unshifted)\n");
    const std::string png = read_file(dir / "view.png");
    const image_result view =
        read_png(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
    ASSERT_EQ(view.error, "");
    ASSERT_EQ(view.image.width, 8);
    ASSERT_EQ(view.image.height, 8);
    const rgb dark{0x80, 0x80, 0x80}, light{0xC0, 0xC0, 0xC0};
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(view.image.pixels[static_cast<std::size_t>(8 * y + x)],
                  (x < 4) == (y < 4) ? dark : light)
            << x << "," << y;
  }
}

// Opacity of 128 is opaque, 127 transparent; a frame 1 pixel wide at 1 bit
// per pixel takes a byte a row.
TEST_F(art_tool_test, half_opacity_is_opaque_and_a_one_bit_row_takes_a_byte) {
  write_file(dir / "half.png", rgba_png(2, 1, {255, 255, 255, 255, 255, 255, 255, 128}));
  const run_result r =
      cgapcx(dir, {"sprites", "half.png", "s.c", "--cell", "1x1", "--palette", "1-high"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Both frames white and unmasked: the same 16 bytes.
  EXPECT_EQ(read_file(dir / "s.c"),
            "/* s: made by cgapcx sprites; do not edit. */\r\n#include \"s.h\"\r\n\r\n"
            "static const unsigned char CGA_FAR s_data[32]={\r\n"
            " 63,   0, 255,   0, 207,   0, 255,   0, 243,   0, 255,   0, 252,   0, 255,   0,  63, "
            "\r\n"
            "  0, 255,   0, 207,   0, 255,   0, 243,   0, 255,   0, 252,   0, 255,   0};\r\n\r\n"
            "const cga_sprite s = {1, 1, 2, 4, 2, s_data};\r\n");
  const run_result wide =
      cgapcx(dir, {"sprites", "half.png", "w.c", "--cell", "1x1", "--mode", "640"});
  ASSERT_EQ(wide.status, 0) << wide.err;
  EXPECT_EQ(wide.err,
            "cgapcx: w.c: 2 frames of 1 x 1, mode 6, foreground 15; 64 bytes, 32 a frame in 8 "
            "shifts (2 unshifted)\n");
}

// A full disk while the outputs are written: the run says which could not
// be, and exits 1.
TEST_F(art_tool_test, an_output_that_cannot_be_written_is_named) {
  write_file(dir / "sheet.png", write_png(flat(8, 1, WHITE)));
  for (const char* command : {"sprites", "tiles"}) {
    const std::string cell = command == std::string("sprites") ? "--cell" : "--tile";
    const run_result r = run(CGAPCX_BINARY, dir, {command, "sheet.png", "s.c", cell, "8x1"}, 40);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.err, "cgapcx: s.h: File too large\n");
    EXPECT_FALSE(fs::exists(dir / "s.c"));
    EXPECT_FALSE(fs::exists(dir / "s.h"));
  }
}


// The colours of flat art and of a photo are chosen as make chooses them:
// a map of one screen-sized tile shows as make and show show the picture.
TEST_F(art_tool_test, tiles_map_flat_art_and_photos_as_make_does) {
  const rgb_image flat_art = image_of(320, 200, [](int x, int y) {
    if (y >= 150) return rgb{0x4C, 0xAF, 0x50};
    if (x >= 200 && y >= 80) return rgb{0xFF, 0x98, 0x00};
    return x < 60 && y < 40 ? rgb{0xFF, 0xF5, 0x9D} : rgb{0x1A, 0x23, 0x7E};
  });
  const rgb_image photo = image_of(320, 200, [](int x, int y) {
    return rgb{static_cast<std::uint8_t>(x * 255 / 319), static_cast<std::uint8_t>(y * 255 / 199),
               static_cast<std::uint8_t>((x + y) % 256)};
  });
  for (const rgb_image* art : {&flat_art, &photo}) {
    SCOPED_TRACE(art == &photo ? "photo" : "flat art");
    write_file(dir / "map.png", write_png(*art));
    const run_result tiles = cgapcx(dir, {"tiles", "map.png", "level.c", "--tile", "320x200",
                                          "--preview", "map_view.png"});
    ASSERT_EQ(tiles.status, 0) << tiles.err;
    ASSERT_EQ(cgapcx(dir, {"make", "map.png", "map.pcx"}).status, 0);
    const run_result shown = cgapcx(dir, {"show", "map.pcx", "shown.png"});
    ASSERT_EQ(shown.status, 0);
    EXPECT_EQ(read_file(dir / "map_view.png"), read_file(dir / "shown.png"));
    // The same choice in both summaries.
    const std::size_t mode = shown.err.find(", mode");
    ASSERT_NE(mode, std::string::npos) << shown.err;
    const std::string choice = shown.err.substr(mode, shown.err.size() - 1 - mode) + ";";
    EXPECT_NE(tiles.err.find(choice), std::string::npos) << tiles.err << " has not " << choice;
  }
}

// A masked pixel first in the sheet is the background for --exact too; a
// dithered sheet's colours are chosen from all its opaque pixels, the first
// among them.
TEST_F(art_tool_test, the_first_pixel_counts_like_the_others) {
  write_file(dir / "first.png", rgba_png(2, 1, {255, 255, 85, 0, 255, 255, 255, 255}));
  write_file(dir / "yellow.png", write_png(image_of(2, 1, [](int x, int) {
                                             return x == 0 ? rgb{0xFF, 0xFF, 0x55} : BLACK;
                                           })));
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"sprites", "first.png", "s.c", "--cell", "1x1", "--palette", "1-high", "--exact"},
       "cgapcx: s.c: 2 frames of 1 x 1, mode 4, palette 1 high, background 0; 32 bytes, 16 a "
       "frame in 4 shifts (2 unshifted)\n"},
      // Yellow is in palette 0 high alone.
      {{"sprites", "yellow.png", "s.c", "--cell", "1x1", "--dither", "ordered"},
       "cgapcx: s.c: 2 frames of 1 x 1, mode 4, palette 0 high, background 0; 32 bytes, 16 a "
       "frame in 4 shifts (2 unshifted)\n"},
  };
  for (const auto& c : cases) {
    const run_result r = cgapcx(dir, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
  }
}

// The cells of a last row that the frames do not fill stay black in the
// preview.
TEST_F(art_tool_test, a_preview_leaves_the_cells_after_the_last_frame_black) {
  write_file(dir / "sheet.png", write_png(flat(8, 2, WHITE)));
  const run_result r = cgapcx(dir, {"sprites", "sheet.png", "s.c", "--cell", "4x1", "--frames",
                                    "3", "--palette", "1-high", "--preview", "view.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string png = read_file(dir / "view.png");
  const image_result view = read_png(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
  ASSERT_EQ(view.error, "");
  ASSERT_EQ(view.image.width, 8);
  ASSERT_EQ(view.image.height, 2);
  const std::vector<rgb> want{WHITE, WHITE, WHITE, WHITE, WHITE, WHITE, WHITE, WHITE,
                              WHITE, WHITE, WHITE, WHITE, BLACK, BLACK, BLACK, BLACK};
  EXPECT_EQ(view.image.pixels, want);
  // As many frames as cells is all of them.
  const run_result all = cgapcx(dir, {"sprites", "sheet.png", "s.c", "--cell", "4x1", "--frames",
                                      "4", "--palette", "1-high"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.err.rfind("cgapcx: s.c: 4 frames of 4 x 1,", 0), 0u) << all.err;
}


// Flat art with a masked pixel first: --exact sees the mask as the
// background, opaque, and holds the rest to the palette.
TEST_F(art_tool_test, exact_flat_art_sees_its_mask_as_the_background) {
  std::vector<std::uint8_t> rgba;
  for (int x = 0; x < 8; ++x)
    rgba.insert(rgba.end(), {255, 255, 255, static_cast<std::uint8_t>(x == 0 ? 0 : 255)});
  write_file(dir / "flat.png", rgba_png(8, 1, rgba));
  const run_result r = cgapcx(
      dir, {"sprites", "flat.png", "s.c", "--cell", "8x1", "--palette", "1-high", "--exact"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "cgapcx: s.c: 1 frame of 8 x 1, mode 4, palette 1 high, background 0; 24 bytes, 24 a "
            "frame in 4 shifts (4 unshifted)\n");
}

}  // namespace
