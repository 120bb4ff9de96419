// The real cgapcx show, run in a temporary directory: the colours it takes
// from the colour map and from its options, and the pictures and outputs it
// refuses.
#include <algorithm>

#include "images.h"
#include "png.h"
#include "run_tool.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

run_result show(const fs::path& cwd, std::vector<std::string> args) {
  args.insert(args.begin(), "show");
  return run(CGAPCX_BINARY, cwd, args);
}

rgb_image read_png_file(const fs::path& path) {
  const std::string png = read_file(path);
  return read_png(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()).image;
}

// The pattern picture of a choice, its colour map as the choice writes it,
// cleared (an empty map) or with entries of no CGA colour from `from` on.
enum class map_kind { choice, empty, foreign };

bytes pattern_pcx(const cga_choice& c, map_kind kind, std::size_t from = 0) {
  bytes pcx = cga_pcx(pattern_values(c), c);
  for (std::size_t i = 16 + 3 * from; i < 64 && kind != map_kind::choice; ++i)
    pcx[i] = kind == map_kind::empty ? 0 : 0x33;
  return pcx;
}

class show_tool_test : public temp_dir_test {};

// Each colour the options give replaces the colour map's, and the rest stay
// as the map (or, where it is empty, the BIOS) has them.
TEST_F(show_tool_test, takes_each_colour_given_and_keeps_the_rest_from_the_colour_map) {
  const cga_choice map = choice_of(4, 0, true, 9), wide = choice_of(6, 0, false, 0, 12);
  const struct {
    cga_choice picture;
    map_kind kind;
    std::vector<std::string> options;
    cga_choice shown;
    const char* summary;
  } cases[] = {
      {map, map_kind::choice, {}, map, "320 x 200, mode 4, palette 0 high, background 9"},
      {map, map_kind::choice, {"--palette", "1"}, choice_of(4, 1, false, 9),
       "320 x 200, mode 4, palette 1, background 9"},
      {map, map_kind::choice, {"--background", "3"}, choice_of(4, 0, true, 3),
       "320 x 200, mode 4, palette 0 high, background 3"},
      {map, map_kind::choice, {"--palette", "2-high", "--background", "0"},
       choice_of(5, 2, true, 0), "320 x 200, mode 5, palette 2 high, background 0"},
      {map, map_kind::choice, {"--palette", "2"}, choice_of(5, 2, false, 9),
       "320 x 200, mode 5, palette 2, background 9"},
      {map, map_kind::empty, {}, choice_of(4, 1, true, 0),
       "320 x 200, mode 4, palette 1 high, background 0"},
      {map, map_kind::empty, {"--background", "4"}, choice_of(4, 1, true, 4),
       "320 x 200, mode 4, palette 1 high, background 4"},
      // A map of no CGA palette has no background to keep either.
      {map, map_kind::foreign, {"--palette", "0-high"}, choice_of(4, 0, true, 0),
       "320 x 200, mode 4, palette 0 high, background 0"},
      {wide, map_kind::choice, {}, wide, "640 x 200, mode 6, foreground 12"},
      {wide, map_kind::choice, {"--foreground", "3"}, choice_of(6, 0, false, 0, 3),
       "640 x 200, mode 6, foreground 3"},
      {wide, map_kind::empty, {}, choice_of(6, 0, false, 0, 15),
       "640 x 200, mode 6, foreground 15"},
      {wide, map_kind::foreign, {"--foreground", "5"}, choice_of(6, 0, false, 0, 5),
       "640 x 200, mode 6, foreground 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    write_file(dir / "pic.pcx", pattern_pcx(c.picture, c.kind));
    std::vector<std::string> args{"pic.pcx", "pic.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const run_result r = show(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("cgapcx: pic.png: ") + c.summary + "\n");
    EXPECT_TRUE(read_png_file(dir / "pic.png").pixels == pattern_art(c.shown).pixels);
    fs::remove(dir / "pic.png");
  }
}

// Options of the other width's colours are usage errors, told once the
// picture's header says which it is, and nothing is written.
TEST_F(show_tool_test, colours_of_the_other_width_are_usage_errors) {
  write_file(dir / "narrow.pcx", pattern_pcx(choice_of(4, 1, false, 0), map_kind::choice));
  write_file(dir / "wide.pcx", pattern_pcx(choice_of(6, 0, false, 0, 7), map_kind::choice));
  const std::string two_bit_only =
      "cgapcx: --palette and --background are for 2 bits per pixel; a 1-bit picture takes "
      "--foreground (see cgapcx show --help)\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"wide.pcx", "out.png", "--palette", "1"}, two_bit_only},
      {{"wide.pcx", "out.png", "--background", "1"}, two_bit_only},
      {{"narrow.pcx", "out.png", "--foreground", "1"},
       "cgapcx: --foreground is for 1 bit per pixel; a 2-bit picture takes --palette and "
       "--background (see cgapcx show --help)\n"},
  };
  for (const auto& c : cases) {
    const run_result r = show(dir, c.args);
    EXPECT_EQ(r.status, 2) << c.args[2];
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(dir / "out.png"));
  }
}

