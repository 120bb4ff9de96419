// Reading the picture a subcommand is given, PNG, PCX, BMP, GIF or JPEG, for
// the drivers:
// first what its header says, so that a picture refused for its format or
// size costs a few bytes read, then the rest, only as far as the format can
// need.
#ifndef CGAPCX_PICTURE_INPUT_H
#define CGAPCX_PICTURE_INPUT_H

#include <string>

#include "files.h"
#include "pcx_reader.h"
#include "png.h"

// The most of a BMP, GIF or JPEG file that is read: a screen's worth of any
// of them is far smaller.
constexpr std::size_t OTHER_FORMAT_BYTES = std::size_t{64} << 20;

class picture_source {
 public:
  // Opens the picture and reads its header: the error (no picture of a kind
  // it reads, or a header that its reader refuses), or empty.
  std::string open(const std::string& name);
  bool png() const { return png_; }
  // The size the header declares; 0 for BMP, GIF and JPEG, whose size only
  // their decoder finds.
  int width() const { return width_; }
  int height() const { return height_; }
  // A PCX picture's header.
  const pcx_header& header() const { return header_; }
  // Reads the rest of the picture, at most the format's bound of bytes, and
  // decodes it. For any but a PCX only `image` (or `error`) is set.
  pcx_picture decode();

 private:
  input_reader file_;
  bool png_ = false;
  bool other_ = false;  // BMP, GIF or JPEG
  png_header png_header_;
  pcx_header header_{};
  int width_ = 0, height_ = 0;
};

// What an existing file is by its first bytes: "a PNG", "a PCX", "a JPEG",
// "a GIF", "a BMP", "empty" or "something else"; empty when there is no
// regular file of that name to read.
std::string file_kind(const std::string& name);

// Why a command must not write `output`: its name does not end in
// `extension` (any case), or a file of another kind (`kind` as file_kind
// says it) is there. `usage` is the command line to suggest.
struct output_name_check {
  std::string why;
  bool usage = false;  // a usage error, not a failure
};
output_name_check refuse_output(const std::string& output, const char* extension, const char* kind,
                             const char* usage);

#endif
