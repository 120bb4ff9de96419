// dos/cga_unpack.c and dos/cga_load.c on the host, compiled as strict C89
// by gcc and by clang (tests/dos/CMakeLists.txt links each pair into a copy
// of these tests), with video memory as an array that records every copy
// into it. Small data streams with the bytes they must give, and screen
// files in a fresh temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

extern "C" {
#include "cga.h"
}

namespace {

constexpr std::uint8_t GUARD_BYTE = 0xA5;
constexpr std::size_t GUARD = 256;

// Video memory on the host, guard bytes after it, and each copy as
// (offset, count) in the order made.
struct video_memory {
  bytes memory = bytes(CGA_VIDEO_BYTES + GUARD, GUARD_BYTE);
  std::vector<std::pair<unsigned, unsigned>> copies;
};
video_memory video;

// When set, getc() fails as a read error does, from the C library, on the
// stream it is given.
bool getc_fails = false;

}  // namespace

extern "C" void cga_video_copy(unsigned offset, const unsigned char* line, unsigned count) {
  video.copies.emplace_back(offset, count);
  if (offset + count <= video.memory.size()) std::memcpy(video.memory.data() + offset, line, count);
}

// cga_load.c's getc: the real one, or with getc_fails, the real fgetc on
// the stream once its descriptor has been made one that cannot be read,
// so that the library itself sets the stream's error indicator.
extern "C" int getc(std::FILE* file) {
  if (getc_fails) {
    const int unreadable = ::open(".", O_RDONLY | O_DIRECTORY);
    ::dup2(unreadable, ::fileno(file));
    ::close(unreadable);
  }
  return std::fgetc(file);
}

namespace {

void clear_video() { video = video_memory{}; }

// ---- cga_put_line ----

TEST(put_line, each_line_goes_into_its_bank) {
  struct line_case {
    int y;
    unsigned offset;
  };
  const line_case cases[] = {{0, 0x0000}, {1, 0x2000}, {2, 0x0050}, {3, 0x2050},
                             {100, 0x0FA0}, {101, 0x2FA0}, {198, 0x1EF0}, {199, 0x3EF0}};
  unsigned char line[CGA_LINE_BYTES];
  for (unsigned i = 0; i < CGA_LINE_BYTES; ++i) line[i] = static_cast<unsigned char>(i + 1);
  for (const auto& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.y));
    clear_video();
    cga_put_line(c.y, line);
    ASSERT_EQ(video.copies.size(), 1u);
    EXPECT_EQ(video.copies[0], std::make_pair(c.offset, 80u));
    EXPECT_EQ(video.memory[c.offset], 1);
    EXPECT_EQ(video.memory[c.offset + 79], 80);
  }
}

// ---- cga_unpack_linear and cga_unpack_screen ----

