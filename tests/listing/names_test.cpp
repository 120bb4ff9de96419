// The names a picture gives, against the table the CMake rule is held to
// too, and the header text that cgapcx header writes, literally.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "c_header.h"
#include "names.h"

namespace {

// \n and \t stand for a line feed and a tab in the table.
std::string unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 1 < field.size() && (field[i + 1] == 'n' || field[i + 1] == 't')) {
      out += field[++i] == 'n' ? '\n' : '\t';
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
    fields.push_back(unescape(line.substr(at, tab - at)));
  fields.push_back(unescape(line.substr(at)));
  return fields;
}

TEST(names, follow_the_table_of_base_names) {
  std::ifstream table(BASE_NAMES_TABLE);
  ASSERT_TRUE(table) << BASE_NAMES_TABLE;
  int rows = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split_tabs(line);
    ASSERT_EQ(f.size(), 3u) << line;
    EXPECT_EQ(derive_base_name(f[0]), f[1]) << line;
    EXPECT_EQ(symbol_name(f[1]), f[2]) << line;
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

TEST(header_guard, is_the_name_in_capitals_as_an_identifier) {
  const struct {
    const char* name;
    const char* guard;
  } cases[] = {{"pictures.h", "PCXARRAY_PICTURES_H"},
               {"art/pictures.h", "PCXARRAY_ART_PICTURES_H"},
               {"_x.h", "PCXARRAY_X_H"},
               {"2.h", "PCXARRAY_2_H"},
               {"..h", "PCXARRAY_H"}};
  for (const auto& c : cases) EXPECT_EQ(header_guard(c.name), c.guard) << c.name;
}

TEST(format_header, declares_each_picture_with_its_mode_or_why_not) {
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

}  // namespace
