// PNG in and out, from and to memory, through stb_image and
// stb_image_write. Pure: bytes in, pixels out, and back.
#ifndef IMAGE_PNG_H
#define IMAGE_PNG_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image.h"

// True when the bytes start with the PNG signature.
bool looks_like_png(const std::uint8_t* data, std::size_t n);

// A PNG of any colour type and bit depth (16 bits are cut to 8), with its
// opacity when it has any. The declared size is checked against
// MAX_IMAGE_SIDE and MAX_IMAGE_PIXELS before anything is decoded.
image_result read_png(const std::uint8_t* data, std::size_t n);

// An opaque RGB PNG of the picture; empty when the encoder fails, which it
// does only when memory runs out.
std::vector<std::uint8_t> write_png(const rgb_image& image);

#endif
