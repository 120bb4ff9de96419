// The real cgapcx check, run in a temporary directory: its exit status over
// lists of pictures, files it cannot read, and its verdicts beside those of
// the real pcxarray.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include "picture_check.h"
#include "cga/picture_check_cases.h"
#include "images.h"
#include "png.h"
#include "run_tool.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

run_result check(const fs::path& cwd, std::vector<std::string> pictures) {
  pictures.insert(pictures.begin(), "check");
  return run(CGAPCX_BINARY, cwd, pictures);
}

class check_tool_test : public temp_dir_test {
 protected:
  void SetUp() override {
    temp_dir_test::SetUp();
    write_file(dir / "good.pcx", picture(sound_data()));
    bytes gimp = pcx_header_of(1, 1, 640, 200, 300, 300, 80);
    write_file(dir / "gimp.pcx", gimp);
    const bytes data = sound_data();
    write_file(dir / "cut.pcx", picture(bytes(data.begin(), data.begin() + 40)));
  }
};

// The line a build reads, one a picture in the order given, with the same
// exit status as the text; its words stay when a message is reworded.
TEST_F(check_tool_test, the_cmake_format_gives_one_line_of_words_a_picture) {
  const cga_choice c = cga_choice::four_colours(1, true, 0);
  write_file(dir / "card.pcx", cga_pcx(std::vector<std::uint8_t>(320 * 200, 1), c));
  write_file(dir / "wide.pcx",
             cga_pcx(std::vector<std::uint8_t>(640 * 200, 1), cga_choice::two_colours(14)));
  const run_result r = run(CGAPCX_BINARY, dir,
                           {"check", "--format=cmake", "card.pcx", "gimp.pcx", "good.pcx",
                            "wide.pcx", "cut.pcx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "accepted=1 sound=1 width=320 mode=4 colour_select=0x30 bits_per_pixel=2 "
            "colours=0,11,13,15 description=palette 1 high, background 0\n"
            "accepted=0\n"
            "accepted=1 sound=1 width=320 mode=none\n"
            "accepted=1 sound=1 width=640 mode=6 colour_select=0x0E bits_per_pixel=1 "
            "colours=0,14 description=foreground 14\n"
            "accepted=1 sound=0 width=320 mode=none\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(check_tool_test, prints_one_line_per_finding_and_exits_0_only_when_all_are_sound) {
  const run_result good = check(dir, {"good.pcx"});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out,
            "good.pcx: accepted: 320 x 200, 2 bits per pixel, 800 data bytes\n"
            "good.pcx: colour map holds no CGA palette; the program picks one (cgapcx show "
            "--palette previews one)\n");
  EXPECT_EQ(good.err, "");

  const run_result gimp = check(dir, {"gimp.pcx"});
  EXPECT_EQ(gimp.status, 1);
  EXPECT_EQ(gimp.out,
            "gimp.pcx: h_res is 300, must be 320 or 640 (this field holds dots per inch here; "
            "accepted pictures hold the screen size)\n"
            "gimp.pcx: v_res is 300, must be 200 (this field holds dots per inch here; accepted "
            "pictures hold the screen size)\n"
            "gimp.pcx: cgapcx make gimp.pcx OUT.PCX turns it into a picture that pcxarray "
            "accepts\n");
  EXPECT_EQ(gimp.err, "");

  const struct {
    std::vector<std::string> pictures;
    int status;
  } lists[] = {
      {{"good.pcx", "good.pcx"}, 0},
      {{"good.pcx", "gimp.pcx"}, 1},
      {{"gimp.pcx", "good.pcx"}, 1},
      {{"good.pcx", "cut.pcx"}, 1},  // accepted, but the data is short
      {{"good.pcx", "missing.pcx", "good.pcx"}, 1},
  };
  for (const auto& list : lists) {
    const run_result r = check(dir, list.pictures);
    EXPECT_EQ(r.status, list.status) << list.pictures[1];
    // Every picture that can be read is reported, whatever came before.
    EXPECT_NE(r.out.rfind("good.pcx: accepted"), std::string::npos);
  }
  EXPECT_NE(check(dir, {"cut.pcx"}).out.find("cut.pcx: truncated: the data decodes to only 10 of "
                                             "the 200 lines"),
            std::string::npos);
}

TEST_F(check_tool_test, a_file_it_cannot_read_gets_one_line_and_no_wait) {
  fs::create_directory(dir / "sub");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  write_file(dir / "locked.pcx", picture(sound_data()));
  ::chmod((dir / "locked.pcx").c_str(), 0);
  const bool root = ::geteuid() == 0;  // root reads it all the same
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"missing.pcx", "cgapcx: missing.pcx: No such file or directory\n"},
      {"sub", "cgapcx: sub: is a directory\n"},
      {"fifo", "cgapcx: fifo: not a regular file\n"},
      {"/dev/zero", "cgapcx: /dev/zero: not a regular file\n"},
      {"bad\nname", "cgapcx: bad\\nname: No such file or directory\n"},
      {"locked.pcx", root ? "" : "cgapcx: locked.pcx: Permission denied\n"},
  };
  for (const auto& c : cases) {
    const run_result r = check(dir, {c.name, "good.pcx"});
    if (c.message.empty()) continue;
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out.rfind("good.pcx: accepted", 0), 0u) << c.name << ": " << r.out;
  }
}

