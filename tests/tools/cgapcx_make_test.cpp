// The real cgapcx make and show, run in a temporary directory: what they
// write, their summary lines, and their failures, which leave every file as
// it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "images.h"
#include "pcx_reader.h"
#include "png.h"
#include "run_tool.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

run_result cgapcx(const fs::path& cwd, const std::vector<std::string>& args) {
  return run(CGAPCX_BINARY, cwd, args);
}

bytes as_bytes(const std::string& s) { return bytes(s.begin(), s.end()); }

class make_tool_test : public temp_dir_test {};

TEST_F(make_tool_test,
       makes_from_art_in_each_mode_the_picture_of_its_pixels_that_pcxarray_accepts) {
  const struct {
    cga_choice choice;
    const char* summary;
  } cases[] = {
      {choice_of(4, 1, true, 0),
       "cgapcx: out.pcx: mode 4, palette 1 high, background 0; 4 input colours; mean error 0.0000 "
       "(Oklab)\n"},
      {choice_of(4, 0, false, 1),
       "cgapcx: out.pcx: mode 4, palette 0, background 1; 4 input colours; mean error 0.0000 "
       "(Oklab)\n"},
      {choice_of(5, 2, true, 8),
       "cgapcx: out.pcx: mode 5, palette 2 high, background 8; 4 input colours; mean error 0.0000 "
       "(Oklab)\n"},
      {choice_of(6, 1, false, 0, 10),
       "cgapcx: out.pcx: mode 6, foreground 10; 2 input colours; mean error 0.0000 (Oklab)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice.describe());
    write_file(dir / "art.png", write_png(pattern_art(c.choice)));
    const run_result r = cgapcx(dir, {"make", "art.png", "out.pcx"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.summary);
    EXPECT_EQ(as_bytes(read_file(dir / "out.pcx")),
              cga_pcx(pattern_values(c.choice), c.choice));
    // A CGA picture in, the same picture out.
    const run_result again = cgapcx(dir, {"make", "out.pcx", "again.pcx"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_file(dir / "again.pcx"), read_file(dir / "out.pcx"));

    const run_result check = cgapcx(dir, {"check", "out.pcx"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out.rfind("out.pcx: accepted: ", 0), 0u) << check.out;
    EXPECT_EQ(run(PCXARRAY_BINARY, dir, {"out.pcx"}).status, 0);
    EXPECT_TRUE(fs::exists(dir / "out.c"));
    fs::remove(dir / "out.c");
  }
}

TEST_F(make_tool_test, takes_the_palette_background_foreground_and_dither_given) {
  const rgb_image ramp = image_of(320, 200, [](int x, int y) {
    return rgb{static_cast<std::uint8_t>(x * 255 / 319), static_cast<std::uint8_t>(y), 0x40};
  });
  write_file(dir / "ramp.png", write_png(ramp));
  for (const char* dither : {"none", "ordered", "floyd-steinberg", "atkinson"}) {
    const run_result r = cgapcx(dir, {"make", "ramp.png", "out.pcx", "--palette", "0-high",
                                      "--background", "1", "--dither", dither});
    EXPECT_EQ(r.status, 0) << dither << ": " << r.err;
    EXPECT_EQ(r.err.rfind("cgapcx: out.pcx: mode 4, palette 0 high, background 1; 51200 input "
                          "colours; mean error 0.",
                          0),
              0u)
        << r.err;
    const std::string pcx = read_file(dir / "out.pcx");
    const auto map = choice_of(4, 0, true, 1).colour_map();
    EXPECT_EQ(pcx.substr(16, 48), std::string(map.begin(), map.end()));
  }
  const run_result wide =
      cgapcx(dir, {"make", "ramp.png", "wide.pcx", "--mode", "640", "--fit", "--foreground", "14"});
  EXPECT_EQ(wide.status, 0) << wide.err;
  EXPECT_EQ(wide.err.rfind("cgapcx: wide.pcx: mode 6, foreground 14;", 0), 0u) << wide.err;
}

TEST_F(make_tool_test, fits_other_sizes_into_the_screen_only_when_asked) {
  write_file(dir / "square.png", write_png(flat(256, 256, RGBI_COLOURS[14])));
  const run_result refused = cgapcx(dir, {"make", "square.png", "out.pcx"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "cgapcx: square.png: 256 x 256, not the screen's 320 x 200 (--fit scales it)\n");
  EXPECT_FALSE(fs::exists(dir / "out.pcx"));

  const run_result fitted = cgapcx(
      dir, {"make", "square.png", "out.pcx", "--fit", "--palette", "0-high", "--background", "4"});
  ASSERT_EQ(fitted.status, 0) << fitted.err;
  const std::string pcx = read_file(dir / "out.pcx");
  const pcx_picture p = read_pcx(reinterpret_cast<const std::uint8_t*>(pcx.data()), pcx.size(), screen_defaults());
  ASSERT_EQ(p.error, "");
  // 240 columns of yellow (value 3), 40 of background on each side.
  for (int x = 0; x < 320; ++x)
    ASSERT_EQ(p.indices[static_cast<std::size_t>(100 * 320 + x)], x >= 40 && x < 280 ? 3 : 0) << x;
}

TEST_F(make_tool_test, exact_refuses_a_colour_outside_the_palette_and_names_where_it_is) {
  rgb_image art = pattern_art(choice_of(4, 1, true, 0));
  write_file(dir / "fine.png", write_png(art));
  EXPECT_EQ(cgapcx(dir, {"make", "fine.png", "fine.pcx", "--exact"}).status, 0);
  art.pixels[7 * 320 + 300] = rgb{0x12, 0xAB, 0xEF};
  write_file(dir / "art.png", write_png(art));
  const run_result r = cgapcx(dir, {"make", "art.png", "out.pcx", "--exact"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "cgapcx: art.png: colour #12ABEF at 300,7 is not in palette 1 high, background 0 "
            "(--exact)\n");
  // Palette 0 lacks magenta and white; the cyan of the first pixels makes
  // the best background.
  const run_result fixed =
      cgapcx(dir, {"make", "fine.png", "out.pcx", "--exact", "--palette", "0"});
  EXPECT_EQ(fixed.status, 1);
  EXPECT_EQ(
      fixed.err,
      "cgapcx: fine.png: colour #FF55FF at 7,0 is not in palette 0, background 11 (--exact)\n");
  EXPECT_FALSE(fs::exists(dir / "out.pcx"));
}

TEST_F(make_tool_test, failures_print_one_line_and_leave_every_file_as_it_was) {
  write_file(dir / "art.png", write_png(pattern_art(choice_of(4, 1, true, 0))));
  write_file(dir / "junk.png", std::string("not a picture at all"));
  const std::string png = read_file(dir / "art.png");
  write_file(dir / "cut.png", png.substr(0, png.size() / 2));
  write_file(dir / "old.pcx", std::string("an older picture"));
  bytes eight = valid_header();
  eight[3] = 8;
  eight[66] = 64;  // 320 bytes a line
  eight[67] = 1;
  for (int y = 0; y < 200; ++y)
    for (int run = 0; run < 5; ++run) eight.insert(eight.end(), {0xFF, 7, 7});  // 63 and 1
  write_file(dir / "eight.pcx", eight);
  // 1281 x 1 at 2 bits per pixel: small, but wider than any screen.
  bytes wide = valid_header();
  wide[8] = 0;  // x_max 1280
  wide[9] = 5;
  wide[11] = 0;  // y_max 0
  wide[10] = 0;
  wide[66] = 66;  // 322 bytes a line
  wide[67] = 1;
  for (int run = 0; run < 7; ++run) wide.insert(wide.end(), {0xEE, 0});  // 7 x 46
  write_file(dir / "wide.pcx", wide);
  fs::create_directory(dir / "sub");
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"make", "none.png", "old.pcx"}, "cgapcx: none.png: No such file or directory\n"},
      {{"make", "junk.png", "old.pcx"}, "cgapcx: junk.png: not a PNG or PCX picture\n"},
      {{"make", "cut.png", "old.pcx"}, nullptr},
      {{"make", "sub", "old.pcx"}, "cgapcx: sub: is a directory\n"},
      {{"make", "/dev/zero", "old.pcx"}, "cgapcx: /dev/zero: not a regular file\n"},
      {{"make", "art.png", "art.png"}, "cgapcx: art.png: output would overwrite the input\n"},
      {{"make", "art.png", "./art.png"}, "cgapcx: ./art.png: output would overwrite the input\n"},
      {{"make", "art.png", "missing/out.pcx"},
       "cgapcx: missing/out.pcx: No such file or directory\n"},
      {{"show", "art.png", "old.pcx"},
       "cgapcx: art.png: not a CGA picture but a PNG; cgapcx make converts it\n"},
      {{"show", "none.pcx", "out.png"}, "cgapcx: none.pcx: No such file or directory\n"},
      {{"show", "wide.pcx", "out.png", "--scale", "16", "--aspect"},
       "cgapcx: wide.pcx: too large to show: 20496 x 15372 pixels, more than 2560 x 1920 (a "
       "smaller --scale fits)\n"},
      {{"show", "eight.pcx", "out.png"},
       "cgapcx: eight.pcx: not a CGA picture (8 bits per pixel in 1 plane); cgapcx make converts "
       "it\n"},
      // Names are shown on one line whatever they hold, as pcxarray shows them.
      {{"make", "a\nb.png", "old.pcx"}, "cgapcx: a\\nb.png: No such file or directory\n"},
      {{"make", "art.png", "mis\\sing/out\t.pcx"},
       "cgapcx: mis\\\\sing/out\\t.pcx: No such file or directory\n"},
      {{"show", "a\x1b.pcx", "out.png"}, "cgapcx: a\\x1b.pcx: No such file or directory\n"},
  };
  const auto before = entries();
  for (const auto& c : cases) {
    const run_result r = cgapcx(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    if (c.err) {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("cgapcx: ", 0), 0u) << r.err;
    EXPECT_EQ(entries(), before) << c.args[1];
    EXPECT_EQ(read_file(dir / "old.pcx"), "an older picture");
    EXPECT_EQ(read_file(dir / "art.png"), png);
  }
}

// A full disk: the write fails, the temporary file goes, the older output
// stays whole.
TEST_F(make_tool_test, a_failed_write_leaves_the_older_output_and_no_temporary_file) {
  write_file(dir / "art.png", write_png(pattern_art(choice_of(4, 1, true, 0))));
  write_file(dir / "old.pcx", std::string("an older picture"));
  write_file(dir / "pic.pcx",
             cga_pcx(pattern_values(choice_of(4, 1, true, 0)), choice_of(4, 1, true, 0)));
  write_file(dir / "old.png", std::string("an older rendering"));
  const auto before = entries();
  const run_result made = run(CGAPCX_BINARY, dir, {"make", "art.png", "old.pcx"}, 1000);
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(made.err, "cgapcx: old.pcx: File too large\n");
  const run_result shown = run(CGAPCX_BINARY, dir, {"show", "pic.pcx", "old.png"}, 1000);
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.err, "cgapcx: old.png: File too large\n");
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(read_file(dir / "old.pcx"), "an older picture");
  EXPECT_EQ(read_file(dir / "old.png"), "an older rendering");
}

TEST_F(make_tool_test, options_of_the_other_mode_are_usage_errors) {
  write_file(dir / "art.png", write_png(pattern_art(choice_of(4, 1, true, 0))));
  write_file(dir / "wide.png", write_png(pattern_art(choice_of(6, 1, false, 0, 15))));
  const std::vector<std::string> cases[] = {
      {"make", "wide.png", "out.pcx", "--palette", "1"},
      {"make", "art.png", "out.pcx", "--mode", "640", "--fit", "--background", "2"},
      {"make", "art.png", "out.pcx", "--foreground", "3"},
      {"make", "art.png", "out.pcx", "--background", "16"},
      {"make", "art.png", "out.pcx", "--dither", "random"},
      {"show", "art.pcx", "out.png", "--background", "auto"},
  };
  for (const auto& args : cases) {
    const run_result r = cgapcx(dir, args);
    EXPECT_EQ(r.status, 2) << args[3];
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.pcx"));
  }
}

rgb_image read_png_file(const fs::path& path) {
  const std::string png = read_file(path);
  return read_png(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()).image;
}

TEST_F(make_tool_test, show_renders_the_palette_of_the_colour_map_one_pixel_per_cga_pixel) {
  for (const cga_choice& c :
       {choice_of(4, 0, true, 9), choice_of(5, 2, false, 0), choice_of(6, 1, false, 0, 12)}) {
    SCOPED_TRACE(c.describe());
    write_file(dir / "pic.pcx", cga_pcx(pattern_values(c), c));
    const run_result r = cgapcx(dir, {"show", "pic.pcx", "pic.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const rgb_image shown = read_png_file(dir / "pic.png");
    EXPECT_EQ(shown.width, c.mode() == 6 ? 640 : 320);
    EXPECT_EQ(shown.height, 200);
    EXPECT_TRUE(shown.pixels == pattern_art(c).pixels);

    ASSERT_EQ(cgapcx(dir, {"show", "pic.pcx", "big.png", "--aspect", "--scale", "2"}).status, 0);
    const rgb_image big = read_png_file(dir / "big.png");
    EXPECT_EQ(big.width, c.mode() == 6 ? 1280 : 640);
    EXPECT_EQ(big.height, c.mode() == 6 ? 960 : 480);
  }
}

TEST_F(make_tool_test, show_takes_the_palette_given_where_the_colour_map_does_not_say) {
  const cga_choice c = choice_of(4, 0, false, 2);
  bytes pcx = cga_pcx(pattern_values(c), c);
  for (std::size_t i = 16; i < 28; ++i) pcx[i] = 0x33;  // no CGA colours
  write_file(dir / "pic.pcx", pcx);
  const run_result r = cgapcx(dir, {"show", "pic.pcx", "pic.png"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "cgapcx: pic.pcx: the colour map names no CGA palette; give --palette and --background\n");
  const run_result given =
      cgapcx(dir, {"show", "pic.pcx", "pic.png", "--palette", "0", "--background", "2"});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.err, "cgapcx: pic.png: 320 x 200, mode 4, palette 0, background 2\n");
  EXPECT_TRUE(read_png_file(dir / "pic.png").pixels == pattern_art(c).pixels);
}

}  // namespace