// Data that ends or goes wrong within the first line: the result, and
// the first bytes the buffer must then hold (the rest untouched).
TEST(unpack, data_short_malformed_or_cut_within_the_first_line) {
  struct unpack_case {
    const char* name;
    bytes data;
    int size;
    int result;
    bytes first;
  };
  const unpack_case cases[] = {
      {"no data", {}, 0, CGA_SHORT, {}},
      {"a size below 0", {0x01, 0x02}, -1, CGA_MALFORMED, {}},
      {"one plain byte", {0x05}, 1, CGA_SHORT, {0x05}},
      {"the highest plain byte", {0xBF}, 1, CGA_SHORT, {0xBF}},
      {"a count code without its value", {0x07, 0xC1}, 2, CGA_SHORT, {0x07}},
      {"a run of 3", {0xC3, 0xAB}, 2, CGA_SHORT, {0xAB, 0xAB, 0xAB}},
      {"a run of 63 of a count code's value", {0xFF, 0xC0}, 2, CGA_SHORT, bytes(63, 0xC0)},
      {"a run of length 0", {0x09, 0xC0, 0x12, 0x13}, 4, CGA_MALFORMED, {0x09}},
      {"only the size is read", {0x11, 0x22, 0x33}, 2, CGA_SHORT, {0x11, 0x22}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bytes out(CGA_PICTURE_BYTES + GUARD, GUARD_BYTE);
    EXPECT_EQ(cga_unpack_linear(c.data.data(), c.size, out.data()), c.result);
    bytes want(CGA_PICTURE_BYTES + GUARD, GUARD_BYTE);
    std::copy(c.first.begin(), c.first.end(), want.begin());
    EXPECT_EQ(out, want);
    // The screen is written a whole line at a time: nothing, as the first
    // line is never whole here.
    clear_video();
    EXPECT_EQ(cga_unpack_screen(c.data.data(), c.size), c.result);
    EXPECT_TRUE(video.copies.empty());
  }
}

// A picture of runs of 63 (254 runs, the last cut to 61) whose values
// step by 1 from 0x40, with what comes after it.
bytes runs_picture(const bytes& after) {
  bytes data;
  for (unsigned i = 0; i < 254; ++i) {
    data.push_back(i == 253 ? 0xC0 | 61 : 0xC0 | 63);
    data.push_back(static_cast<std::uint8_t>(0x40 + i));
  }
  data.insert(data.end(), after.begin(), after.end());
  return data;
}

TEST(unpack, a_whole_picture_and_what_may_follow_it) {
  struct whole_case {
    const char* name;
    bytes after;
    int result;
  };
  const whole_case cases[] = {
      {"nothing after", {}, CGA_OK},
      {"a plain byte after", {0x00}, CGA_TOO_LONG},
      {"a run after", {0xC2, 0x00}, CGA_TOO_LONG},
      {"a count code alone after", {0xC1}, CGA_TOO_LONG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bytes data = runs_picture(c.after);
    bytes out(CGA_PICTURE_BYTES + GUARD, GUARD_BYTE);
    EXPECT_EQ(cga_unpack_linear(data.data(), static_cast<int>(data.size()), out.data()),
              c.result);
    // Runs go on across line ends: byte 63 starts the second run, byte 80
    // (line 1) is in it, and the last run ends the picture.
    EXPECT_EQ(out[0], 0x40);
    EXPECT_EQ(out[62], 0x40);
    EXPECT_EQ(out[63], 0x41);
    EXPECT_EQ(out[80], 0x41);
    EXPECT_EQ(out[126], 0x42);
    EXPECT_EQ(out[15938], 0x3C);
    EXPECT_EQ(out[15939], 0x3D);
    EXPECT_EQ(out[15999], 0x3D);
    EXPECT_EQ(out[16000], GUARD_BYTE);

    clear_video();
    EXPECT_EQ(cga_unpack_screen(data.data(), static_cast<int>(data.size())), c.result);
    ASSERT_EQ(video.copies.size(), 200u);
    EXPECT_EQ(video.copies[0], std::make_pair(0x0000u, 80u));
    EXPECT_EQ(video.copies[1], std::make_pair(0x2000u, 80u));
    EXPECT_EQ(video.copies[199], std::make_pair(0x3EF0u, 80u));
    EXPECT_EQ(video.memory[0x2000], 0x41);
    EXPECT_EQ(video.memory[0x3EF0 + 79], 0x3D);
    EXPECT_EQ(video.memory[8000], GUARD_BYTE);
  }
}

TEST(unpack, a_picture_one_byte_short_puts_every_line_but_the_last) {
  bytes data = runs_picture({});
  data[data.size() - 2] = 0xC0 | 60;
  clear_video();
  EXPECT_EQ(cga_unpack_screen(data.data(), static_cast<int>(data.size())), CGA_SHORT);
  EXPECT_EQ(video.copies.size(), 199u);
  EXPECT_EQ(video.copies.back(), std::make_pair(0x1EF0u, 80u));
}

// ---- cga_load_screen ----

class load_screen : public temp_dir_test {
 protected:
  void TearDown() override {
    getc_fails = false;
    temp_dir_test::TearDown();
  }
  // A screen file of n bytes, byte i of it i * 7 + 3 (mod 256).
  std::string screen_file(std::size_t n) {
    bytes content(n);
    for (std::size_t i = 0; i < n; ++i) content[i] = static_cast<std::uint8_t>(i * 7 + 3);
    write_file(dir / "SCREEN.BIN", content);
    return (dir / "SCREEN.BIN").string();
  }
};

TEST_F(load_screen, files_of_each_length) {
  struct length_case {
    std::size_t size;
    int result;
    std::size_t lines;
  };
  const length_case cases[] = {{0, CGA_SHORT, 0},      {79, CGA_SHORT, 0},
                               {80, CGA_SHORT, 1},     {15999, CGA_SHORT, 199},
                               {16000, CGA_OK, 200},   {16001, CGA_TOO_LONG, 200},
                               {32000, CGA_TOO_LONG, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE("a file of " + std::to_string(c.size) + " bytes");
    const std::string path = screen_file(c.size);
    clear_video();
    EXPECT_EQ(cga_load_screen(path.c_str()), c.result);
    ASSERT_EQ(video.copies.size(), c.lines);
    if (c.lines == 0) continue;
    EXPECT_EQ(video.copies[0], std::make_pair(0x0000u, 80u));
    // Byte 0 is 3, byte 80 (line 1, at 0x2000) is 563 % 256 = 51, byte
    // 15999 (the end of line 199, at 0x3F3F) is 111996 % 256 = 124.
    EXPECT_EQ(video.memory[0x0000], 3);
    if (c.lines >= 2) {
      EXPECT_EQ(video.copies[1], std::make_pair(0x2000u, 80u));
      EXPECT_EQ(video.memory[0x2000], 51);
    }
    if (c.lines == 200) {
      EXPECT_EQ(video.copies[199], std::make_pair(0x3EF0u, 80u));
      EXPECT_EQ(video.memory[0x3F3F], 124);
    }
  }
}

TEST_F(load_screen, files_that_cannot_be_read) {
  clear_video();
  EXPECT_EQ(cga_load_screen((dir / "MISSING.BIN").string().c_str()), CGA_FILE_ERROR);
  // A directory opens, but reading it fails.
  EXPECT_EQ(cga_load_screen(dir.string().c_str()), CGA_FILE_ERROR);
  EXPECT_TRUE(video.copies.empty());
}

// Each load closes its file: with few descriptors to spare, many loads in
// a row still open theirs.
TEST_F(load_screen, loads_in_a_row_close_their_files) {
  const std::string path = screen_file(16000);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit few = before;
  few.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  int failed = 0;
  for (int i = 0; i < 100; ++i)
    if (cga_load_screen(path.c_str()) != CGA_OK) ++failed;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_EQ(failed, 0);
}

TEST_F(load_screen, a_read_error_after_the_last_line) {
  const std::string path = screen_file(16000);
  clear_video();
  getc_fails = true;
  EXPECT_EQ(cga_load_screen(path.c_str()), CGA_FILE_ERROR);
  EXPECT_EQ(video.copies.size(), 200u);
}

}  // namespace
