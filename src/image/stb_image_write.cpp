// The implementation of stb_image_write.h, compiled here and nowhere else, without
// this project's warning flags, which the library is not written to.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
