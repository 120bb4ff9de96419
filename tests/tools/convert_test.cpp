// The edges of the core that the other tests leave open, found by mutation
// testing (tests/mutation/mutate.py): every byte of a C name, every value
// of every header field, the descriptor form of the header check, and the
// writer's limits.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "c_writer.h"
#include "listing_stream.h"
#include "convert.h"
#include "picture_file.h"
#include "printf_listing.h"
#include "test_support.h"

namespace {

TEST(c_identifier, keeps_exactly_letters_digits_and_underscores) {
  for (int c = 1; c < 256; ++c) {
    if (c == '/') continue;  // the end of a directory part, below
    const char byte = static_cast<char>(c);
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= '0' && c <= '9') || c == '_';
    const std::string name = std::string("x") + byte + "y";
    EXPECT_EQ(c_identifier(name), std::string("x") + (keep ? byte : '_') + "y") << c;
    // In front, a digit gets an underscore before it; anything else is kept
    // or mended as inside.
    const bool digit = c >= '0' && c <= '9';
    EXPECT_EQ(c_identifier(std::string(1, byte)),
              digit ? std::string("_") + byte : std::string(1, keep ? byte : '_'))
        << c;
  }
  EXPECT_EQ(c_identifier(""), "_");
  EXPECT_EQ(symbol_name("dir/"), "_");
  EXPECT_EQ(symbol_name("a/b/0"), "_0");
}

// Each rule against every value its field can have.
TEST(header_rules, hold_for_exactly_the_cga_values) {
  const struct {
    const char* field;
    unsigned limit;  // the field's values are 0 .. limit - 1
    std::vector<unsigned> accepted;
  } fields[] = {{"manufacturer", 256, {10}},     {"encoding", 256, {1}},
                {"bits_per_pixel", 256, {1, 2}}, {"x_min", 65536, {0}},
                {"y_min", 65536, {0}},           {"x_max", 65536, {319, 639}},
                {"y_max", 65536, {199}},         {"h_res", 65536, {320, 640}},
                {"v_res", 65536, {200}},         {"planes", 256, {1}},
                {"bytes_per_line", 65536, {80}}};
  ASSERT_EQ(std::size(fields), std::size(HEADER_RULES));
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    const header_rule& rule = HEADER_RULES[i];
    ASSERT_STREQ(rule.field, fields[i].field);
    for (unsigned v = 0; v < fields[i].limit; ++v) {
      const bool expected = std::find(fields[i].accepted.begin(), fields[i].accepted.end(), v) !=
                            fields[i].accepted.end();
      if (rule.holds(v) != expected) {
        ADD_FAILURE() << rule.field << " " << v;
        break;
      }
    }
  }
  // For instance a screen 800 wide, in either resolution word.
  bytes h = valid_header();
  h[12] = 800 & 0xFF;
  h[13] = 800 >> 8;
  std::uint8_t raw[PCX_HEADER_SIZE];
  std::copy(h.begin(), h.end(), raw);
  EXPECT_FALSE(header_accepted(read_pcx_header(raw)));
}

class header_fd_test : public temp_dir_test {};

bytes logo_bytes() { return {10, 193, 255}; }

TEST_F(header_fd_test, reads_at_most_the_header_and_says_how_much) {
  for (const std::size_t size : {0, 67, 68, 127, 128, 129, 5000}) {
    bytes content = picture(bytes(5000, 0x42));
    content.resize(size);
    write_file(dir / "P.PCX", content);
    const int fd = ::open((dir / "P.PCX").c_str(), O_RDONLY);
    const header_check check = check_pcx_header_fd(fd);
    EXPECT_EQ(check.accepted, size >= 68) << size;
    EXPECT_EQ(check.length, std::min<std::size_t>(size, PCX_HEADER_SIZE)) << size;
    EXPECT_EQ(check.error, 0) << size;
    // The descriptor stands just past what was read.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(check.length)) << size;
    ::close(fd);
  }
}

TEST_F(header_fd_test, gathers_a_header_that_comes_in_pieces) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const bytes header = valid_header();
  std::thread writer([&] {
    for (std::size_t at = 0; at < header.size(); at += 10) {
      const std::size_t n = std::min<std::size_t>(10, header.size() - at);
      if (::write(ends[1], header.data() + at, n) != static_cast<ssize_t>(n)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(ends[1]);
  });
  const header_check check = check_pcx_header_fd(ends[0]);
  writer.join();
  ::close(ends[0]);
  EXPECT_TRUE(check.accepted);
  EXPECT_EQ(check.length, PCX_HEADER_SIZE);
  EXPECT_EQ(check.error, 0);
}

TEST_F(header_fd_test, the_named_check_closes_what_it_opens) {
  write_file(dir / "P.PCX", picture(logo_bytes()));
  const int before = ::open("/dev/null", O_RDONLY);
  ::close(before);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(check_pcx_header((dir / "P.PCX").c_str()), 0);
    EXPECT_EQ(check_pcx_header((dir / "missing").c_str()), -1);
  }
  const int after = ::open("/dev/null", O_RDONLY);
  ::close(after);
  EXPECT_EQ(after, before) << "a descriptor was left open";
}

