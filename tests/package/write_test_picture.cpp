// write_test_picture OUTPUT accepted|refused [BYTE...]: writes a 320 x 200
// CGA PCX header followed by the given data bytes, for the package and Make
// tests that run pcxarray through a build. "refused" breaks one header rule
// (the manufacturer byte), so pcxarray turns the picture down.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "test_picture.h"

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[2], "accepted") != 0 && std::strcmp(argv[2], "refused") != 0)) {
    std::fprintf(stderr, "usage: write_test_picture OUTPUT accepted|refused [BYTE...]\n");
    return 2;
  }
  bytes data;
  for (int i = 3; i < argc; ++i)
    data.push_back(static_cast<std::uint8_t>(std::strtoul(argv[i], nullptr, 0)));
  bytes pcx = picture(data);
  if (std::strcmp(argv[2], "refused") == 0) pcx[0] = 0;

  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(pcx.data(), 1, pcx.size(), f) == pcx.size();
  if (std::fclose(f) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
