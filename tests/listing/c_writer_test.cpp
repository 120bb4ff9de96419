/*
 * Compares array declarations and value listings with literal text, with printf_listing as a
 * second source of the same text, and with filler bytes around the output buffer. Whole data goes
 * through listing_in_blocks, which hands one listing_state from each format_values call to the
 * next, so the column and the count of values left carry over block borders. The declaration text
 * comes first and the values are appended to it. The c_identifier tests cover turning a name into
 * a C identifier.
 */
#include "c_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "printf_listing.h"
#include "test_support.h"

namespace {

// Formats data in blocks of the given sizes, cycling through them.
std::string listing_in_blocks(const bytes& data, const std::vector<std::size_t>& sizes) {
  // The count is that of the whole data, not of a block, because the closing }; comes with the
  // last value left. A state made anew per block would close the array too early.
  listing_state state{static_cast<std::int64_t>(data.size())};
  std::string text;
  std::size_t at = 0;
  for (std::size_t k = 0; at < data.size(); ++k) {
    const std::size_t n = std::min(sizes[k % sizes.size()], data.size() - at);
    std::vector<char> out(listing_text_bound(n));
    text.append(out.data(), format_values(data.data() + at, n, state, out.data()));
    at += n;
  }
  return text;
}

// Asks for one block larger than the data, which the min above cuts to all of it. Empty data gives
// an empty string, as the loop never runs.
std::string listing(const bytes& data) { return listing_in_blocks(data, {data.size() + 1}); }

bytes counting_bytes(std::size_t n) {
  bytes b(n);
  // Runs 3, 10, 17 and on, wrapping at 256. The first 35 values reach 241, so cells of one, two
  // and three digits occur without a repeat.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

TEST(c_writer, three_byte_logo_example) {
  EXPECT_EQ(format_declarations("LOGO", 3) + listing({10, 193, 255}),
            "int LOGO_SIZE = 3 ;\r\n"
            "\r\n"
            "unsigned char far LOGO[3]={\r\n"
            " 10, 193, 255};");
}

// Without values there is no block to format, so the declaration text has to close the array
// itself.
TEST(c_writer, no_data_declares_zero_and_closes_the_array) {
  EXPECT_EQ(format_declarations("X", 0),
            "int X_SIZE = 0 ;\r\n\r\nunsigned char far X[0]={\r\n};");
}

TEST(c_writer, declares_sizes_past_two_gigabytes) {
  EXPECT_EQ(format_declarations("BIG", 5000000000),
            "int BIG_SIZE = 5000000000 ;\r\n\r\nunsigned char far BIG[5000000000]={\r\n");
}

// The 17th value fills its line. If it is also the last, }; comes before the break; if another
// follows, a comma and a space do, and the 18th value closes the array without a break.
TEST(c_writer, seventeen_values_fill_one_line) {
  EXPECT_EQ(listing(bytes(17, 1)),
            "  1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,"
            "   1};\r\n");
  EXPECT_EQ(listing(bytes(18, 200)),
            "200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200,"
            " 200, \r\n"
            "200};");
}

TEST(c_writer, line_breaks_and_ending_by_length) {
  const struct {
    std::size_t length;
    std::size_t lines;  // value lines
    bool ends_with_break;
  } cases[] = {{1, 1, false},  {16, 1, false}, {17, 1, true},
               {18, 2, false}, {34, 2, true},  {35, 3, false}};
  for (const auto& c : cases) {
    const bytes data = counting_bytes(c.length);
    const std::string text = listing(data);
    EXPECT_EQ(text, printf_listing(data)) << c.length;
    const std::string ending = c.ends_with_break ? "};\r\n" : "};";
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << c.length;
    std::size_t breaks = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
      ++breaks;
    // A full last line has its break counted already; a shorter one has none and is added here. 35
    // values give 2 breaks plus 1, so 3 lines.
    EXPECT_EQ(breaks + (c.ends_with_break ? 0 : 1), c.lines) << c.length;
    // A full line is 17 cells of five characters, the last ending in a space.
    if (c.length > 17) {
      EXPECT_EQ(text.find("\r\n"), 85u) << c.length;
    }
  }
}

TEST(c_writer, every_byte_value_has_its_printf_cell) {
  for (int v = 0; v < 256; ++v) {
    // The second value keeps v from being the last, so its cell ends in a comma and a space and
    // not in };.
    const std::string text = listing({static_cast<std::uint8_t>(v), 0});
    char cell[8];
    std::snprintf(cell, sizeof cell, "%3d, ", v);
    EXPECT_EQ(text.substr(0, 5), cell) << v;
  }
  EXPECT_EQ(listing({0, 99, 100}), "  0,  99, 100};");
}

TEST(c_writer, control_bytes_are_plain_values) {
  // End-of-file mark and line ends inside the data are only numbers.
  EXPECT_EQ(listing({26, 13, 10}), " 26,  13,  10};");
}

TEST(c_writer, every_line_ends_in_cr_lf) {
  const std::string text = format_declarations("LOGO", 1000) + listing(random_bytes(1000, 1));
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
    }
    if (text[i] == '\r') {
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
    }
  }
}

