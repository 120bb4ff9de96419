// The C text of cgapcx sprites and tiles: arrays in pcxarray's layout, the
// record and its header, with literal expectations.
#include "c_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(c_record, arrays_break_their_lines_as_pcxarray_does) {
  // 17 values fill a line, whose break then ends the array; an 18th starts
  // a line of its own, which the array ends with one.
  const struct {
    std::size_t count;
    const char* text;
  } cases[] = {
      {1, "x[1]={\r\n  7};\r\n"},
      {17, "x[17]={\r\n  7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,"
           "   7,   7};\r\n"},
      {18, "x[18]={\r\n  7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,"
           "   7,   7, \r\n  7};\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c_array("x", std::vector<std::uint8_t>(c.count, 7)), c.text) << c.count;
  EXPECT_EQ(c_array("y", {0, 99, 255}), "y[3]={\r\n  0,  99, 255};\r\n");
}

// Words, such as a tile map's entries, in five places, 17 a line likewise.
TEST(c_record, word_arrays_break_their_lines_as_byte_arrays_do) {
  const struct {
    std::vector<unsigned> values;
    const char* text;
  } cases[] = {
      {{}, "m[0]={\r\n};\r\n"},
      {{0, 319, 65535}, "m[3]={\r\n    0,   319, 65535};\r\n"},
      {std::vector<unsigned>(17, 1),
       "m[17]={\r\n    1,     1,     1,     1,     1,     1,     1,     1,     1,     1,     1,"
       "     1,     1,     1,     1,     1,     1};\r\n"},
      {std::vector<unsigned>(18, 1),
       "m[18]={\r\n    1,     1,     1,     1,     1,     1,     1,     1,     1,     1,     1,"
       "     1,     1,     1,     1,     1,     1, \r\n    1};\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c_word_array("m", c.values), c.text) << c.values.size();
}

TEST(c_record, the_source_includes_its_header_and_the_header_declares_the_record) {
  c_record r;
  r.name = "ship";
  r.type = "cga_sprite";
  r.arrays = "A\r\n";
  r.initialiser = "1, 2";
  r.header_name = "ship-1.h";
  r.comment = "made here";
  EXPECT_EQ(c_record_source(r),
            "/* made here */\r\n#include \"ship-1.h\"\r\n\r\nA\r\n\r\n"
            "const cga_sprite ship = {1, 2};\r\n");
  EXPECT_EQ(c_record_header(r, {6, 0x0E, "foreground 14"}),
            "/* made here */\r\n#ifndef PCXARRAY_SHIP_1_H\r\n#define PCXARRAY_SHIP_1_H\r\n\r\n"
            "#include \"cga_sprite.h\"\r\n\r\n/* foreground 14 */\r\n"
            "#define ship_CGA_MODE 6\r\n#define ship_CGA_COLOUR_SELECT 0x0E\r\n\r\n"
            "extern const cga_sprite ship;\r\n\r\n#endif\r\n");
}


// Two full lines: a break after each, and none added at the end.
TEST(c_record, two_full_lines_end_with_the_second_ones_break) {
  const std::string bytes_line =
      "  7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7,   7";
  EXPECT_EQ(c_array("x", std::vector<std::uint8_t>(34, 7)),
            "x[34]={\r\n" + bytes_line + ", \r\n" + bytes_line + "};\r\n");
  const std::string words_line =
      "    1,     1,     1,     1,     1,     1,     1,     1,     1,     1,     1,     1,     1,"
      "     1,     1,     1,     1";
  EXPECT_EQ(c_word_array("m", std::vector<unsigned>(34, 1)),
            "m[34]={\r\n" + words_line + ", \r\n" + words_line + "};\r\n");
}

// Only the low byte of a colour-select value is a port's value.
TEST(c_record, the_colour_select_value_is_two_hexadecimal_digits) {
  c_record r;
  r.name = "t";
  r.type = "cga_tilemap";
  r.header_name = "t.h";
  r.comment = "c";
  const std::string header = c_record_header(r, {4, 0x1B0, "d"});
  EXPECT_NE(header.find("#define t_CGA_COLOUR_SELECT 0xB0\r\n"), std::string::npos) << header;
  EXPECT_NE(header.find("#define t_CGA_MODE 4\r\n"), std::string::npos) << header;
}

}  // namespace
