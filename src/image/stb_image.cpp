// The implementation of stb_image.h, compiled here and nowhere else, without
// this project's warning flags, which the library is not written to.
// Only the BMP, GIF and JPEG decoders, from memory: no other decoder is
// reachable from outside input, and each is fuzzed. PNG has a decoder of
// its own (png.cpp).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>
