// Reading the picture a subcommand is given, PNG or PCX, for the drivers.
#ifndef CGAPCX_PICTURE_INPUT_H
#define CGAPCX_PICTURE_INPUT_H

#include <cstddef>
#include <string>

#include "pcx_reader.h"

// The largest input file taken: far above any picture of MAX_IMAGE_PIXELS
// that a PNG or PCX writer makes.
constexpr std::size_t MAX_INPUT_BYTES = std::size_t{256} << 20;

// The picture in the file, PNG or PCX by its first bytes. For a PNG only
// `image` (or `error`) is set.
pcx_picture read_picture(const std::string& name);

#endif
