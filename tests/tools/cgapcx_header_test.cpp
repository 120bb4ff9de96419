// The real cgapcx header and cgapcx unpack, run in a temporary directory:
// where the header goes and what it declares, the list form the CMake
// function uses, the 16000 bytes unpack writes, and failures that leave an
// older output whole.
#include <sys/stat.h>

#include "cga/picture_check_cases.h"
#include "images.h"
#include "run_tool.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture and runs SetUp before each test, so both pictures are written
// afresh whatever an earlier test did with them.
class header_tool_test : public temp_dir_test {
 protected:
  void SetUp() override {
    // dir belongs to the base fixture, so its SetUp has to run before anything is created under
    // dir.
    temp_dir_test::SetUp();
    // The directory's name holds a dot, so a name cut at the first dot of my.art/TITLE.PCX would
    // be "my"; only the last path component without its extension gives TITLE.
    fs::create_directory(dir / "my.art");
    // Palette 1 high on black, as cgapcx make writes it.
    write_file(dir / "my.art" / "TITLE.PCX",
               cga_pcx(std::vector<std::uint8_t>(320 * 200, 1), choice_of(4, 1, true, 0)));
    // The colour map of this picture names no CGA palette, so a header for plain.pcx gets a note
    // where one for TITLE.PCX gets its two defines.
    write_file(dir / "plain.pcx", picture(sound_data()));
  }
};

