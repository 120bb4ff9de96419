// write_test_png OUTPUT WIDTH HEIGHT COLOUR...: writes a PNG of upright
// bands, one per colour (an RGBI index, 0..15), left to right, for the tests
// that take PNG pictures through a build.
#include <cstdio>
#include <cstdlib>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "cga_choice.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: write_test_png OUTPUT WIDTH HEIGHT COLOUR...\n");
    return 2;
  }
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  const int bands = argc - 4;
  if (width < bands || height < 1) {
    std::fprintf(stderr, "write_test_png: %d x %d has no room for %d bands\n", width, height,
                 bands);
    return 2;
  }
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const rgb colour = RGBI_COLOURS[std::atoi(argv[4 + x * bands / width]) & 15];
      unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  if (stbi_write_png(argv[1], width, height, 3, pixels.data(), width * 3) == 0) {
    std::fprintf(stderr, "write_test_png: %s: cannot write\n", argv[1]);
    return 1;
  }
  return 0;
}
