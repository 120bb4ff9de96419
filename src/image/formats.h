// What a picture file is by its first bytes, and the BMP, GIF (its first
// frame) and JPEG readers, through stb_image from memory with the checks
// the PNG reader makes: the size the header declares is held to
// MAX_IMAGE_SIDE and MAX_IMAGE_PIXELS before anything is decoded. Pure.
#ifndef IMAGE_FORMATS_H
#define IMAGE_FORMATS_H

#include <cstddef>
#include <cstdint>

#include "image.h"

enum class picture_format { unknown, png, pcx, bmp, gif, jpeg };

// By the signature: PNG's eight bytes, "BM", "GIF87a" or "GIF89a", FF D8 FF
// for JPEG, and the byte 10 that starts every PCX.
picture_format format_of(const std::uint8_t* data, std::size_t n);

// "PNG", "PCX", "BMP", "GIF", "JPEG", or "unknown".
const char* format_name(picture_format format);

// A BMP, GIF or JPEG, with its opacity when it has any; anything else is
// refused.
image_result read_stb_picture(const std::uint8_t* data, std::size_t n);

#endif
