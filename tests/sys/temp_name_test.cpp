// The temporary files' names: the prefix, then the seed written in base 36,
// lowest digit first, six digits of it.
#include <string>

#include "temp_name.h"
#include "test_support.h"

namespace {

TEST(temp_name, is_the_prefix_and_six_base_36_digits_of_the_seed) {
  const struct {
    const char* prefix;
    unsigned long long seed;
    const char* name;
  } cases[] = {
      {".pcxarray-", 0, ".pcxarray-aaaaaa"},
      {".pcxarray-", 1, ".pcxarray-baaaaa"},
      {".pcxarray-", 35, ".pcxarray-9aaaaa"},
      {".pcxarray-", 36, ".pcxarray-abaaaa"},
      {".cgapcx-", 36ULL * 36 * 36 * 36 * 36 * 36 - 1, ".cgapcx-999999"},
      // Digits past the sixth are dropped.
      {".cgapcx-", 36ULL * 36 * 36 * 36 * 36 * 36 + 37, ".cgapcx-bbaaaa"},
      {"", 2 + 3 * 36 + 25 * 36 * 36 * 36 * 36 * 36, "cdaaaz"},
  };
  for (const auto& c : cases) {
    // Filled, so that a missing NUL or a letter out of place shows.
    char name[platform::MAX_TEMP_PREFIX + platform::TEMP_LETTERS + 1 + 8];
    std::fill(std::begin(name), std::end(name), '#');
    platform::make_temp_name(name, c.prefix, c.seed);
    EXPECT_EQ(std::string(name), c.name) << c.seed;
  }
}

}  // namespace