// With standard input closed the picture gets descriptor 0, which is a
// descriptor like any other.
TEST_F(header_fd_test, the_named_check_takes_descriptor_0) {
  write_file(dir / "P.PCX", picture(logo_bytes()));
  const int saved = ::dup(0);
  ::close(0);
  const int result = check_pcx_header((dir / "P.PCX").c_str());
  ::dup2(saved, 0);
  ::close(saved);
  EXPECT_EQ(result, 0);
}

TEST_F(header_fd_test, reports_a_failed_read) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  const header_check check = check_pcx_header_fd(fd);
  ::close(fd);
  EXPECT_FALSE(check.accepted);
  EXPECT_EQ(check.length, 0u);
  EXPECT_EQ(check.error, EISDIR);
  const header_check closed = check_pcx_header_fd(-1);
  EXPECT_FALSE(closed.accepted);
  EXPECT_EQ(closed.error, EBADF);
}

TEST(format_values, lists_no_more_than_what_is_left) {
  const bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
  listing_state state{3};
  char out[listing_text_bound(8)];
  const std::size_t n = format_values(data.data(), data.size(), state, out);
  EXPECT_EQ(std::string(out, n), "  1,   2,   3};");
  EXPECT_EQ(state.values_left, 0);
  EXPECT_EQ(state.column, 3);
  // After the end, more values give no text and leave the state alone.
  EXPECT_EQ(format_values(data.data(), data.size(), state, out), 0u);
  EXPECT_EQ(format_values(data.data(), 0, state, out), 0u);
  EXPECT_EQ(state.values_left, 0);
  EXPECT_EQ(state.column, 3);
  listing_state past{-5};
  EXPECT_EQ(format_values(data.data(), data.size(), past, out), 0u);
}

// Nothing is written outside the text, before it or past its bound, also
// when a block comes after the listing's end.
TEST(format_values, writes_only_within_its_bound) {
  const bytes data(40, 123);
  for (const std::int64_t left : {0, 1, 3, 17, 40}) {
    for (const int column : {0, 3, 16}) {
      for (const std::size_t n : {0, 1, 3, 17, 40}) {
        std::vector<char> buffer(64 + listing_text_bound(n) + 64, '#');
        char* const out = buffer.data() + 64;
        listing_state state{left, column};
        const std::size_t length = format_values(data.data(), n, state, out);
        EXPECT_LE(length + FORMAT_SLACK, listing_text_bound(n));
        for (std::size_t i = 0; i < 64; ++i)
          ASSERT_EQ(buffer[i], '#') << left << " " << column << " " << n << ": before";
        for (std::size_t i = 64 + listing_text_bound(n); i < buffer.size(); ++i)
          ASSERT_EQ(buffer[i], '#') << left << " " << column << " " << n << ": after";
      }
    }
  }
}

TEST(format_values, no_values_give_no_text_mid_listing) {
  listing_state state{20, 5};
  char out[listing_text_bound(1)];
  EXPECT_EQ(format_values(nullptr, 0, state, out), 0u);
  EXPECT_EQ(state.values_left, 20);
  EXPECT_EQ(state.column, 5);
}

class write_edges_test : public temp_dir_test {};

TEST_F(write_edges_test, results_that_are_not_failures_have_no_error) {
  const bytes data(100, 9);
  write_file(dir / "in", data);
  for (const std::int64_t length : {std::int64_t{0}, std::int64_t{100}, std::int64_t{101}}) {
    const int in = ::open((dir / "in").c_str(), O_RDONLY);
    const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    errno = EIO;
    const write_result r = write_c_array(out, in, "X", length);
    ::close(in);
    ::close(out);
    EXPECT_EQ(r.failure, length > 100 ? write_failure::input_ended : write_failure::none)
        << length;
    EXPECT_EQ(r.error, 0) << length;
  }
}

TEST_F(write_edges_test, writes_declarations_longer_than_the_head_room) {
  for (const std::size_t length : {0, 1, 500, 1000, 3000}) {
    const std::string symbol(length, 'S');
    const bytes data = {1, 2, 3, 250};
    write_file(dir / "in", data);
    const int in = ::open((dir / "in").c_str(), O_RDONLY);
    const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const write_result r = write_c_array(out, in, symbol, 4);
    ::close(in);
    ::close(out);
    EXPECT_EQ(r.failure, write_failure::none);
    EXPECT_EQ(read_file(dir / "out"), format_declarations(symbol, 4) + printf_listing(data))
        << length;
  }
}

// Only the file part names the symbols; where it starts depends on the
// system's separators.
TEST(symbol_name, takes_the_file_part_after_the_separators) {
  const struct {
    const char* base_name;
    const char* identifier;
  } cases[] = {
#ifdef _WIN32
      {"a\\b", "b"},         {"C:\\art\\TITLE", "TITLE"}, {"C:\\my.art\\TITLE", "TITLE"},
      {"C:TITLE", "TITLE"},  {"z:x/y", "y"},             {"1:TITLE", "_1_TITLE"},
      {"AB:TITLE", "AB_TITLE"},
#else
      {"a\\b", "a_b"},       {"C:\\art\\TITLE", "C__art_TITLE"}, {"C:TITLE", "C_TITLE"},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(symbol_name(c.base_name), c.identifier) << c.base_name;
}

}  // namespace
