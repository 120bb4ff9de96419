#include "picture_file.h"

#include "test_support.h"

namespace {

class header_file_test : public temp_dir_test {};

TEST_F(header_file_test, short_files_read_as_padded_with_255) {
  // A file that ends before offset 68 loses the high byte of bytes_per_line
  // at least; from 68 bytes on every tested field is present.
  const struct {
    std::size_t size;
    int expected;
  } cases[] = {{0, -1}, {1, -1}, {66, -1}, {67, -1}, {68, 0}, {127, 0}, {128, 0}};
  for (const auto& c : cases) {
    bytes h = valid_header();
    h.resize(c.size);
    const auto path = dir / ("short" + std::to_string(c.size) + ".pcx");
    write_file(path, h);
    EXPECT_EQ(check_pcx_header(path.string().c_str()), c.expected) << c.size << " bytes";
  }
}

TEST_F(header_file_test, reads_only_the_header_of_a_picture) {
  const auto path = dir / "LOGO.PCX";
  write_file(path, picture(bytes(5000, 0xFF)));
  EXPECT_EQ(check_pcx_header(path.string().c_str()), 0);

  bytes refused = picture(bytes(5000, 0));
  refused[66] = 40;
  write_file(path, refused);
  EXPECT_EQ(check_pcx_header(path.string().c_str()), -1);
}

TEST_F(header_file_test, refuses_what_cannot_be_read) {
  EXPECT_EQ(check_pcx_header((dir / "missing.pcx").string().c_str()), -1);
  EXPECT_EQ(check_pcx_header(dir.string().c_str()), -1);
}

}  // namespace
