// Fixtures shared by the tests: files read and written whole, and a fresh
// temporary directory per test.
#ifndef PCXARRAY_TEST_SUPPORT_H
#define PCXARRAY_TEST_SUPPORT_H

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_picture.h"

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <stdlib.h>

// The tests open their files with open() too, for raw bytes; Windows would
// open them in text mode, where 0x1A ends a file and CR LF reads as LF.
inline const int binary_file_mode = (_fmode = _O_BINARY);

// mkdtemp, which the Windows C library lacks.
inline char* mkdtemp(char* name_template) {
  if (_mktemp_s(name_template, std::strlen(name_template) + 1) != 0) return nullptr;
  return _mkdir(name_template) == 0 ? name_template : nullptr;
}
#endif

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

// n bytes the same for the same seed.
inline bytes random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(rng());
  return b;
}

#endif