// A picture that cannot be shown, or an output that must not be replaced,
// gets one line and leaves every file as it was.
TEST_F(show_tool_test, refuses_what_it_cannot_show_or_must_not_replace) {
  const auto layout = [](unsigned bits, unsigned planes) {
    bytes h = valid_header();
    h[3] = static_cast<std::uint8_t>(bits);
    h[65] = static_cast<std::uint8_t>(planes);
    put_word(h, 66, 320 * bits / 8);
    return h;
  };
  write_file(dir / "four_bits.pcx", layout(4, 1));
  write_file(dir / "two_planes.pcx", layout(2, 2));
  write_file(dir / "ega.pcx", layout(1, 4));
  bytes cut = pattern_pcx(choice_of(4, 1, false, 0), map_kind::choice);
  cut.resize(PCX_HEADER_SIZE + 100);
  write_file(dir / "cut.pcx", cut);
  write_file(dir / "wide.pcx", pattern_pcx(choice_of(6, 0, false, 0, 7), map_kind::foreign, 1));
  write_file(dir / "narrow.pcx", pattern_pcx(choice_of(4, 1, false, 0), map_kind::foreign, 2));
  // A PCX picture named as a PNG, and an older PNG, which alone may be
  // replaced.
  write_file(dir / "pcx.png", pattern_pcx(choice_of(4, 1, false, 0), map_kind::choice));
  write_file(dir / "old.png", std::string("\x89PNG\r\n\x1A\n an older rendering"));
  write_file(dir / "empty.png", std::string());
  write_file(dir / "text.png", std::string("some words"));
  write_file(dir / "byte.png", std::string("x"));
  fs::create_directory(dir / "sub.png");
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"four_bits.pcx", "old.png"},
       "cgapcx: four_bits.pcx: not a CGA picture (4 bits per pixel in 1 plane); cgapcx make "
       "converts it\n"},
      {{"two_planes.pcx", "old.png"},
       "cgapcx: two_planes.pcx: not a CGA picture (2 bits per pixel in 2 planes); cgapcx make "
       "converts it\n"},
      {{"ega.pcx", "old.png"},
       "cgapcx: ega.pcx: not a CGA picture (1 bits per pixel in 4 planes); cgapcx make "
       "converts it\n"},
      {{"cut.pcx", "old.png"},
       "cgapcx: cut.pcx: truncated: 100 bytes of data cannot hold 320 x 200 pixels\n"},
      {{"wide.pcx", "old.png"},
       "cgapcx: wide.pcx: the colour map names no CGA foreground; give --foreground\n"},
      {{"narrow.pcx", "old.png"},
       "cgapcx: narrow.pcx: the colour map names no CGA palette; give --palette and "
       "--background\n"},
      {{"pcx.png", "pcx.png"}, "cgapcx: pcx.png: output would overwrite the picture\n"},
      {{"pcx.png", "./pcx.png"}, "cgapcx: ./pcx.png: output would overwrite the picture\n"},
      {{"old.png", "pcx.png"},
       "cgapcx: pcx.png is a PCX, not replaced: cgapcx show PICTURE OUTPUT.png\n"},
      {{"old.png", "empty.png"},
       "cgapcx: empty.png is an empty file, not replaced: cgapcx show PICTURE OUTPUT.png\n"},
      {{"old.png", "text.png"},
       "cgapcx: text.png is not a PNG picture, not replaced: cgapcx show PICTURE OUTPUT.png\n"},
      {{"old.png", "byte.png"},
       "cgapcx: byte.png is not a PNG picture, not replaced: cgapcx show PICTURE OUTPUT.png\n"},
      {{"old.png", "sub.png"}, "cgapcx: sub.png: Is a directory\n"},
      {{"old.png", "none/out.png"}, "cgapcx: none/out.png: no directory none to write into\n"},
      {{"old.png", "n/out.png"}, "cgapcx: n/out.png: no directory n to write into\n"},
  };
  const auto before = entries();
  for (const auto& c : cases) {
    const run_result r = show(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(entries(), before) << c.args[0];
    EXPECT_EQ(read_file(dir / "old.png"), "\x89PNG\r\n\x1A\n an older rendering");
  }
}