TEST(c_writer, blocks_of_any_size_give_the_same_text) {
  // 872 values make 51 full lines and 5 more. Blocks of 289 end exactly at a line's end, blocks of
  // 16 or 18 drift across the columns, and 867 then 1 splits right after the last full line.
  const bytes data = random_bytes(3 * 17 * 17 + 5, 2);
  const std::string whole = printf_listing(data);
  const std::vector<std::vector<std::size_t>> splits = {
      {1}, {2}, {16}, {17}, {18}, {33}, {34}, {35}, {1, 16, 17, 18, 100}, {289}, {867, 1}};
  for (const auto& sizes : splits) {
    EXPECT_EQ(listing_in_blocks(data, sizes), whole) << "first block " << sizes[0];
  }
}

TEST(c_writer, text_stays_within_its_bound) {
  // Every block size from 0 to a few lines, starting at every column.
  const bytes data = random_bytes(60, 3);
  for (int column = 0; column <= LINE_LIMIT; ++column) {
    for (std::size_t n = 0; n <= data.size(); ++n) {
      // One value more than the block holds is left, so the block does not close the array and its
      // values all carry separators.
      listing_state state{static_cast<std::int64_t>(n) + 1, column};
      std::vector<char> out(listing_text_bound(n) + 16, '#');
      const std::size_t length = format_values(data.data(), n, state, out.data());
      EXPECT_LE(length + FORMAT_SLACK, listing_text_bound(n)) << n << " at " << column;
      for (std::size_t i = listing_text_bound(n); i < out.size(); ++i)
        ASSERT_EQ(out[i], '#') << "wrote past the bound: " << n << " at " << column;
    }
  }
}

// Directories and dots are replaced, not cut off. In x/9 the digit is not in front and gets no
// extra underscore; the two bytes after caf give one underscore each.
TEST(c_identifier, mends_names_into_c_identifiers) {
  const struct {
    const char* base_name;
    const char* identifier;
  } cases[] = {
      {"TITLE", "TITLE"},     {"my-pic", "my_pic"},   {"9lives", "_9lives"},
      {".hidden", "_hidden"}, {"sub/dir.d/LOGO", "sub_dir_d_LOGO"},
      {"x/9", "x_9"},         {"under_score1", "under_score1"},
      {"caf\xc3\xa9", "caf__"}, {"", "_"},
  };
  for (const auto& c : cases) EXPECT_EQ(c_identifier(c.base_name), c.identifier) << c.base_name;
}


// Every byte, inside a name and in front: the letters, digits and the
// underscore stay, every other byte becomes '_', and a digit in front gets
// an underscore before it.
TEST(c_identifier, keeps_exactly_letters_digits_and_underscores) {
  const std::string kept = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
  const std::string digits = "0123456789";
  for (int c = 1; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    const bool keep = kept.find(byte) != std::string::npos;
    const bool digit = digits.find(byte) != std::string::npos;
    EXPECT_EQ(c_identifier(std::string("x") + byte + "y"),
              std::string("x") + (keep ? byte : '_') + "y") << c;
    // Here the byte is the whole name: 7 gives _7, while a dot gives a single underscore, which
    // may already start an identifier.
    EXPECT_EQ(c_identifier(std::string(1, byte)),
              digit ? std::string("_") + byte : std::string(1, keep ? byte : '_'))
        << c;
  }
  EXPECT_EQ(c_identifier(""), "_");
}

TEST(format_values, lists_no_more_than_what_is_left) {
  const bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
  // Eight values are offered but only three are left, so the text closes after the third and the
  // column stays at 3.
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
        // A listing never contains #, so a changed filler byte means a write outside the bound.
        // Column 16 is tried because the next value there is the 17th and completes the line.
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
  // With no values the pointer may be null, and with 20 still left the array must not be closed.
  EXPECT_EQ(format_values(nullptr, 0, state, out), 0u);
  EXPECT_EQ(state.values_left, 20);
  EXPECT_EQ(state.column, 5);
}

}  // namespace
