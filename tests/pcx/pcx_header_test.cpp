/*
 * Checks how a PCX header is read from raw bytes and which headers pass as CGA pictures. The
 * acceptance tests start from valid_header, overwrite some bytes and send the result through
 * read_pcx_header to header_accepted. The rule tests go through HEADER_RULES entry by entry
 * instead, and pin the table's order, the field a rule reads and the values it takes. Words lie
 * low byte first, so the tests write their two halves separately.
 */
#include "pcx_header.h"

#include <cstring>
#include <iterator>

#include "test_support.h"

namespace {

// Copies the header into a plain array for read_pcx_header. h must hold at least PCX_HEADER_SIZE
// bytes, since memcpy does not check its length.
bool accepted(const bytes& h) {
  std::uint8_t raw[PCX_HEADER_SIZE];
  std::memcpy(raw, h.data(), PCX_HEADER_SIZE);
  return header_accepted(read_pcx_header(raw));
}

// The first argument is the low byte: 0x3F and 0x01 give 63 + 256 = 319.
TEST(make_word, is_little_endian) {
  EXPECT_EQ(make_word(0x34, 0x12), 0x1234);
  EXPECT_EQ(make_word(0x3F, 0x01), 319);
  EXPECT_EQ(make_word(0xFF, 0xFF), 0xFFFF);
  EXPECT_EQ(make_word(0, 0), 0);
}

TEST(header_check, accepts_both_cga_layouts) {
  EXPECT_TRUE(accepted(valid_header(false)));
  EXPECT_TRUE(accepted(valid_header(true)));
}

TEST(header_check, reads_every_field_at_its_offset) {
  bytes h(PCX_HEADER_SIZE);
  // A byte's value is its own offset, so a field read from the wrong place shows a wrong number:
  // x_min has to be bytes 4 and 5, 0x0504.
  for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<std::uint8_t>(i);
  std::uint8_t raw[PCX_HEADER_SIZE];
  std::memcpy(raw, h.data(), PCX_HEADER_SIZE);
  const pcx_header r = read_pcx_header(raw);
  EXPECT_EQ(r.manufacturer, 0);
  EXPECT_EQ(r.version, 1);
  EXPECT_EQ(r.encoding, 2);
  EXPECT_EQ(r.bits_per_pixel, 3);
  EXPECT_EQ(r.x_min, make_word(4, 5));
  EXPECT_EQ(r.y_min, make_word(6, 7));
  EXPECT_EQ(r.x_max, make_word(8, 9));
  EXPECT_EQ(r.y_max, make_word(10, 11));
  EXPECT_EQ(r.h_res, make_word(12, 13));
  EXPECT_EQ(r.v_res, make_word(14, 15));
  EXPECT_EQ(r.planes, 65);
  EXPECT_EQ(r.bytes_per_line, make_word(66, 67));
}

// One change to the valid 320 x 200 header per row: a byte, or a
// little-endian word when `word` is set.
struct header_case {
  const char* what;
  std::size_t at;
  // For a word the low byte goes to offset at and the high byte to at + 1: 639 becomes 0x7F at 8
  // and 0x02 at 9. Otherwise only the low byte is written.
  unsigned value;
  bool word;
  bool accepted;
};

// Some refused words keep the low byte of an allowed value, to catch a check that looks at that
// byte alone: 455 is 199 + 256, and 336 is 80 + 256. x_max 639 and h_res 640 are accepted although
// the other fields stay as they were.
const header_case header_cases[] = {
    {"manufacturer 0", 0, 0, false, false},
    {"manufacturer 11", 0, 11, false, false},
    {"version 0", 1, 0, false, true},
    {"version 0xEE", 1, 0xEE, false, true},
    {"version 255", 1, 255, false, true},
    {"encoding 0 (uncompressed)", 2, 0, false, false},
    {"encoding 2", 2, 2, false, false},
    {"bits_per_pixel 0", 3, 0, false, false},
    {"bits_per_pixel 1", 3, 1, false, true},
    {"bits_per_pixel 4", 3, 4, false, false},
    {"bits_per_pixel 8", 3, 8, false, false},
    {"x_min 1", 4, 1, true, false},
    {"x_min 256 (high byte)", 4, 256, true, false},
    {"y_min 1", 6, 1, true, false},
    {"y_min 256 (high byte)", 6, 256, true, false},
    {"x_max 318", 8, 318, true, false},
    {"x_max 320", 8, 320, true, false},
    {"x_max 639", 8, 639, true, true},
    {"x_max 63 (639 without its high byte)", 8, 639 & 0xFF, true, false},
    {"x_max 799", 8, 799, true, false},
    {"y_max 198", 10, 198, true, false},
    {"y_max 200", 10, 200, true, false},
    {"y_max 479", 10, 479, true, false},
    {"y_max 455 (199 with a high byte)", 10, 199 + 256, true, false},
    {"h_res 75 dpi", 12, 75, true, false},
    {"h_res 72 dpi", 12, 72, true, false},
    {"h_res 640", 12, 640, true, true},
    {"h_res 319", 12, 319, true, false},
    {"h_res 576 (320 with the wrong high byte)", 12, 320 + 256, true, false},
    {"v_res 75 dpi", 14, 75, true, false},
    {"v_res 199", 14, 199, true, false},
    {"v_res 480", 14, 480, true, false},
    {"planes 0", 65, 0, false, false},
    {"planes 3", 65, 3, false, false},
    {"planes 4", 65, 4, false, false},
    {"bytes_per_line 40", 66, 40, true, false},
    {"bytes_per_line 160", 66, 160, true, false},
    {"bytes_per_line 336 (80 with a high byte)", 66, 80 + 256, true, false},
    // Untested parts of the header may hold anything.
    {"colour map", 16, 0xFFFF, true, true},
    {"colour map end", 62, 0xFFFF, true, true},
    {"reserved byte", 64, 0xFF, false, true},
    {"rest of the header", 68, 0xFFFF, true, true},
    {"last header byte", 127, 0xFF, false, true},
};

TEST(header_check, each_rule_on_its_own) {
  for (const auto& c : header_cases) {
    // Starts from a new header per row, so that one row's change does not carry over into the
    // next.
    bytes h = valid_header();
    h[c.at] = static_cast<std::uint8_t>(c.value & 0xFF);
    if (c.word) h[c.at + 1] = static_cast<std::uint8_t>(c.value >> 8);
    EXPECT_EQ(accepted(h), c.accepted) << c.what;
  }
}

// Fields with two allowed values are judged singly, so a mix of the 320 and 640 layouts passes.
TEST(header_check, rules_do_not_depend_on_each_other) {
  bytes h = valid_header();  // 2 bits per pixel at 639 wide
  h[8] = 639 & 0xFF;
  h[9] = 639 >> 8;
  EXPECT_TRUE(accepted(h));

  h = valid_header(true);  // 1 bit per pixel, x_max 319, h_res 640
  h[8] = 319 & 0xFF;
  h[9] = 319 >> 8;
  EXPECT_TRUE(accepted(h));

  h = valid_header();  // two broken rules refuse as one does
  h[2] = 0;
  h[65] = 4;
  EXPECT_FALSE(accepted(h));
}

// The table that cgapcx explains refusals from: one rule per tested field, in
// the check's order, and a broken field fails its own rule and no other.
TEST(header_rules, one_rule_per_field_in_check_order) {
  const struct {
    const char* field;
    std::size_t at;
    bool word;
  } fields[] = {{"manufacturer", 0, false}, {"encoding", 2, false},
                {"bits_per_pixel", 3, false}, {"x_min", 4, true},
                {"y_min", 6, true},          {"x_max", 8, true},
                {"y_max", 10, true},         {"h_res", 12, true},
                {"v_res", 14, true},         {"planes", 65, false},
                {"bytes_per_line", 66, true}};
  // The loop indexes both tables with i, so unequal lengths have to stop the test.
  ASSERT_EQ(std::size(HEADER_RULES), std::size(fields));
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    EXPECT_STREQ(HEADER_RULES[i].field, fields[i].field);
    bytes h = valid_header();
    h[fields[i].at] = 77;  // no rule takes 77
    // The high byte has to be cleared too: x_max 319 is 0x013F, and changing only its low byte
    // would leave 0x014D, which is 333.
    if (fields[i].word) h[fields[i].at + 1] = 0;
    std::uint8_t raw[PCX_HEADER_SIZE];
    std::memcpy(raw, h.data(), PCX_HEADER_SIZE);
    const pcx_header header = read_pcx_header(raw);
    for (std::size_t j = 0; j < std::size(HEADER_RULES); ++j) {
      const header_rule& rule = HEADER_RULES[j];
      // Only the rule at i may fail; the others still see valid values.
      EXPECT_EQ(rule.holds(rule.value(header)), i != j) << fields[i].field << " / " << rule.field;
    }
    // Ties the rule's value function to the field at this offset, which a failed rule alone would
    // not prove.
    EXPECT_EQ(HEADER_RULES[i].value(header), 77u) << fields[i].field;
  }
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
    // A row out of order would hold one field's values against another field's rule, so the test
    // stops here.
    ASSERT_STREQ(rule.field, fields[i].field);
    for (unsigned v = 0; v < fields[i].limit; ++v) {
      const bool expected = std::find(fields[i].accepted.begin(), fields[i].accepted.end(), v) !=
                            fields[i].accepted.end();
      if (rule.holds(v) != expected) {
        ADD_FAILURE() << rule.field << " " << v;
        // One wrong value is enough to report for a field; going on could add thousands more.
        break;
      }
    }
  }
  // For instance a screen 800 wide, in either resolution word.
  bytes h = valid_header();
  // 800 is 3 * 256 + 32, so h_res gets the bytes 32 and 3.
  h[12] = 800 & 0xFF;
  h[13] = 800 >> 8;
  std::uint8_t raw[PCX_HEADER_SIZE];
  std::copy(h.begin(), h.end(), raw);
  EXPECT_FALSE(header_accepted(read_pcx_header(raw)));
}

}  // namespace
