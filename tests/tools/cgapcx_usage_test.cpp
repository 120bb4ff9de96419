// The real cgapcx's command line: each usage error it tells from the
// arguments alone, exit status 2 and one line, before any file is read or
// written; and the forms it takes.
#include "images.h"
#include "png.h"
#include "run_tool.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

class usage_tool_test : public temp_dir_test {};

// None of the files the rows name is created, not even the inputs. A row passes only if the
// arguments are judged first; a complaint about a missing s.png would be the wrong text.
TEST_F(usage_tool_test, each_usage_error_is_one_line_and_touches_no_file) {
  const struct {
    // One element for each argument after the program's name, so a value can hold what a shell
    // would split or drop: "8x8 " ends in a space, and one --scale row passes an empty string.
    std::vector<std::string> args;
    // The whole of standard error, newline included. The rejected value is repeated as given, so
    // the empty --scale leaves two spaces after its colon. The closing hint counts too: make, show
    // and check rows point to that command's own help, sprites, tiles and header rows to the
    // general one.
    const char* err;
  } cases[] = {
      // Sizes: two whole numbers of 1 to 65535 around an x, nothing else.
      {{"sprites", "s.png", "s.c", "--cell", "65536x1"},
       "cgapcx: --cell 65536x1 is not WxH in pixels, such as 16x16 (see cgapcx --help)\n"},
      {{"sprites", "s.png", "s.c", "--cell", "8x0"},
       "cgapcx: --cell 8x0 is not WxH in pixels, such as 16x16 (see cgapcx --help)\n"},
      {{"sprites", "s.png", "s.c", "--cell", "8X8"},
       "cgapcx: --cell 8X8 is not WxH in pixels, such as 16x16 (see cgapcx --help)\n"},
      {{"sprites", "s.png", "s.c", "--cell", "8x8x"},
       "cgapcx: --cell 8x8x is not WxH in pixels, such as 16x16 (see cgapcx --help)\n"},
      {{"tiles", "s.png", "s.c", "--tile", "8x8 "},
       "cgapcx: --tile 8x8  is not WxH in pixels, such as 16x16 (see cgapcx --help)\n"},
      {{"tiles", "s.png", "s.c", "--tile", "+8x8"},
       "cgapcx: --tile +8x8 is not WxH in pixels, such as 16x16 (see cgapcx --help)\n"},
      // The output and its name.
      {{"sprites", "s.png", ".c", "--cell", "8x8"},
       "cgapcx: the output .c must end in .c (see cgapcx --help)\n"},
      {{"sprites", "s.png", "s.cc", "--cell", "8x8"},
       "cgapcx: the output s.cc must end in .c (see cgapcx --help)\n"},
      {{"sprites", "s.png", "s.c", "--cell", "8x8", "--name", "a-b"},
       "cgapcx: --name a-b is not a C identifier (see cgapcx --help)\n"},
      {{"tiles", "s.png", "s.c", "--tile", "8x8", "--preview", "s.c"},
       "cgapcx: --preview s.c would overwrite the C output (see cgapcx --help)\n"},
      // Key colours: # and six hexadecimal digits.
      {{"sprites", "s.png", "s.c", "--cell", "8x8", "--key", "#12345G"},
       "cgapcx: --key #12345G is not a colour #RRGGBB (see cgapcx --help)\n"},
      {{"sprites", "s.png", "s.c", "--cell", "8x8", "--key", "0123456"},
       "cgapcx: --key 0123456 is not a colour #RRGGBB (see cgapcx --help)\n"},
      {{"sprites", "s.png", "s.c", "--cell", "8x8", "--key", "#1234567"},
       "cgapcx: --key #1234567 is not a colour #RRGGBB (see cgapcx --help)\n"},
      {{"sprites", "s.png", "s.c", "--cell", "8x8", "--mode", "640", "--palette", "1"},
       "cgapcx: --palette and --background are for 320 x 200; 640 x 200 takes --foreground "
       "(see cgapcx --help)\n"},
      {{"sprites", "s.png", "s.c", "--cell", "8x8", "--mode", "640", "--background", "1"},
       "cgapcx: --palette and --background are for 320 x 200; 640 x 200 takes --foreground "
       "(see cgapcx --help)\n"},
      // --map: #RRGGBB=V, V a pixel value of the screen, each colour once.
      {{"make", "a.png", "a.pcx", "--map", "#FF0000=4"},
       "cgapcx: --map: #FF0000=4 is not COLOUR=VALUE (#RRGGBB=0..3) (see cgapcx make --help)\n"},
      {{"make", "a.png", "a.pcx", "--map", "#FF00G0=1"},
       "cgapcx: --map: #FF00G0=1 is not COLOUR=VALUE (#RRGGBB=0..3) (see cgapcx make --help)\n"},
      {{"make", "a.png", "a.pcx", "--map", "FF0000=1"},
       "cgapcx: --map: FF0000=1 is not COLOUR=VALUE (#RRGGBB=0..3) (see cgapcx make --help)\n"},
      {{"make", "a.png", "a.pcx", "--map", "#FF0000:1"},
       "cgapcx: --map: #FF0000:1 is not COLOUR=VALUE (#RRGGBB=0..3) (see cgapcx make --help)\n"},
      {{"make", "a.png", "a.pcx", "--mode", "640", "--map", "#FF0000=2"},
       "cgapcx: --map #FF0000=2: 640 x 200 has pixel values 0 and 1 (see cgapcx make --help)\n"},
      {{"make", "a.png", "a.pcx", "--map", "#FF0000=1", "--map", "#ff0000=2"},
       "cgapcx: --map #ff0000=2: that colour is mapped twice (see cgapcx make --help)\n"},
      // Whole numbers, said so.
      {{"show", "p.pcx", "p.png", "--scale", "0"},
       "cgapcx: --scale: 0 is not in range 1 to 16 (see cgapcx show --help)\n"},
      // Nine digits are a number, out of range; ten are more than is read.
      {{"show", "p.pcx", "p.png", "--scale", "123456789"},
       "cgapcx: --scale: 123456789 is not in range 1 to 16 (see cgapcx show --help)\n"},
      {{"show", "p.pcx", "p.png", "--scale", "1234567890"},
       "cgapcx: --scale: 1234567890 is not a whole number; it must be one from 1 to 16 (see "
       "cgapcx show --help)\n"},
      {{"show", "p.pcx", "p.png", "--scale", ""},
       "cgapcx: --scale:  is not a whole number; it must be one from 1 to 16 (see cgapcx show "
       "--help)\n"},
      {{"header", "--list", "l", "a.h", "b.h"},
       "cgapcx: with --list, header takes only the header to write (see cgapcx --help)\n"},
      {{"check", "--format", "json", "p.pcx"},
       "cgapcx: --format: json not in {text,cmake} (see cgapcx check --help)\n"},
      {{"chekc", "p.pcx"},
       "cgapcx: unknown command chekc; did you mean check? (see cgapcx --help)\n"},
      // Two letters changed of four is as far as a guess goes.
      {{"mkea", "a.png", "a.pcx"},
       "cgapcx: unknown command mkea; did you mean make? (see cgapcx --help)\n"},
      {{"mkeaa", "a.png", "a.pcx"},
       "cgapcx: unknown command mkeaa; the commands are check, make and show (see cgapcx "
       "--help)\n"},
      {{"show", "p.pcx", "p.png", "--versoin"},
       "cgapcx: unknown option --versoin; did you mean --version? (see cgapcx show --help)\n"},
      {{"ab", "p.pcx"},
       "cgapcx: unknown command ab; the commands are check, make and show (see cgapcx --help)\n"},
      {{"show", "p.pcx", "p.png", "--scale=2", "--aspekt"},
       "cgapcx: unknown option --aspekt; did you mean --aspect? (see cgapcx show --help)\n"},
      {{"show", "p.pcx", "p.png", "--zoom=2"},
       "cgapcx: unknown option --zoom (see cgapcx show --help)\n"},
  };
  // The rows share one directory that is not cleared between them, so a file left by one row fails
  // the later rows as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const run_result r = run(CGAPCX_BINARY, dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // An exact match also proves the single line: usage text or a second message after it would
    // fail the row.
    EXPECT_EQ(r.err, c.err);
    // Shows what is there after the run. A file made and removed again while the tool ran would
    // not be noticed here.
    EXPECT_TRUE(entries().empty());
  }
}

