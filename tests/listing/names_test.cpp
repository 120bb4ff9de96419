// The names a picture gives, against the table the CMake rule is held to
// too (the header's text is c_header_test's).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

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


}  // namespace
