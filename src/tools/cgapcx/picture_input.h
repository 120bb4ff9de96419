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

// What an existing file is by its first bytes: "a PNG", "a PCX", "a JPEG",
// "a GIF", "a BMP", "empty" or "something else"; empty when there is no
// regular file of that name to read.
std::string file_kind(const std::string& name);

// Why a command must not write `output`: its name does not end in
// `extension` (any case), or a file of another kind (`kind` as file_kind
// says it) is there. `usage` is the command line to suggest.
struct output_refusal {
  std::string why;
  bool usage = false;  // a usage error, not a failure
};
output_refusal refuse_output(const std::string& output, const char* extension, const char* kind,
                             const char* usage);

#endif
