// The real cgapcx make and show, run in a temporary directory: what they
// write, their summary lines, and their failures, which leave every file as
// it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "images.h"
#include "pcx_reader.h"
#include "png.h"
#include "png_bytes.h"
#include "run_tool.h"
#include <stb_image_write.h>
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Keeps the plain calls short. Runs that need a changed root or a file size limit call run
// directly, with one more argument.
run_result cgapcx(const fs::path& cwd, const std::vector<std::string>& args) {
  return run(CGAPCX_BINARY, cwd, args);
}

// read_file gives a string and the picture builders give bytes; converting lets the two be
// compared with ==.
bytes as_bytes(const std::string& s) { return bytes(s.begin(), s.end()); }

// Adds nothing to the base fixture, but TEST_F takes the suite's name from the class, so the tests
// here report under a name of their own.
class make_tool_test : public temp_dir_test {};

TEST_F(make_tool_test,
       makes_from_art_in_each_mode_the_picture_of_its_pixels_that_pcxarray_accepts) {
  // The arguments of choice_of are mode, palette, high, background and, for mode 6, foreground.
  // The summaries show which of them count: mode 6 reports its foreground and neither palette nor
  // background.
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
    // The art holds only colours of the choice itself, so a search that finds the choice has a
    // mean error of exactly 0.
    write_file(dir / "art.png", write_png(pattern_art(c.choice)));
    // No palette or mode is given, so the tool has to find the choice from the pixels and the size
    // of the picture.
    const run_result r = cgapcx(dir, {"make", "art.png", "out.pcx"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.summary);
    // Comparing whole files checks the header, the colour map and the run lengths at once, against
    // the encoder of the test support.
    EXPECT_EQ(as_bytes(read_file(dir / "out.pcx")),
              cga_pcx(pattern_values(c.choice), c.choice));
    // A CGA picture in, the same picture out.
    const run_result again = cgapcx(dir, {"make", "out.pcx", "again.pcx"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_file(dir / "again.pcx"), read_file(dir / "out.pcx"));

    // check puts its verdict on standard output, where make keeps that empty and reports on
    // standard error.
    const run_result check = cgapcx(dir, {"check", "out.pcx"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out.rfind("out.pcx: accepted: ", 0), 0u) << check.out;
    EXPECT_EQ(run(PCXARRAY_BINARY, dir, {"out.pcx"}).status, 0);
    EXPECT_TRUE(fs::exists(dir / "out.c"));
    // Without this the out.c of one round would satisfy the test for its existence in the next,
    // even if pcxarray had written nothing.
    fs::remove(dir / "out.c");
  }
}

TEST_F(make_tool_test, verbose_gives_both_measures_of_the_choice_and_the_runner_up) {
  // Grey with a sky brighter than light grey, at 640 x 200: white is nearer
  // by the blurred error, light grey by structure.
  const rgb_image sky = image_of(640, 200, [](int x, int y) {
    // Below row 60 the grey runs from 40 at x = 0 to 40 + 130 = 170 at x = 639, in steps small
    // enough to touch all 131 levels. With the 240 of the sky that makes the 132 input colours of
    // the summary.
    const auto v = static_cast<std::uint8_t>(y < 60 ? 240 : 40 + 130 * x / 639);
    return rgb{v, v, v};
  });
  write_file(dir / "sky.png", write_png(sky));
  const run_result r =
      cgapcx(dir, {"make", "sky.png", "out.pcx", "--dither", "floyd-steinberg", "--verbose"});
  EXPECT_EQ(r.status, 0);
  // The two measures disagree here: foreground 15 has the lower error (0.0373 against 0.0905),
  // foreground 7 the higher SSIM (0.9225 against 0.8138). These digits are exact, so a change to
  // the dithering, the blur or either measure shows up in them.
  EXPECT_EQ(r.err,
            "cgapcx: out.pcx: mode 6, foreground 15; 132 input colours; mean error 0.3854 (Oklab)\n"
            "cgapcx: out.pcx: chosen mode 6, foreground 15: blurred Oklab error 0.0373, SSIM of "
            "L* 0.8138\n"
            "cgapcx: out.pcx: runner-up mode 6, foreground 7: blurred Oklab error 0.0905, SSIM "
            "of L* 0.9225\n");
  // Without --verbose the summary alone, and the same picture.
  const std::string verbose_picture = read_file(dir / "out.pcx");
  // This run writes to the same out.pcx, which is why the bytes of the verbose run were read
  // beforehand.
  const run_result plain = cgapcx(dir, {"make", "sky.png", "out.pcx", "--dither", "floyd-steinberg"});
  EXPECT_EQ(plain.err,
            "cgapcx: out.pcx: mode 6, foreground 15; 132 input colours; mean error 0.3854 "
            "(Oklab)\n");
  EXPECT_EQ(read_file(dir / "out.pcx"), verbose_picture);
  // A forced choice has no runner-up.
  const run_result forced = cgapcx(dir, {"make", "sky.png", "out.pcx", "--dither",
                                         "floyd-steinberg", "--foreground", "15", "--verbose"});
  EXPECT_EQ(forced.err,
            "cgapcx: out.pcx: mode 6, foreground 15; 132 input colours; mean error 0.3854 (Oklab)\n"
            "cgapcx: out.pcx: chosen mode 6, foreground 15: blurred Oklab error 0.0373, SSIM of "
            "L* 0.8138\n");
}

TEST_F(make_tool_test, counts_dark_yellow_and_colour_6_as_two_input_colours_however_chosen) {
  // 256 greys, and dark yellow beside colour 6 in the top row: the
  // palette search takes the two as one, and the summary does not.
  const rgb_image picture = image_of(320, 200, [](int x, int y) {
    if (y == 0 && x == 0) return rgb{0xAA, 0xAA, 0x00};
    if (y == 0 && x == 1) return rgb{0xAA, 0x55, 0x00};
    // Over 320 columns x * 255 / 319 takes all 256 values. The two colours put into row 0 hide no
    // grey, since the rows below still hold them, so the count is 256 + 2 = 258.
    const auto v = static_cast<std::uint8_t>(x * 255 / 319);
    return rgb{v, v, v};
  });
  write_file(dir / "greys.png", write_png(picture));
  // The empty choice leaves the palette to the search, and the other fixes it so that no search is
  // needed. Both ways must report the same count, with and without dithering.
  for (const std::vector<std::string>& choice :
       {std::vector<std::string>{}, {"--palette", "1-high", "--background", "0"}})
    for (const char* dither : {"none", "floyd-steinberg"}) {
      std::vector<std::string> args{"make", "greys.png", "out.pcx", "--dither", dither};
      args.insert(args.end(), choice.begin(), choice.end());
      const run_result r = cgapcx(dir, args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.err.find("; 258 input colours; "), std::string::npos) << dither << r.err;
    }
}

TEST_F(make_tool_test, takes_the_palette_background_foreground_and_dither_given) {
  // Red takes 256 values across and green 200 down, while blue stays at 0x40, so there are 256 x
  // 200 = 51200 colours, the number in the summary.
  const rgb_image ramp = image_of(320, 200, [](int x, int y) {
    return rgb{static_cast<std::uint8_t>(x * 255 / 319), static_cast<std::uint8_t>(y), 0x40};
  });
  write_file(dir / "ramp.png", write_png(ramp));
  for (const char* dither : {"none", "ordered", "floyd-steinberg", "atkinson"}) {
    const run_result r = cgapcx(dir, {"make", "ramp.png", "out.pcx", "--palette", "0-high",
                                      "--background", "1", "--dither", dither});
    EXPECT_EQ(r.status, 0) << dither << ": " << r.err;
    // Only the start of the line is compared, because the digits of the mean error depend on the
    // dither.
    EXPECT_EQ(r.err.rfind("cgapcx: out.pcx: mode 4, palette 0 high, background 1; 51200 input "
                          "colours; mean error 0.",
                          0),
              0u)
        << r.err;
    // Bytes 16 to 63 of a PCX header are the 16 colour map entries of three bytes. They must name
    // the palette that was asked for, since show and header later read the choice back from there.
    const std::string pcx = read_file(dir / "out.pcx");
    const auto map = choice_of(4, 0, true, 1).colour_map();
    EXPECT_EQ(pcx.substr(16, 48), std::string(map.begin(), map.end()));
  }
  // The ramp is 320 x 200, so --fit goes with --mode 640 to bring it to the other screen size.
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

  // The screen's 320 x 200 pixels fill a 4:3 picture, so a pixel is 1.2 times as tall as it is
  // wide. A square that fills the 200 rows therefore spans 200 x 1.2 = 240 columns, which leaves
  // (320 - 240) / 2 = 40 on each side.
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

// The summary's count of the input's colours is the same whether it was
// made beside the fit, on a thread of its own (a picture of 2^20 pixels or
// more), or after it: 100 reds by 50 greens.
TEST_F(make_tool_test, counts_the_colours_of_a_picture_fitted_large_or_small) {
  // The widths lie on either side of the 2^20 = 1048576 pixels at which the count moves to its own
  // thread: 1000 x 1000 is below it and 1100 x 1000 above.
  for (const int width : {1000, 1100}) {
    const rgb_image picture = image_of(width, 1000, [](int x, int y) {
      // y % 50 * 5 is (y % 50) * 5, which gives the 50 greens 0, 5 and so on to 245. With 100 reds
      // and a fixed blue that is 5000 colours.
      return rgb{static_cast<std::uint8_t>(x % 100), static_cast<std::uint8_t>(y % 50 * 5), 7};
    });
    write_file(dir / "many.png", write_png(picture));
    const run_result r = cgapcx(dir, {"make", "many.png", "out.pcx", "--fit"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("; 5000 input colours; "), std::string::npos) << width << ": " << r.err;
  }
}

TEST_F(make_tool_test, exact_refuses_a_colour_outside_the_palette_and_names_where_it_is) {
  rgb_image art = pattern_art(choice_of(4, 1, true, 0));
  write_file(dir / "fine.png", write_png(art));
  EXPECT_EQ(cgapcx(dir, {"make", "fine.png", "fine.pcx", "--exact"}).status, 0);
  // The index is y * 320 + x, so this changes the pixel at x = 300, y = 7, the place the message
  // has to name as 300,7.
  art.pixels[7 * 320 + 300] = rgb{0x12, 0xAB, 0xEF};
  write_file(dir / "art.png", write_png(art));
  const run_result r = cgapcx(dir, {"make", "art.png", "out.pcx", "--exact"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "cgapcx: art.png: colour #12ABEF at 300,7 is not in palette 1 high, background 0 "
            "(--exact)\n");
  // Palette 0 lacks cyan, magenta and white; art keeps its black as the
  // background, since greys shown in colour cost a charge, so the cyan of
  // the first pixel is the first miss.
  const run_result fixed =
      cgapcx(dir, {"make", "fine.png", "out.pcx", "--exact", "--palette", "0"});
  // Only the palette was fixed, so the background in this message is one the search chose before
  // --exact was applied.
  EXPECT_EQ(fixed.status, 1);
  EXPECT_EQ(
      fixed.err,
      "cgapcx: fine.png: colour #55FFFF at 0,0 is not in palette 0, background 0 (--exact)\n");
  // Both refused runs named out.pcx. The run that succeeded wrote fine.pcx, so it cannot hide a
  // leftover here.
  EXPECT_FALSE(fs::exists(dir / "out.pcx"));
}

TEST_F(make_tool_test, failures_print_one_line_and_leave_every_file_as_it_was) {
  write_file(dir / "art.png", write_png(pattern_art(choice_of(4, 1, true, 0))));
  write_file(dir / "junk.png", std::string("not a picture at all"));
  // Kept in memory for two uses: the cut files are made from it, and art.png is compared with it
  // after each run.
  const std::string png = read_file(dir / "art.png");
  // Where the half falls depends on how the PNG was packed, so the table gives no exact message
  // for this file and only the general checks apply.
  write_file(dir / "cut.png", png.substr(0, png.size() / 2));
  // Cut after the signature and the header chunk (8 + 25 bytes), and four
  // bytes into the next chunk's header.
  write_file(dir / "head.png", png.substr(0, 33));
  write_file(dir / "head4.png", png.substr(0, 37));
  // An older picture by its first byte, so that make may replace it.
  const std::string old_pcx = "\x0A an older picture";
  write_file(dir / "old.pcx", old_pcx);
  bytes eight = valid_header();
  // Byte 3 of the header is the bits per pixel. The bytes per line are stored low byte first at 66
  // and 67, so 64 and 1 give 64 + 256 = 320, one byte for a pixel.
  eight[3] = 8;
  eight[66] = 64;  // 320 bytes a line
  eight[67] = 1;
  // 0xFF is a run of 63 and the second 7 stands for itself, so a group makes 64 bytes and five
  // groups one line of 320.
  for (int y = 0; y < 200; ++y)
    for (int run = 0; run < 5; ++run) eight.insert(eight.end(), {0xFF, 7, 7});  // 63 and 1
  write_file(dir / "eight.pcx", eight);
  // 1281 x 1 at 2 bits per pixel: small, but wider than any screen.
  bytes wide = valid_header();
  // x_max is also stored low byte first: 0 + 5 x 256 = 1280, which makes 1281 columns counted from
  // 0.
  wide[8] = 0;  // x_max 1280
  wide[9] = 5;
  wide[11] = 0;  // y_max 0
  wide[10] = 0;
  // 1281 pixels of 2 bits need 321 bytes, and PCX lines have an even length, hence 322 = 66 + 256.
  wide[66] = 66;  // 322 bytes a line
  wide[67] = 1;
  // 0xEE is 0xC0 + 46, a run of 46 zeros, and seven of them fill the 322 bytes of the single line.
  for (int run = 0; run < 7; ++run) wide.insert(wide.end(), {0xEE, 0});  // 7 x 46
  // At --scale 16 this is 1281 x 16 = 20496 pixels wide, and --aspect makes the height three
  // quarters of that, 15372, as the message says.
  write_file(dir / "wide.pcx", wide);
  fs::create_directory(dir / "sub");
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"make", "none.png", "old.pcx"}, "cgapcx: none.png: No such file or directory\n"},
      {{"make", "junk.png", "old.pcx"}, "cgapcx: junk.png: not a PNG, PCX, BMP, GIF or JPEG picture\n"},
      {{"make", "cut.png", "old.pcx"}, nullptr},
      {{"make", "head.png", "old.pcx"},
       "cgapcx: head.png: bad PNG: no IEND chunk (the file is cut short)\n"},
      {{"make", "head4.png", "old.pcx"}, "cgapcx: head4.png: bad PNG: truncated in a chunk header\n"},
      {{"make", "sub", "old.pcx"}, "cgapcx: sub: is a directory\n"},
      {{"make", "/dev/zero", "old.pcx"}, "cgapcx: /dev/zero: not a regular file\n"},
      {{"make", "art.png", "art.png"}, "cgapcx: art.png: output would overwrite the input\n"},
      {{"make", "art.png", "./art.png"}, "cgapcx: ./art.png: output would overwrite the input\n"},
      {{"make", "art.png", "missing/out.pcx"},
       "cgapcx: missing/out.pcx: no directory missing to write into\n"},
      {{"show", "art.png", "out.png"},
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
       "cgapcx: mis\\\\sing/out\\t.pcx: no directory mis\\\\sing to write into\n"},
      {{"show", "a\x1b.pcx", "out.png"}, "cgapcx: a\\x1b.pcx: No such file or directory\n"},
  };
  // Taken once all inputs exist and before the first run, so a leftover of any run in the loop, a
  // temporary file included, makes the listing differ.
  const auto before = entries();
  for (const auto& c : cases) {
    const run_result r = cgapcx(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    if (c.err) {
      EXPECT_EQ(r.err, c.err);
    }
    // A name that holds a newline would break the message in two if it were printed raw; the
    // escaped form keeps the count at one.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("cgapcx: ", 0), 0u) << r.err;
    // entries() lists names, not contents, so the output that could have been replaced and the
    // input are compared byte for byte as well.
    EXPECT_EQ(entries(), before) << c.args[1];
    EXPECT_EQ(read_file(dir / "old.pcx"), old_pcx);
    EXPECT_EQ(read_file(dir / "art.png"), png);
  }
}

// A PNG is read no further than one of its size can reach: its rows at
// worst stored, a quarter more, and 16 MiB of other chunks. Each picture
// here is filled out with a private chunk to exactly that much and to one
// byte more: a black 320 x 200 RGB one (8 + 192200 + 48050 + 16777216
// bytes), and a 95 x 1 grey one (8 + 96 + 24 + 16777216), whose byte past
// the bound comes alone, after the 128 bytes of the header's read and 256
// reads of 64 KiB.
TEST_F(make_tool_test, reads_a_png_as_far_as_its_header_says_it_can_reach) {
  // Builds a PNG whose whole length is total. The total must leave room for the head, the image
  // data and two chunk overheads, because the subtraction is unsigned and would wrap round to a
  // huge size.
  const auto padded = [](std::uint32_t width, std::uint32_t height, std::uint8_t colour_type,
                         const bytes& rows, std::size_t total) {
    bytes png = png_head(width, height, 8, colour_type);
    add_chunk(png, "IDAT", zlib_stored(rows));
    const std::size_t chunk_overhead = 12;  // length, type and CRC
    // The overhead is taken off twice, once for this chunk and once for the empty IEND after it. A
    // chunk name that starts in lower case is one that a PNG decoder may skip.
    add_chunk(png, "prVt", bytes(total - png.size() - 2 * chunk_overhead, 0x5A));
    add_chunk(png, "IEND", {});
    EXPECT_EQ(png.size(), total);
    return png;
  };
  const bytes black(200 * 961, 0);  // each row a filter byte and 960 zeros
  // The first 0 is the filter byte of the only row; the 95 greys after it bring the row to 96
  // bytes.
  bytes ramp = {0};
  for (std::uint8_t v = 0; v < 95; ++v) ramp.push_back(v);
  write_file(dir / "most.png", padded(320, 200, 2, black, 17017474));
  write_file(dir / "over.png", padded(320, 200, 2, black, 17017475));
  write_file(dir / "grey.png", padded(95, 1, 0, ramp, 16777344));
  write_file(dir / "grey_over.png", padded(95, 1, 0, ramp, 16777345));
  const struct {
    const char* picture;
    int status;
    const char* err;
  } cases[] = {
      {"most.png", 0, nullptr},
      {"over.png", 1,
       "cgapcx: over.png: the file holds more than the 17017474 bytes that a 320 x 200 PNG can\n"},
      {"grey.png", 0, nullptr},
      {"grey_over.png", 1,
       "cgapcx: grey_over.png: the file holds more than the 16777344 bytes that a 95 x 1 PNG "
       "can\n"},
  };
  for (const auto& c : cases) {
    // --fit is there for the 95 x 1 picture, which is no screen size; the 320 x 200 one does not
    // need it.
    const run_result r = cgapcx(dir, {"make", c.picture, "out.pcx", "--fit"});
    EXPECT_EQ(r.status, c.status) << c.picture << ": " << r.err;
    if (c.err) {
      EXPECT_EQ(r.err, c.err);
    }
    // One comparison covers both outcomes: a picture that is read must leave an output, and one
    // that is refused must not.
    EXPECT_EQ(fs::exists(dir / "out.pcx"), c.status == 0) << c.picture;
    if (c.status == 0) {
      const std::string pcx = read_file(dir / "out.pcx");
      const pcx_picture p =
          read_pcx(reinterpret_cast<const std::uint8_t*>(pcx.data()), pcx.size(), screen_defaults());
      EXPECT_EQ(p.error, "") << c.picture;
      // Only the black picture has a result that can be stated simply, 64000 pixels of value 0.
      // For the grey one it is enough that the output reads back without error.
      if (std::string(c.picture) == "most.png") {
        EXPECT_EQ(std::count(p.indices.begin(), p.indices.end(), 0), 320 * 200);
      }
    }
    // Clears the way for the next round's test of existence. After a refused picture there is
    // nothing to remove, and fs::remove then just returns false.
    fs::remove(dir / "out.pcx");
  }
}

// The tool is static, so it runs in a root that holds nothing but its
// files: the palette search, the threads of best, and show.
TEST_F(make_tool_test, makes_and_shows_a_picture_directly_under_the_root) {
  // chroot needs root rights, and a tool that is linked dynamically would not find its libraries
  // in a root without any, so the test is skipped unless both conditions hold.
  if (::geteuid() != 0 || !PCXARRAY_STATIC_BINARY)
    GTEST_SKIP() << "needs root for chroot and the statically linked tool";
  const rgb_image ramp = image_of(320, 200, [](int x, int y) {
    return rgb{static_cast<std::uint8_t>(x * 255 / 319), static_cast<std::uint8_t>(y), 0x40};
  });
  write_file(dir / "ramp.png", write_png(ramp));
  run_options options;
  // The test's directory becomes the root of the run, so /ramp.pcx inside it is ramp.pcx in dir,
  // where the checks below look.
  options.root = dir.string();
  options.alarm_seconds = 60;
  const run_result made =
      run(CGAPCX_BINARY, dir, {"make", "/ramp.png", "/ramp.pcx", "--palette", "auto", "--dither", "best"},
          options);
  EXPECT_EQ(made.status, 0) << made.err;
  // The search is free to choose any mode and palette, so the line is compared only up to the
  // mode.
  EXPECT_EQ(made.err.rfind("cgapcx: /ramp.pcx: mode ", 0), 0u) << made.err;
  const run_result shown = run(CGAPCX_BINARY, dir, {"show", "/ramp.pcx", "/ramp-shown.png"}, options);
  EXPECT_EQ(shown.status, 0) << shown.err;
  // The whole listing is compared, so nothing but the two outputs may have been added. The names
  // stand in byte order, in which "-" comes before ".".
  EXPECT_EQ(entries(), (std::vector<std::string>{"ramp-shown.png", "ramp.pcx", "ramp.png"}));
  EXPECT_EQ(read_file(dir / "ramp-shown.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// A full disk: the write fails, the temporary file goes, the older output
// stays whole.
TEST_F(make_tool_test, a_failed_write_leaves_the_older_output_and_no_temporary_file) {
  write_file(dir / "art.png", write_png(pattern_art(choice_of(4, 1, true, 0))));
  // Older outputs of the kinds written, which alone may be replaced.
  const std::string old_pcx = "\x0A an older picture";
  // The eight bytes of the PNG signature are enough to make this count as a PNG that show may
  // replace, though nothing after them could be decoded.
  const std::string old_png = "\x89PNG\r\n\x1A\n an older rendering";
  write_file(dir / "old.pcx", old_pcx);
  write_file(dir / "pic.pcx",
             cga_pcx(pattern_values(choice_of(4, 1, true, 0)), choice_of(4, 1, true, 0)));
  write_file(dir / "old.png", old_png);
  const auto before = entries();
  // The 1000 limits the size of file that the run can write. "File too large" is the system's text
  // for a write beyond such a limit, so the failure comes in the middle of the output and not when
  // it is opened.
  const run_result made = run(CGAPCX_BINARY, dir, {"make", "art.png", "old.pcx"}, 1000);
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(made.err, "cgapcx: old.pcx: File too large\n");
  const run_result shown = run(CGAPCX_BINARY, dir, {"show", "pic.pcx", "old.png"}, 1000);
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.err, "cgapcx: old.png: File too large\n");
  // Checked after both runs, so a temporary file left by either make or show would appear here.
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(read_file(dir / "old.pcx"), old_pcx);
  EXPECT_EQ(read_file(dir / "old.png"), old_png);
}

TEST_F(make_tool_test, options_of_the_other_mode_are_usage_errors) {
  write_file(dir / "art.png", write_png(pattern_art(choice_of(4, 1, true, 0))));
  write_file(dir / "wide.png", write_png(pattern_art(choice_of(6, 1, false, 0, 15))));
  // The first and third cases are wrong only for the size of their picture: --palette suits 320 x
  // 200 and --foreground 640 x 200. The others can be told from the command line; art.pcx does not
  // exist, yet the result is 2, not the 1 of a file that cannot be read.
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
    // Mode 6 has 640 pixels a line, modes 4 and 5 have 320.
    EXPECT_EQ(shown.width, c.mode() == 6 ? 640 : 320);
    EXPECT_EQ(shown.height, 200);
    // With == inside EXPECT_TRUE a mismatch prints a single false, not two lists of at least 64000
    // pixels.
    EXPECT_TRUE(shown.pixels == pattern_art(c).pixels);

    // --aspect makes the height three quarters of the scaled width: 320 x 2 = 640 gives 480 rows,
    // where --scale 2 alone would give 400.
    ASSERT_EQ(cgapcx(dir, {"show", "pic.pcx", "big.png", "--aspect", "--scale", "2"}).status, 0);
    const rgb_image big = read_png_file(dir / "big.png");
    EXPECT_EQ(big.width, c.mode() == 6 ? 1280 : 640);
    EXPECT_EQ(big.height, c.mode() == 6 ? 960 : 480);
  }
}

TEST_F(make_tool_test, show_takes_the_palette_given_where_the_colour_map_does_not_say) {
  const cga_choice c = choice_of(4, 0, false, 2);
  bytes pcx = cga_pcx(pattern_values(c), c);
  // Bytes 16 to 27 are the first four colour map entries. The level 0x33 lies well away from the
  // RGBI levels 00, 55, AA and FF, so no palette can be matched to them.
  for (std::size_t i = 16; i < 28; ++i) pcx[i] = 0x33;  // no CGA colours
  write_file(dir / "pic.pcx", pcx);
  const run_result r = cgapcx(dir, {"show", "pic.pcx", "pic.png"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "cgapcx: pic.pcx: the colour map names no CGA palette; give --palette and --background\n");
  // The options repeat the choice that the pixels were made with, so the result must equal the
  // pattern in spite of the damaged colour map.
  const run_result given =
      cgapcx(dir, {"show", "pic.pcx", "pic.png", "--palette", "0", "--background", "2"});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.err, "cgapcx: pic.png: 320 x 200, mode 4, palette 0, background 2\n");
  EXPECT_TRUE(read_png_file(dir / "pic.png").pixels == pattern_art(c).pixels);
}

}  // namespace

namespace {

// Navy sky, an orange block, grass below and a pale yellow sun: four free
// colours in areas of one colour.
constexpr rgb NAVY{0x1A, 0x23, 0x7E}, ORANGE{0xFF, 0x98, 0x00}, GRASS{0x4C, 0xAF, 0x50},
    PALE{0xFF, 0xF5, 0x9D};

// The order of the tests shapes the areas: grass takes all columns from row 150 down, so the
// orange block ends there, and navy is what the other three leave over.
rgb_image four_colour_art() {
  return image_of(320, 200, [](int x, int y) {
    if (y >= 150) return GRASS;
    if (x >= 200 && y >= 80) return ORANGE;
    return x < 60 && y < 40 ? PALE : NAVY;
  });
}

// Encodes with stb_image_write so that the alpha goes into the file. Red, green, blue and alpha
// are interleaved, and a row is width * 4 bytes.
std::vector<std::uint8_t> rgba_png(const rgb_image& image) {
  std::vector<std::uint8_t> raw;
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    raw.insert(raw.end(),
               {image.pixels[i].r, image.pixels[i].g, image.pixels[i].b, image.alpha_at(i)});
  std::vector<std::uint8_t> out;
  // The writer hands back only a context pointer, so the vector travels through it. Appending
  // works however many pieces the data comes in. A lambda without captures is needed, since the
  // library takes a plain function pointer.
  const auto append = [](void* context, void* data, int size) {
    auto* o = static_cast<std::vector<std::uint8_t>*>(context);
    o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  EXPECT_NE(stbi_write_png_to_func(append, &out, image.width, image.height, 4, raw.data(),
                                   image.width * 4),
            0);
  return out;
}

// A decoding failure stays in the error member, so a caller has to look at that before it uses the
// indices.
pcx_picture read_back(const fs::path& path) {
  const std::string pcx = read_file(path);
  return read_pcx(reinterpret_cast<const std::uint8_t*>(pcx.data()), pcx.size(),
                  screen_defaults());
}

}  // namespace

TEST_F(make_tool_test, map_sends_a_colour_of_flat_art_to_the_value_given) {
  write_file(dir / "art.png", write_png(four_colour_art()));
  // Moving orange to 3 pushes the pale yellow, which had that value, to the free value 2, while
  // navy and grass stay. The third case adds a mapping that already holds and writes the hex
  // digits in lower case, so its result is the same.
  const struct {
    std::vector<std::string> maps;
    const char* choice;
    int navy, orange, grass, pale;  // the value of each colour
  } cases[] = {
      {{}, "palette 0, background 1", 0, 2, 1, 3},
      {{"--map", "#FF9800=3"}, "palette 0, background 1", 0, 3, 1, 2},
      {{"--map", "#ff9800=3", "--map", "#4CAF50=1"}, "palette 0, background 1", 0, 3, 1, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"make", "art.png", "out.pcx"};
    args.insert(args.end(), c.maps.begin(), c.maps.end());
    const run_result r = cgapcx(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.choice), std::string::npos) << r.err;
    const pcx_picture p = read_back(dir / "out.pcx");
    ASSERT_EQ(p.error, "");
    const auto at = [&p](int x, int y) { return p.indices[static_cast<std::size_t>(y * 320 + x)]; };
    // Each probe lies well inside one area of the art: 100,10 in the sky, 250,100 in the block,
    // 10,190 in the grass and 10,10 in the sun.
    EXPECT_EQ(at(100, 10), c.navy) << r.err;
    EXPECT_EQ(at(250, 100), c.orange) << r.err;
    EXPECT_EQ(at(10, 190), c.grass) << r.err;
    EXPECT_EQ(at(10, 10), c.pale) << r.err;
  }
  // The same art twice as wide, which is made for 640 x 200 unasked.
  const rgb_image art = four_colour_art();
  // x / 2 makes two equal columns from one, so the picture has the 640 x 200 of mode 6, where
  // pixel values end at 1.
  write_file(dir / "wide.png", write_png(image_of(640, 200, [&art](int x, int y) {
               return art.pixels[static_cast<std::size_t>(y * 320 + x / 2)];
             })));
  // The same value 2 fails with status 2 when --mode 640 already rules it out, and with status 1
  // for wide.png, whose width is known only after the file is read.
  const struct {
    const char* input;
    std::vector<std::string> args;
    int status;
    const char* err;
  } refused[] = {
      {"art.png", {"--map", "#FF980=3"}, 2,
       "cgapcx: --map: #FF980=3 is not COLOUR=VALUE (#RRGGBB=0..3) (see cgapcx make --help)\n"},
      {"art.png", {"--mode", "640", "--fit", "--map", "#FF9800=2"}, 2,
       "cgapcx: --map #FF9800=2: 640 x 200 has pixel values 0 and 1 (see cgapcx make --help)\n"},
      {"wide.png", {"--map", "#FF9800=2"}, 1,
       "cgapcx: wide.png: --map #FF9800=2: pixel values are 0..1 here\n"},
      {"art.png", {"--map", "#123456=1"}, 1,
       "cgapcx: art.png: --map #123456=1: the picture has no opaque pixel of that colour\n"},
      {"art.png", {"--dither", "ordered", "--map", "#FF9800=3"}, 1,
       "cgapcx: art.png: --map is for flat art without dithering (at most 64 colours, --dither "
       "none)\n"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args = {"make", c.input, "no.pcx"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const run_result r = cgapcx(dir, args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(dir / "no.pcx"));
  }
}

TEST_F(make_tool_test, transparent_pixels_are_value_0_on_black_and_do_not_choose_it) {
  // Hidden magenta above; white paper with a red block below.
  rgb_image art = image_of(320, 200, [](int x, int y) {
    // The magenta is really stored in the file; only the alpha set below hides it, so a tool that
    // ignored alpha would let it take part in the choice.
    if (y < 100) return rgb{0xFF, 0x00, 0xFF};
    return x >= 100 && x < 200 && y >= 140 ? rgb{0xC0, 0x30, 0x30} : rgb{0xF0, 0xF0, 0xF0};
  });
  art.alpha.assign(art.pixels.size(), 255);
  // The first 100 rows of 320 pixels, 32000 in all, become fully transparent; the rest keeps 255.
  for (std::size_t i = 0; i < 320 * 100; ++i) art.alpha[i] = 0;
  write_file(dir / "clear.png", rgba_png(art));
  const run_result r = cgapcx(dir, {"make", "clear.png", "out.pcx"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The three colours are the paper, the block and the transparent part, which counts as one.
  EXPECT_EQ(r.err,
            "cgapcx: out.pcx: mode 5, palette 2 high, background 0; 3 input colours; mean error "
            "0.0322 (Oklab)\n");
  const pcx_picture p = read_back(dir / "out.pcx");
  ASSERT_EQ(p.error, "");
  // The probes are written as y * 320 + x: row 50 is in the transparent part, row 120 on the
  // paper, and 150,150 in the red block.
  EXPECT_EQ(p.indices[50 * 320 + 10], 0);
  EXPECT_EQ(p.indices[120 * 320 + 10], 3);   // white
  EXPECT_EQ(p.indices[150 * 320 + 150], 2);  // light red
  // --background still says what is behind.
  const run_result blue = cgapcx(dir, {"make", "clear.png", "out.pcx", "--background", "1"});
  // The semicolon ends the number, so backgrounds 10 to 15 cannot match.
  EXPECT_NE(blue.err.find("background 1;"), std::string::npos) << blue.err;
}

// Art whose best background is another colour is still made on black when
// it has transparent pixels and black keeps its edges (a small blue square
// on light green paper, which black stands in for), but not when black
// loses them (blue paper, which meets the transparent part).
TEST_F(make_tool_test, transparent_pixels_keep_art_on_black_where_its_edges_stay) {
  const rgb blue = RGBI_COLOURS[1], green = RGBI_COLOURS[10];
  // In the first case the square falls to black: 20 x 20 = 400 of the 64000 pixels are off, which
  // keeps the mean error at 0.0025. In the second the paper itself is the background colour, so
  // paper and transparent pixels share value 0.
  const struct {
    rgb square, paper;
    const char* err;
    int square_value, paper_value;
  } cases[] = {
      {blue, green,
       "cgapcx: out.pcx: mode 4, palette 0 high, background 0; 5 input colours; mean error "
       "0.0025 (Oklab)\n",
       0, 1},
      {green, blue,
       "cgapcx: out.pcx: mode 4, palette 0 high, background 1; 5 input colours; mean error "
       "0.0000 (Oklab)\n",
       1, 0},
  };
  for (const auto& c : cases) {
    // Transparent above, the square on the paper, light red and yellow below.
    rgb_image art = image_of(320, 200, [&](int x, int y) {
      // The square is tested before the paper that surrounds it; the other way round it would
      // never be drawn.
      if (x >= 20 && x < 40 && y >= 120 && y < 140) return c.square;
      return y < 160 ? c.paper : x < 160 ? RGBI_COLOURS[12] : RGBI_COLOURS[14];
    });
    art.alpha.assign(art.pixels.size(), 255);
    for (std::size_t i = 0; i < 320 * 50; ++i) art.alpha[i] = 0;
    write_file(dir / "clear.png", rgba_png(art));
    const run_result r = cgapcx(dir, {"make", "clear.png", "out.pcx"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    const pcx_picture p = read_back(dir / "out.pcx");
    ASSERT_EQ(p.error, "");
    // The points lie, in order, in the transparent rows, the square, the paper, the light red half
    // and the yellow half. The last two have the values 2 and 3 in both cases.
    const struct {
      int x, y, value;
    } pixels[] = {{10, 10, 0}, {30, 130, c.square_value}, {10, 150, c.paper_value},
                  {10, 180, 2}, {200, 180, 3}};
    for (const auto& at : pixels)
      EXPECT_EQ(p.indices[static_cast<std::size_t>(at.y * 320 + at.x)], at.value)
          << at.x << ", " << at.y;
  }
}

// A photo's transparent parts choose no background either: pale colours
// under a clear sky are shown on black.
TEST_F(make_tool_test, transparent_parts_of_a_photo_leave_the_background_black) {
  rgb_image photo = image_of(320, 200, [](int x, int y) {
    // Pale yellows and blues, which a light background would show best.
    const auto v = static_cast<std::uint8_t>(200 + x * 55 / 319);
    // Red and green rise together from 200 to 255 and blue stays between 150 and 209, so there are
    // far too many colours for flat art and the picture is treated as a photo.
    return y < 100 ? rgb{} : rgb{v, v, static_cast<std::uint8_t>(150 + (x + y) % 60)};
  });
  photo.alpha.assign(photo.pixels.size(), 255);
  for (std::size_t i = 0; i < 320 * 100; ++i) photo.alpha[i] = 0;
  write_file(dir / "clear.png", rgba_png(photo));
  for (const char* dither : {"none", "floyd-steinberg"}) {
    const run_result r = cgapcx(dir, {"make", "clear.png", "out.pcx", "--dither", dither});
    ASSERT_EQ(r.status, 0) << r.err;
    // The comma and the semicolon pin the whole number, so that only background 0 passes.
    EXPECT_NE(r.err.find(", background 0;"), std::string::npos) << dither << ": " << r.err;
    const pcx_picture p = read_back(dir / "out.pcx");
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.indices[50 * 320 + 10], 0) << dither;
  }
}

// A typing mistake names what was meant, and the help of the command it is
// in; an output that would land on a file of another kind is refused.
TEST_F(make_tool_test, typing_mistakes_name_what_was_meant_and_keep_the_files) {
  write_file(dir / "art.png", write_png(four_colour_art()));
  write_file(dir / "mine.png", write_png(flat(4, 4, GRASS)));
  // The name promises a PCX but the content is plain text, so a check of the name alone would let
  // make destroy it.
  write_file(dir / "notes.pcx", std::string("shopping list"));
  write_file(dir / "pic.pcx", cga_pcx(pattern_values(choice_of(4, 1, true, 0)),
                                      choice_of(4, 1, true, 0)));
  const auto before = entries();
  // Status 2 is for the command line and 1 for what is found on disk. mine.png lacks the .pcx
  // ending too, yet the expected message is about the PNG already there.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {{"mkae", "art.png", "out.pcx"}, 2,
       "cgapcx: unknown command mkae; did you mean make? (see cgapcx --help)\n"},
      {{"chek", "pic.pcx"}, 2,
       "cgapcx: unknown command chek; did you mean check? (see cgapcx --help)\n"},
      {{"convert", "pic.pcx"}, 2,
       "cgapcx: unknown command convert; the commands are check, make and show (see cgapcx "
       "--help)\n"},
      {{"--pallete", "art.png"}, 2,
       "cgapcx: unknown option --pallete before the command; the command comes first: check, "
       "make or show (see cgapcx --help)\n"},
      {{"make", "art.png", "out.pcx", "--pallete", "1"}, 2,
       "cgapcx: unknown option --pallete; did you mean --palette? (see cgapcx make --help)\n"},
      {{"make", "art.png", "out.pcx", "--dither=ordred"}, 2,
       "cgapcx: --dither: ordred not in {none,ordered,floyd-steinberg,atkinson,best} (see cgapcx make "
       "--help)\n"},
      {{"show", "pic.pcx", "out.png", "--scal", "2"}, 2,
       "cgapcx: unknown option --scal; did you mean --scale? (see cgapcx show --help)\n"},
      {{"make", "art.png"}, 2, "cgapcx: OUTPUT is required (see cgapcx make --help)\n"},
      {{"make", "art.png", "mine.png"}, 1,
       "cgapcx: mine.png is a PNG, not replaced: cgapcx make INPUT OUTPUT.PCX\n"},
      {{"make", "art.png", "notes.pcx"}, 1,
       "cgapcx: notes.pcx is not a PCX picture, not replaced: cgapcx make INPUT OUTPUT.PCX\n"},
      {{"make", "art.png", "out.txt"}, 2,
       "cgapcx: out.txt does not end in .pcx: cgapcx make INPUT OUTPUT.PCX (see cgapcx make "
       "--help)\n"},
      {{"show", "pic.pcx", "art.pcx"}, 2,
       "cgapcx: art.pcx does not end in .png: cgapcx show PICTURE OUTPUT.png (see cgapcx show "
       "--help)\n"},
      {{"show", "pic.pcx", "pic.PCX.png", "--mode", "640"}, 2,
       "cgapcx: unknown option --mode (see cgapcx show --help)\n"},
      {{"make", "art.png", "nowhere/out.pcx"}, 1,
       "cgapcx: nowhere/out.pcx: no directory nowhere to write into\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const run_result r = cgapcx(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
  // Compared before OLD.PCX is written below, since that adds a name to the listing.
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(read_file(dir / "notes.pcx"), "shopping list");
  // A PCX in a name of capitals is the kind make writes, and is replaced.
  write_file(dir / "OLD.PCX", read_file(dir / "pic.pcx"));
  EXPECT_EQ(cgapcx(dir, {"make", "art.png", "OLD.PCX"}).status, 0);
}

namespace {

// Makes a block of factor x factor pixels from one by integer division: with factor 2 the pixel at
// 5,3 is taken from 2,1. No new colour arises.
rgb_image scaled_up(const rgb_image& image, int factor) {
  return image_of(image.width * factor, image.height * factor, [&](int x, int y) {
    return image.pixels[static_cast<std::size_t>(y / factor * image.width + x / factor)];
  });
}

}  // namespace

TEST_F(make_tool_test, whole_number_exports_come_back_as_drawn_and_fitting_adds_no_colour) {
  const rgb_image art = four_colour_art();
  // Two colours in a pattern of cells 3 wide and 2 high, of which one in five along a row is
  // amber. Detail this fine would not survive a blend of neighbouring pixels.
  const rgb_image amber = image_of(640, 200, [](int x, int y) {
    return (x / 3 + y / 2) % 5 == 0 ? rgb{0xFF, 0xB0, 0x00} : rgb{0, 0, 0};
  });
  write_file(dir / "art.png", write_png(art));
  write_file(dir / "amber.png", write_png(amber));
  // The pictures made at the drawn size are the reference, so they must exist before the enlarged
  // exports are compared with them.
  ASSERT_EQ(cgapcx(dir, {"make", "art.png", "art.pcx"}).status, 0);
  ASSERT_EQ(cgapcx(dir, {"make", "amber.png", "amber.pcx"}).status, 0);
  // x2.png is 640 pixels wide but 400 high, so it has to come back as 320 x 200 and not be taken
  // for a 640 x 200 picture. Three of the four need no --fit.
  const struct {
    const char* from;
    rgb_image image;
    std::vector<std::string> options;
    const char* same_as;
  } cases[] = {
      {"x2.png", scaled_up(art, 2), {}, "art.pcx"},
      {"x3.png", scaled_up(art, 3), {"--fit"}, "art.pcx"},
      {"x4.png", scaled_up(art, 4), {}, "art.pcx"},
      {"wide2.png", scaled_up(amber, 2), {}, "amber.pcx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    write_file(dir / c.from, write_png(c.image));
    std::vector<std::string> args = {"make", c.from, "out.pcx"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const run_result r = cgapcx(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "out.pcx"), read_file(dir / c.same_as));
  }
  // 400 x 250 of white with a red block: scaled into the screen, its edges
  // get no pink, so only three values show (the margins are value 0).
  const rgb_image block = image_of(400, 250, [](int x, int y) {
    return x >= 100 && x < 301 && y >= 80 && y < 171 ? rgb{0xC0, 0x30, 0x30}
                                                     : rgb{0xF0, 0xF0, 0xF0};
  });
  write_file(dir / "block.png", write_png(block));
  const run_result r = cgapcx(dir, {"make", "block.png", "out.pcx", "--fit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("background 0;"), std::string::npos) << r.err;
  const pcx_picture p = read_back(dir / "out.pcx");
  ASSERT_EQ(p.error, "");
  std::map<int, int> counts;
  for (const std::uint8_t v : p.indices) ++counts[v];
  // Margin, paper and block give one value each. A pixel blended at the edge of the block could
  // take the fourth, and the count would be 4.
  EXPECT_EQ(counts.size(), 3u);
}

// Art drawn through a 6-bit DAC (levels 00, 54, A8, FC) or rounded a little
// either way is taken in the RGBI colours, for matching and for --exact.
TEST_F(make_tool_test, colours_near_the_rgbi_ones_count_as_them) {
  const cga_choice c = choice_of(4, 0, true, 1);
  const rgb_image exact = pattern_art(c);
  // The second set strays further than the first: F8 is 7 below FF and must still be taken as FF.
  const struct {
    const char* name;
    std::uint8_t levels[4];  // what 00, 55, AA and FF became
  } cases[] = {{"dac.png", {0x00, 0x54, 0xA8, 0xFC}}, {"rounded.png", {0x03, 0x58, 0xAD, 0xF8}}};
  write_file(dir / "exact.png", write_png(exact));
  ASSERT_EQ(cgapcx(dir, {"make", "exact.png", "exact.pcx", "--exact"}).status, 0);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    rgb_image near = exact;
    // Dividing by 0x55 turns the levels 00, 55, AA and FF into the indices 0 to 3; AA is 170, and
    // 170 / 85 = 2.
    const auto level = [&k](std::uint8_t v) { return k.levels[v / 0x55]; };
    for (rgb& p : near.pixels) p = {level(p.r), level(p.g), level(p.b)};
    write_file(dir / k.name, write_png(near));
    const run_result r = cgapcx(dir, {"make", k.name, "out.pcx", "--exact"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "cgapcx: out.pcx: mode 4, palette 0 high, background 1; 4 input colours; mean "
              "error 0.0000 (Oklab)\n");
    // The file must match the one from the exact colours byte for byte, so the colour map has to
    // hold the RGBI colours and not the slightly different input.
    EXPECT_EQ(read_file(dir / "out.pcx"), read_file(dir / "exact.pcx"));
  }
  // Ten away is another colour: --exact names it.
  rgb_image off = exact;
  // Blue with red and green raised from 0 to 10, just beyond the 7 accepted above. The run fixes
  // palette and background, so that the one changed pixel cannot sway the choice named in the
  // message.
  off.pixels[0] = {0x0A, 0x0A, 0xAA};
  write_file(dir / "off.png", write_png(off));
  const run_result r = cgapcx(dir, {"make", "off.png", "out.pcx", "--exact", "--palette",
                                    "0-high", "--background", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "cgapcx: off.png: colour #0A0AAA at 0,0 is not in palette 0 high, background 1 "
            "(--exact)\n");
}

TEST_F(make_tool_test, makes_from_bmp_and_jpeg_and_check_names_what_another_file_is) {
  const cga_choice c = choice_of(4, 1, true, 0);
  const rgb_image art = pattern_art(c);
  std::vector<std::uint8_t> raw;
  // Three bytes a pixel with no padding, the layout that both writers below take.
  for (const rgb& p : art.pixels) raw.insert(raw.end(), {p.r, p.g, p.b});
  std::vector<std::uint8_t> bmp, jpeg;
  const auto append = [](void* context, void* data, int size) {
    auto* o = static_cast<std::vector<std::uint8_t>*>(context);
    o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  ASSERT_NE(stbi_write_bmp_to_func(append, &bmp, 320, 200, 3, raw.data()), 0);
  ASSERT_NE(stbi_write_jpg_to_func(append, &jpeg, 320, 200, 3, raw.data(), 90), 0);
  write_file(dir / "art.bmp", bmp);
  write_file(dir / "art.jpg", jpeg);
  write_file(dir / "art.png", write_png(art));
  const run_result from_bmp = cgapcx(dir, {"make", "art.bmp", "bmp.pcx"});
  ASSERT_EQ(from_bmp.status, 0) << from_bmp.err;
  // BMP keeps the pixels unchanged, so the result must be exactly the picture that the PNG of this
  // art gives.
  EXPECT_EQ(as_bytes(read_file(dir / "bmp.pcx")), cga_pcx(pattern_values(c), c));
  // A JPEG of the art is a photo of it: any picture, but a picture.
  const run_result from_jpeg = cgapcx(dir, {"make", "art.jpg", "jpeg.pcx", "--dither", "none"});
  // JPEG alters the colours, so neither the palette nor the pixels can be foretold and only
  // success is asked for.
  EXPECT_EQ(from_jpeg.status, 0) << from_jpeg.err;

  const struct {
    const char* name;
    const char* out;
  } cases[] = {
      {"art.png", "art.png: not a PCX picture but a PNG; make one with: cgapcx make art.png "
                  "OUTPUT.PCX\n"},
      {"art.bmp", "art.bmp: not a PCX picture but a BMP; make one with: cgapcx make art.bmp "
                  "OUTPUT.PCX\n"},
      {"art.jpg", "art.jpg: not a PCX picture but a JPEG; make one with: cgapcx make art.jpg "
                  "OUTPUT.PCX\n"},
  };
  for (const auto& k : cases) {
    const run_result r = cgapcx(dir, {"check", k.name});
    EXPECT_EQ(r.status, 1);
    // For check this is a verdict and not an error of the tool, so the line goes to standard
    // output and standard error stays empty, although the status is 1.
    EXPECT_EQ(r.out, k.out);
    EXPECT_EQ(r.err, "");
  }
}