// What the usage errors leave through: the forms each option also takes.
TEST_F(usage_tool_test, the_forms_each_option_takes) {
  // Sixteen pixels in one row: x 0 to 7 white, 8 to 15 black. At a cell of 8 x 1 that gives the
  // two frames the sprites row expects, and the two colours are just those the make row maps.
  write_file(dir / "s.png", write_png(image_of(16, 1, [](int x, int) {
                                        return x < 8 ? rgb{0xFF, 0xFF, 0xFF} : rgb{0, 0, 0};
                                      })));
  // The order matters: make writes the a.pcx that show then reads. In the sprites row 08 is taken
  // as 8, and 2 frames of 24 bytes give the 48. Make accepts white mapped twice because the value
  // is 2 both times; the usage test has 1 and then 2 refused. Show's size is 320 x 200 times 8, so
  // 2560 x 1600.
  const struct {
    std::vector<std::string> args;
    // Null where only the exit status is checked; the text of a successful make is left open.
    const char* err;
  } cases[] = {
      {{"sprites", "s.png", "my-ship.c", "--cell", "08x1", "--key", "#aBcDeF", "--palette",
        "1-high", "--background", "0"},
       "cgapcx: my-ship.c: 2 frames of 8 x 1, mode 4, palette 1 high, background 0; 48 bytes, "
       "24 a frame in 4 shifts (4 unshifted)\n"},
      {{"make", "s.png", "a.pcx", "--fit", "--map", "#FFFFFF=2", "--map", "#ffffff=2",
        "--map", "#000000=0"},
       nullptr},
      {{"show", "a.pcx", "a.png", "--scale", "8"},
       "cgapcx: a.png: 2560 x 1600, mode 4, palette 1 high, background 0\n"},
  };
  for (const auto& c : cases) {
    const run_result r = run(CGAPCX_BINARY, dir, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    // Comparing a std::string with a null pointer is undefined, so the row without a text must
    // skip this.
    if (c.err) {
      EXPECT_EQ(r.err, c.err);
    }
  }
  // With no --name the C name comes from the output's file name, the hyphen turned into an
  // underscore: my-ship.c declares my_ship.
  EXPECT_NE(read_file(dir / "my-ship.c").find("const cga_sprite my_ship = {"), std::string::npos);
  const run_result version = run(CGAPCX_BINARY, dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind from position 0 can match only at the very start, so this is a prefix test; the number
  // after the name may change without breaking it.
  EXPECT_EQ(version.out.rfind("cgapcx ", 0), 0u) << version.out;
}

}  // namespace