TEST_F(header_tool_test, writes_beside_the_picture_named_from_its_base_name) {
  // With no output argument the header goes into the picture's own directory, not the working
  // directory, and .h takes the place of .PCX.
  const run_result r = run(CGAPCX_BINARY, dir, {"header", "my.art/TITLE.PCX"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string text = read_file(dir / "my.art" / "TITLE.h");
  // The parts are looked for separately, so the text between them is free to change. The colour
  // select value follows the CGA register: 0x20 for palette 1, 0x10 for high intensity and 0 for
  // the background make 0x30.
  for (const char* part :
       {"/* TITLE.h: the pictures that pcxarray converts", "#ifndef PCXARRAY_TITLE_H\n",
        "\n/* my.art/TITLE.PCX */\nextern int TITLE_SIZE;\n"
        "extern unsigned char PCXARRAY_FAR TITLE[];\n/* palette 1 high, background 0 */\n"
        "#define TITLE_CGA_MODE 4\n#define TITLE_CGA_COLOUR_SELECT 0x30\n\n#endif\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST_F(header_tool_test, a_list_makes_one_header_with_the_labels_given) {
  // A line is a label, a tab and a picture. The label goes only into the comment, while the C
  // names come from the picture: art/title.png labels the declarations of TITLE.
  write_file(dir / "list", std::string("art/title.png\tmy.art/TITLE.PCX\nLOGO\tplain.pcx\n"));
  const run_result r = run(CGAPCX_BINARY, dir,
                           {"header", "--list", "list", "--name", "art/pictures.h", "out.h"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = read_file(dir / "out.h");
  for (const char* part :
       {"/* art/pictures.h: ", "#define PCXARRAY_ART_PICTURES_H\n",
        "/* art/title.png */\nextern int TITLE_SIZE;\n",
        "/* LOGO */\nextern int plain_SIZE;\nextern unsigned char PCXARRAY_FAR plain[];\n"
        "/* No plain_CGA_MODE or plain_CGA_COLOUR_SELECT:\n   cgapcx check finds no CGA mode "
        "and palette in its colour map (cgapcx make gives a picture one). */\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

// Each failure says why on one line, exits 1 and leaves the older header.
TEST_F(header_tool_test, a_failure_leaves_the_older_header_whole) {
  // A PCX header is 128 bytes long and starts with 0x0A; these are 128 zeros, so the length is
  // right and the first byte is not.
  write_file(dir / "refused.pcx", bytes(128, 0));
  // The labels differ but both lines give the C name plain, which one header cannot declare twice.
  write_file(dir / "twice", std::string("a\tplain.pcx\nb\tplain.pcx\n"));
  write_file(dir / "notab", std::string("plain.pcx\n"));
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"header", "refused.pcx", "old.h"},
       "cgapcx: refused.pcx: refused by pcxarray (cgapcx check says why)\n"},
      {{"header", "missing.pcx", "old.h"}, "cgapcx: missing.pcx: No such file or directory\n"},
      {{"header", "--list", "twice", "old.h"}, "cgapcx: plain.pcx: declares plain as plain.pcx does\n"},
      {{"header", "--list", "notab", "old.h"},
       "cgapcx: notab: line 1 has no tab between a label and a picture\n"},
      {{"header", "plain.pcx", "plain.pcx"}, "cgapcx: plain.pcx: output would overwrite the picture\n"},
  };
  for (const auto& c : cases) {
    write_file(dir / "old.h", std::string("older"));
    const run_result r = run(CGAPCX_BINARY, dir, c.args);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(read_file(dir / "old.h"), "older");
    // The last case names plain.pcx as its output, so old.h cannot show whether that run did
    // damage. The size of the picture is compared for it.
    EXPECT_EQ(picture(sound_data()).size(), fs::file_size(dir / "plain.pcx"));
  }
  // Status 2 marks a wrong command line, as against 1 for a file that fails: three names are too
  // many, and --list leaves room for the output alone.
  EXPECT_EQ(run(CGAPCX_BINARY, dir, {"header", "a.pcx", "b.h", "c"}).status, 2);
  EXPECT_EQ(run(CGAPCX_BINARY, dir, {"header", "--list", "twice", "a.pcx", "b.h"}).status, 2);
}

TEST_F(header_tool_test, unpack_writes_the_lines_one_after_another) {
  const run_result r = run(CGAPCX_BINARY, dir, {"unpack", "plain.pcx", "PLAIN.BIN"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string raw = read_file(dir / "PLAIN.BIN");
  // The size is asserted first, because substr throws when its start lies beyond the end. 200
  // lines of 80 bytes make 16000.
  ASSERT_EQ(raw.size(), 16000u);
  // Line y: 63 bytes of y, then 17 of 0x55 (sound_data's runs).
  for (std::size_t y = 0; y < 200; ++y)
    ASSERT_EQ(raw.substr(y * 80, 80), std::string(63, static_cast<char>(y)) + std::string(17, 'U'))
        << y;
}

TEST_F(header_tool_test, unpack_refuses_what_is_not_200_whole_lines) {
  const bytes data = sound_data();
  // A run of two bytes gives at most 63, so 40 bytes of data decode to no more than 20 x 63 = 1260
  // bytes, far from the 16000 needed.
  write_file(dir / "cut.pcx", picture(bytes(data.begin(), data.begin() + 40)));
  bytes longer = picture(data);
  // One byte after the last line is enough for a refusal, even though all 200 lines before it are
  // whole.
  longer.push_back(0);
  write_file(dir / "long.pcx", longer);
  write_file(dir / "refused.pcx", bytes(128, 0));
  // A null err marks the case in which the picture is also the output; the loop picks both the
  // output name and the expected message by it.
  const struct {
    const char* picture;
    const char* err;
  } cases[] = {
      {"cut.pcx", "cgapcx: cut.pcx: not exactly 200 lines of data (cgapcx check says why)\n"},
      {"long.pcx", "cgapcx: long.pcx: not exactly 200 lines of data (cgapcx check says why)\n"},
      {"refused.pcx", "cgapcx: refused.pcx: refused by pcxarray (cgapcx check says why)\n"},
      {"plain.pcx", nullptr},  // onto itself
  };
  for (const auto& c : cases) {
    write_file(dir / "OLD.BIN", std::string("older"));
    const std::string out = c.err ? "OLD.BIN" : "plain.pcx";
    const run_result r = run(CGAPCX_BINARY, dir, {"unpack", c.picture, out});
    EXPECT_EQ(r.status, 1) << c.picture;
    EXPECT_EQ(r.err, c.err ? c.err : "cgapcx: plain.pcx: output would overwrite the picture\n");
    EXPECT_EQ(read_file(dir / "OLD.BIN"), "older");
  }
  EXPECT_EQ(read_file(dir / "plain.pcx").size(), picture(sound_data()).size());
}


// A picture that cannot be read, or an output that cannot be written, gets
// one line and leaves no output.
TEST_F(header_tool_test, unpack_says_why_a_file_cannot_be_read_or_written) {
  // The same directory serves as input and as output. The two messages differ in their capital:
  // "Is a directory" is the system's own error text.
  fs::create_directory(dir / "sub");
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"unpack", "missing.pcx", "OUT.BIN"}, "cgapcx: missing.pcx: No such file or directory\n"},
      {{"unpack", "sub", "OUT.BIN"}, "cgapcx: sub: is a directory\n"},
      {{"unpack", "plain.pcx", "none/OUT.BIN"},
       "cgapcx: none/OUT.BIN: no directory none to write into\n"},
      {{"unpack", "plain.pcx", "sub"}, "cgapcx: sub: Is a directory\n"},
  };
  for (const auto& c : cases) {
    const run_result r = run(CGAPCX_BINARY, dir, c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(dir / "OUT.BIN"));
  }
}


// A list's lines are read one by one, empty ones skipped, and a list that
// names nothing, or far more than any list would, is refused.
TEST_F(header_tool_test, a_list_is_read_line_by_line) {
  // Covers an empty first line, an empty line between entries, and a last line that ends without a
  // newline.
  write_file(dir / "gaps", std::string("\nA\tplain.pcx\n\nB\tmy.art/TITLE.PCX"));
  // The first line is well formed, so the message has to count lines and say 2.
  write_file(dir / "second", std::string("A\tplain.pcx\nplain.pcx\n"));
  write_file(dir / "blank", std::string("\n\n"));
  // One byte over 1 MiB, where the next list is exactly 1 MiB. That one is still read to its end
  // and is refused for naming no picture, which fixes the limit to the byte.
  write_file(dir / "huge", std::string((1u << 20) + 1, '\n'));
  write_file(dir / "most", std::string(1u << 20, '\n'));
  const run_result made = run(CGAPCX_BINARY, dir, {"header", "--list", "gaps", "sub.h"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string text = read_file(dir / "sub.h");
  for (const char* part : {"/* sub.h: ", "/* A */\nextern int plain_SIZE;\n",
                           "/* B */\nextern int TITLE_SIZE;\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  const struct {
    const char* list;
    const char* err;
  } cases[] = {
      {"second", "cgapcx: second: line 2 has no tab between a label and a picture\n"},
      {"blank", "cgapcx: blank: names no picture\n"},
      {"most", "cgapcx: most: names no picture\n"},
      {"huge", "cgapcx: huge: too large a list (more than 1 MiB)\n"},
      {"none", "cgapcx: none: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const run_result r = run(CGAPCX_BINARY, dir, {"header", "--list", c.list, "out.h"});
    EXPECT_EQ(r.status, 1) << c.list;
    EXPECT_EQ(r.err, c.err);
    // No run above has made out.h, so its presence would show that a refused list still produced
    // output.
    EXPECT_FALSE(fs::exists(dir / "out.h"));
  }
}

// The name a header is included by is its own file name unless --name
// says; its guard follows it.
TEST_F(header_tool_test, the_include_name_is_the_file_name_or_the_name_given) {
  fs::create_directory(dir / "inc");
  // The second case writes over the header that the first one left, so finding its own first line
  // also proves that the older header was replaced.
  const struct {
    std::vector<std::string> args;
    const char* file;
    const char* head;
  } cases[] = {
      {{"header", "plain.pcx", "inc/Pics.h"}, "inc/Pics.h", "/* Pics.h: "},
      {{"header", "plain.pcx", "inc/Pics.h", "--name", "game/pics.h"}, "inc/Pics.h",
       "/* game/pics.h: "},
      {{"header", "plain.pcx"}, "plain.h", "/* plain.h: "},
  };
  for (const auto& c : cases) {
    const run_result r = run(CGAPCX_BINARY, dir, c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = read_file(dir / c.file);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the head.
    EXPECT_EQ(text.rfind(c.head, 0), 0u) << text;
  }
  EXPECT_NE(read_file(dir / "plain.h").find("#ifndef PCXARRAY_PLAIN_H\n"), std::string::npos);
}

}  // namespace
