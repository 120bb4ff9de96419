// The implementation of stb_image_resize.h, compiled here and nowhere else, without
// this project's warning flags, which the library is not written to.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