// More than a 200-line picture can take is not read, but still counted.
TEST_F(check_tool_test, counts_a_long_tail_from_the_file_size) {
  bytes long_tail = picture(sound_data());
  long_tail.resize(long_tail.size() + 40000, 0x11);
  ASSERT_GT(long_tail.size(), CHECK_READ_LIMIT);
  write_file(dir / "long.pcx", long_tail);
  const run_result r = check(dir, {"long.pcx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("long.pcx: accepted: 320 x 200, 2 bits per pixel, 40800 data bytes\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("long.pcx: 40000 bytes after the 200 lines, from offset 928, which "
                       "pcxarray copies into the array\n"),
            std::string::npos)
      << r.out;
}

TEST_F(check_tool_test, usage_errors_exit_2_with_one_line) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"check"}, {"check", "--no-such-option", "good.pcx"}, {}, {"inspect", "good.pcx"}}) {
    const run_result r = run(CGAPCX_BINARY, dir, args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("cgapcx: ", 0), 0u) << r.err;
  }
  const run_result help = run(CGAPCX_BINARY, dir, {"check", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("PICTURE"), std::string::npos);
}

// pcxarray accepts a picture when it writes its source; cgapcx check must
// say "accepted" of exactly those. pcxarray does not look at the data, so
// only the header verdicts are compared.
TEST_F(check_tool_test, agrees_with_pcxarray_on_every_case) {
  for (const check_case& c : verdict_cases()) {
    const fs::path case_dir = dir / c.name;
    fs::create_directory(case_dir);
    write_file(case_dir / "P.PCX", c.content);
    const run_result converted = run(PCXARRAY_BINARY, case_dir, {"P.PCX"});
    ASSERT_EQ(converted.status, 0) << c.name << ": " << converted.err;
    const bool pcxarray_accepts = fs::exists(case_dir / "P.c");
    const run_result checked = check(case_dir, {"P.PCX"});
    const bool check_accepts = checked.out.rfind("P.PCX: accepted: ", 0) == 0;
    EXPECT_EQ(check_accepts, pcxarray_accepts) << c.name << ":\n" << checked.out;
    EXPECT_EQ(checked.status == 0, check_accepts && c.name.rfind("sound_", 0) == 0) << c.name;
    EXPECT_EQ(checked.err, "") << c.name;
  }
}

