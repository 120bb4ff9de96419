// The POSIX half of the platform layer, called directly: what the tool's
// own runs never ask of it.
#include <cerrno>
#include <string>

#include "platform.h"
#include "test_support.h"

namespace {

class platform_test : public temp_dir_test {};

// The prefix names the tool whose file it is; the record that the signal
// handler removes holds at most 20 characters of it and the six letters.
TEST_F(platform_test, a_temporary_file_takes_a_prefix_of_at_most_20_characters) {
  platform::output_directory directory;
  ASSERT_EQ(directory.open(dir.string()), 0);
  {
    const std::string prefix(20, 'p');
    platform::temp_output temp(directory, "OUT.c", prefix.c_str());
    EXPECT_GE(temp.fd(), 0);
    EXPECT_EQ(temp.error(), 0);
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0].size(), 26u);
    EXPECT_EQ(entries()[0].substr(0, 20), prefix);
  }
  EXPECT_TRUE(entries().empty());
  {
    const std::string prefix(21, 'p');
    platform::temp_output temp(directory, "OUT.c", prefix.c_str());
    EXPECT_LT(temp.fd(), 0);
    EXPECT_EQ(temp.error(), ENAMETOOLONG);
  }
  EXPECT_TRUE(entries().empty());
}

}  // namespace
