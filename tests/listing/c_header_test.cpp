// The header cgapcx header writes, with literal expectations: its guard,
// each picture's declarations, and comments that cannot end early.
#include "c_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(c_header, the_guard_is_the_name_in_capitals_without_leading_underscores) {
  const struct {
    const char* name;
    const char* guard;
  } cases[] = {
      {"pictures.h", "PCXARRAY_PICTURES_H"},
      {"art/pictures.h", "PCXARRAY_ART_PICTURES_H"},
      {"_x.h", "PCXARRAY_X_H"},
      {"__a_b", "PCXARRAY_A_B"},
      {"a", "PCXARRAY_A"},
      {"__", "PCXARRAY_"},
      {"2.h", "PCXARRAY_2_H"},
      {"..h", "PCXARRAY_H"},
  };
  for (const auto& c : cases) EXPECT_EQ(header_guard(c.name), c.guard) << c.name;
}

// The fixed part of every header, between its first comment and the
// declarations.
const std::string FAR_DEFINITION =
    "#ifndef PCXARRAY_FAR\n"
    "#if defined(__TURBOC__) || defined(__BORLANDC__) || defined(M_I86) || \\\n"
    "    (defined(_MSC_VER) && defined(_M_I86)) || (defined(__WATCOMC__) && defined(__I86__))\n"
    "#define PCXARRAY_FAR far\n"
    "#else\n"
    "#define PCXARRAY_FAR\n"
    "#endif\n"
    "#endif\n";

TEST(c_header, declares_each_picture_with_its_mode_or_why_it_has_none) {
  std::vector<header_picture> pictures(2);
  pictures[0].label = "art/title.png */ x";
  pictures[0].symbol = "TITLE";
  pictures[0].cga = header_picture::screen{6, 0x0E, "foreground 14 */"};
  pictures[1].label = "*/*/";
  pictures[1].symbol = "plain";
  pictures[1].why_none = "no palette */ here";
  EXPECT_EQ(format_header("my*/.h", pictures),
            "/* my* /.h: the pictures that pcxarray converts, declared by cgapcx header.\n"
            "   Made with the pictures; do not edit. */\n"
            "#ifndef PCXARRAY_MY___H\n#define PCXARRAY_MY___H\n\n"
            "/* The arrays are far data on 16-bit DOS compilers, which know the keyword;\n"
            "   elsewhere, the generated sources are compiled with far defined away. */\n" +
                FAR_DEFINITION +
                "\n/* art/title.png * / x */\nextern int TITLE_SIZE;\n"
                "extern unsigned char PCXARRAY_FAR TITLE[];\n"
                "/* foreground 14 * / */\n#define TITLE_CGA_MODE 6\n"
                "#define TITLE_CGA_COLOUR_SELECT 0x0E\n"
                "\n/* * /* / */\nextern int plain_SIZE;\n"
                "extern unsigned char PCXARRAY_FAR plain[];\n"
                "/* No plain_CGA_MODE or plain_CGA_COLOUR_SELECT:\n   no palette * / here. */\n"
                "\n#endif\n");
}

TEST(c_header, declares_a_palette_picture_and_one_without_a_mode) {
  std::vector<header_picture> pictures(2);
  pictures[0].label = "art/title.png";
  pictures[0].symbol = "title";
  pictures[0].cga = header_picture::screen{4, 0x30, "palette 1 high, background 0"};
  pictures[1].label = "a*/b.PCX";
  pictures[1].symbol = "b";
  pictures[1].why_none = "none */ here";
  EXPECT_EQ(format_header("pictures.h", pictures),
            "/* pictures.h: the pictures that pcxarray converts, declared by cgapcx header.\n"
            "   Made with the pictures; do not edit. */\n"
            "#ifndef PCXARRAY_PICTURES_H\n"
            "#define PCXARRAY_PICTURES_H\n"
            "\n"
            "/* The arrays are far data on 16-bit DOS compilers, which know the keyword;\n"
            "   elsewhere, the generated sources are compiled with far defined away. */\n"
            "#ifndef PCXARRAY_FAR\n"
            "#if defined(__TURBOC__) || defined(__BORLANDC__) || defined(M_I86) || \\\n"
            "    (defined(_MSC_VER) && defined(_M_I86)) || (defined(__WATCOMC__) && "
            "defined(__I86__))\n"
            "#define PCXARRAY_FAR far\n"
            "#else\n"
            "#define PCXARRAY_FAR\n"
            "#endif\n"
            "#endif\n"
            "\n"
            "/* art/title.png */\n"
            "extern int title_SIZE;\n"
            "extern unsigned char PCXARRAY_FAR title[];\n"
            "/* palette 1 high, background 0 */\n"
            "#define title_CGA_MODE 4\n"
            "#define title_CGA_COLOUR_SELECT 0x30\n"
            "\n"
            "/* a* /b.PCX */\n"
            "extern int b_SIZE;\n"
            "extern unsigned char PCXARRAY_FAR b[];\n"
            "/* No b_CGA_MODE or b_CGA_COLOUR_SELECT:\n"
            "   none * / here. */\n"
            "\n"
            "#endif\n");
}

TEST(c_header, colour_select_values_are_two_hexadecimal_digits) {
  const struct {
    unsigned value;
    const char* text;
  } cases[] = {{0x00, "0x00"}, {0x30, "0x30"}, {0x3F, "0x3F"}, {0x1A5, "0xA5"}};
  for (const auto& c : cases) {
    header_picture p;
    p.label = "p";
    p.symbol = "p";
    p.cga = header_picture::screen{4, c.value, "d"};
    const std::string text = format_header("p.h", {p});
    EXPECT_NE(text.find(std::string("#define p_CGA_COLOUR_SELECT ") + c.text + "\n"),
              std::string::npos)
        << text;
  }
}

}  // namespace
