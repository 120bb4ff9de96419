// Fixtures shared by the tests: a valid header built in code and a fresh
// temporary directory per test.
#ifndef PCXARRAY_TEST_SUPPORT_H
#define PCXARRAY_TEST_SUPPORT_H

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pcx_header.h"

using bytes = std::vector<std::uint8_t>;

// A 320 x 200 header at 2 bits per pixel, or its 640 x 200 counterpart at
// 1 bit per pixel, with every tested field right and the rest left at zero.
inline bytes valid_header(bool wide = false) {
  bytes h(PCX_HEADER_SIZE, 0);
  const auto put_word = [&h](std::size_t at, unsigned v) {
    h[at] = static_cast<std::uint8_t>(v & 0xFF);
    h[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = wide ? 1 : 2;
  put_word(8, wide ? 639 : 319);
  put_word(10, 199);
  put_word(12, wide ? 640 : 320);
  put_word(14, 200);
  h[65] = 1;
  put_word(66, 80);
  return h;
}

inline bytes picture(const bytes& data, bool wide = false) {
  const bytes h = valid_header(wide);
  bytes p(h.size() + data.size());
  std::copy(h.begin(), h.end(), p.begin());
  std::copy(data.begin(), data.end(), p.begin() + static_cast<std::ptrdiff_t>(h.size()));
  return p;
}

inline void write_file(const std::filesystem::path& path, const bytes& content) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
}

inline void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class temp_dir_test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path =
        (std::filesystem::temp_directory_path() / "pcxarray-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(&path[0]), nullptr);
    dir = path;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Every entry of the directory, so that a test can see that nothing was
  // added, removed or left behind.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir;
};

#endif