// check's last line on a refused picture says what make does with it, from
// the reader's own layout rules: each layout below, with data enough for
// 200 lines of zeros, is turned into a picture by make exactly when check
// says so, and when it is not, both give the same reason.
TEST_F(check_tool_test, says_of_each_layout_what_make_does_with_it) {
  const auto with_zeros = [](bytes h, bool encoded) {
    const unsigned line = (h[66] | h[67] << 8) * h[65];
    const unsigned lines = (h[10] | h[11] << 8) + 1u;
    for (unsigned y = 0; y < lines && lines <= 200; ++y) {
      if (!encoded) {
        h.insert(h.end(), line, 0);
        continue;
      }
      for (unsigned left = line; left > 0; left -= std::min(left, 63u))
        h.insert(h.end(), {static_cast<std::uint8_t>(0xC0 | std::min(left, 63u)), 0});
    }
    return h;
  };
  bytes stored = pcx_header_of(2, 1, 320, 200, 320, 200, 80);
  stored[2] = 0;
  bytes far = pcx_header_of(1, 1, 65535, 200, 0, 0, 8192);
  far[8] = far[9] = 0xFF;  // x_max 65535: 65536 wide
  const struct {
    const char* name;
    bytes header;
    bool makes;
  } cases[] = {
      {"two_by_two", pcx_header_of(2, 2, 320, 200, 320, 200, 80), true},
      {"two_by_three", pcx_header_of(2, 3, 320, 200, 320, 200, 80), true},
      {"two_by_four", pcx_header_of(2, 4, 320, 200, 320, 200, 80), true},
      {"four_by_two", pcx_header_of(4, 2, 320, 200, 320, 200, 160), true},
      {"eight_by_four", pcx_header_of(8, 4, 320, 200, 320, 200, 320), true},
      {"one_by_five", pcx_header_of(1, 5, 320, 200, 320, 200, 40), true},
      {"one_by_eight", pcx_header_of(1, 8, 320, 200, 320, 200, 40), true},
      {"one_by_nine", pcx_header_of(1, 9, 320, 200, 320, 200, 40), false},
      {"stored", stored, true},
      {"padded_16", pcx_header_of(4, 1, 320, 200, 320, 200, 176), true},
      {"padded_17", pcx_header_of(4, 1, 320, 200, 320, 200, 177), false},
      {"huge", pcx_header_of(8, 1, 4097, 4096, 0, 0, 4098), false},
      {"long_line", pcx_header_of(8, 1, 16385, 1, 0, 0, 16386), false},
      {"far", far, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.name) + ".pcx";
    write_file(dir / file, with_zeros(c.header, c.header[2] == 1));
    const run_result checked = check(dir, {file});
    EXPECT_EQ(checked.status, 1);
    const std::string verdict =
        checked.out.substr(checked.out.rfind('\n', checked.out.size() - 2) + 1);
    const std::string cannot =
        file + ": cgapcx make cannot turn it into an accepted picture: ";
    const run_result made = run(CGAPCX_BINARY, dir, {"make", file, "out.pcx"});
    if (c.makes) {
      EXPECT_EQ(verdict, file + ": cgapcx make " + file +
                             " OUT.PCX turns it into a picture that pcxarray accepts\n");
      EXPECT_EQ(made.status, 0) << made.err;
    } else {
      ASSERT_EQ(verdict.rfind(cannot, 0), 0u) << verdict;
      EXPECT_EQ(made.status, 1);
      EXPECT_EQ(made.err, "cgapcx: " + file + ": " + verdict.substr(cannot.size()));
    }
    fs::remove(dir / "out.pcx");
  }
}


// A picture of another kind is named in the text and refused in the words a
// build reads; output that cannot be written ends the run with a message.
TEST_F(check_tool_test, another_kind_and_an_unwritable_output) {
  write_file(dir / "art.png", write_png(flat(4, 2, rgb{0, 0, 0})));
  write_file(dir / "art.gif", std::string("GIF89a and the rest"));
  write_file(dir / "words.pcx", std::string("not a picture of any kind"));
  write_file(dir / "empty.pcx", std::string());
  const struct {
    std::vector<std::string> args;
    int status;
    const char* out;
  } cases[] = {
      {{"check", "art.png"},
       1,
       "art.png: not a PCX picture but a PNG; make one with: cgapcx make art.png OUTPUT.PCX\n"},
      {{"check", "art.gif", "good.pcx"},
       1,
       "art.gif: not a PCX picture but a GIF; make one with: cgapcx make art.gif OUTPUT.PCX\n"
       "good.pcx: accepted: 320 x 200, 2 bits per pixel, 800 data bytes\n"
       "good.pcx: colour map holds no CGA palette; the program picks one (cgapcx show "
       "--palette previews one)\n"},
      {{"check", "--format=cmake", "art.png", "good.pcx"},
       1,
       "accepted=0\naccepted=1 sound=1 width=320 mode=none\n"},
      {{"check", "--format=cmake", "good.pcx", "good.pcx"},
       0,
       "accepted=1 sound=1 width=320 mode=none\naccepted=1 sound=1 width=320 mode=none\n"},
  };
  for (const auto& c : cases) {
    const run_result r = run(CGAPCX_BINARY, dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1];
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
  // Neither PCX nor any other kind: judged as a PCX picture, and refused.
  for (const char* name : {"words.pcx", "empty.pcx"}) {
    const run_result r = check(dir, {name});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out.rfind(std::string(name) + ": ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("accepted:"), std::string::npos) << r.out;
  }
  // A disk that takes 60 bytes of each stream: the findings fit in the
  // buffer, so the flush at the end is what fails, after the first 60.
  const run_result full = run(CGAPCX_BINARY, dir, {"check", "good.pcx"}, 60);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.out, "good.pcx: accepted: 320 x 200, 2 bits per pixel, 800 data by");
  EXPECT_EQ(full.err, "cgapcx: standard output: File too large\n");
}

}  // namespace
