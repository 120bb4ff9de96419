// The C names of the base names pcxarray derives from the picture's name.
#include "convert.h"

#include "test_support.h"

namespace {

TEST(symbol_name, names_the_file_part_alone) {
  EXPECT_EQ(symbol_name("dir/"), "_");
  EXPECT_EQ(symbol_name("a/b/0"), "_0");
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
