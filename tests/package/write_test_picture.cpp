// write_test_picture OUTPUT accepted|refused [BYTE...]: writes a 320 x 200
// CGA PCX header followed by the given data bytes, for the package and Make
// tests that run pcxarray through a build. "refused" breaks one header rule
// (the manufacturer byte), so pcxarray turns the picture down.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[2], "accepted") != 0 && std::strcmp(argv[2], "refused") != 0)) {
    std::fprintf(stderr, "usage: write_test_picture OUTPUT accepted|refused [BYTE...]\n");
    return 2;
  }
  std::vector<unsigned char> bytes(128, 0);
  const auto put_word = [&bytes](std::size_t at, unsigned value) {
    bytes[at] = static_cast<unsigned char>(value & 0xFF);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
  };
  bytes[0] = std::strcmp(argv[2], "accepted") == 0 ? 10 : 0;
  bytes[1] = 5;
  bytes[2] = 1;
  bytes[3] = 2;
  put_word(8, 319);
  put_word(10, 199);
  put_word(12, 320);
  put_word(14, 200);
  bytes[65] = 1;
  put_word(66, 80);
  for (int i = 3; i < argc; ++i)
    bytes.push_back(static_cast<unsigned char>(std::strtoul(argv[i], nullptr, 0)));

  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