// The output's name must end in .png, in either case; an older PNG is
// replaced.
TEST_F(show_tool_test, writes_only_to_a_name_ending_in_png) {
  write_file(dir / "pic.pcx", pattern_pcx(choice_of(4, 1, false, 0), map_kind::choice));
  write_file(dir / "old.png", std::string("\x89PNG\r\n\x1A\n an older rendering"));
  const struct {
    const char* output;
    int status;
    const char* err;
  } cases[] = {
      {"OUT.PNG", 0, "cgapcx: OUT.PNG: 320 x 200, mode 4, palette 1, background 0\n"},
      {"old.png", 0, "cgapcx: old.png: 320 x 200, mode 4, palette 1, background 0\n"},
      {"out.pn", 2,
       "cgapcx: out.pn does not end in .png: cgapcx show PICTURE OUTPUT.png (see cgapcx show "
       "--help)\n"},
      {"out.pnh", 2,
       "cgapcx: out.pnh does not end in .png: cgapcx show PICTURE OUTPUT.png (see cgapcx show "
       "--help)\n"},
      {".png", 2,
       "cgapcx: .png does not end in .png: cgapcx show PICTURE OUTPUT.png (see cgapcx show "
       "--help)\n"},
  };
  for (const auto& c : cases) {
    const run_result r = show(dir, {"pic.pcx", c.output});
    EXPECT_EQ(r.status, c.status) << c.output;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(fs::exists(dir / c.output), c.status == 0) << c.output;
    if (c.status == 0) {
      EXPECT_EQ(read_png_file(dir / c.output).width, 320) << c.output;
    }
  }
}


// A picture is read only as far as its header says it can reach: a byte
// more is refused, before it is decoded; an empty file or one shorter than
// a header is no picture.
TEST_F(show_tool_test, reads_a_picture_as_far_as_its_header_says_it_can_reach) {
  // The header, every byte of data a run of its own, a palette and 4096
  // bytes of slack: 128 + 32000 + 769 + 4096.
  constexpr std::size_t MOST = 36993;
  bytes most = pattern_pcx(choice_of(4, 1, false, 0), map_kind::choice);
  most.resize(MOST, 0);
  bytes over = most;
  over.push_back(0);
  write_file(dir / "most.pcx", most);
  write_file(dir / "over.pcx", over);
  write_file(dir / "empty.pcx", std::string());
  bytes short_header = valid_header();
  short_header.resize(100);
  write_file(dir / "short.pcx", short_header);
  const struct {
    const char* picture;
    int status;
    const char* err;
  } cases[] = {
      {"most.pcx", 0, "cgapcx: out.png: 320 x 200, mode 4, palette 1, background 0\n"},
      {"over.pcx", 1,
       "cgapcx: over.pcx: the file holds more than the 36993 bytes that a 320 x 200 PCX "
       "picture can\n"},
      {"empty.pcx", 1, "cgapcx: empty.pcx: empty file\n"},
      {"short.pcx", 1,
       "cgapcx: short.pcx: too short for a PCX picture (100 bytes, the header alone is 128)\n"},
  };
  for (const auto& c : cases) {
    const run_result r = show(dir, {c.picture, "out.png"});
    EXPECT_EQ(r.status, c.status) << c.picture;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(fs::exists(dir / "out.png"), c.status == 0) << c.picture;
    fs::remove(dir / "out.png");
  }
}

}  // namespace
