// Reading the picture a subcommand is given, PNG or PCX, for the drivers:
// first what its header says, so that a picture refused for its format or
// size costs a few bytes read, then the rest, only as far as the format can
// need.
#ifndef CGAPCX_PICTURE_INPUT_H
#define CGAPCX_PICTURE_INPUT_H

#include <string>

#include "files.h"
#include "pcx_reader.h"
#include "png.h"

class picture_source {
 public:
  // Opens the picture and reads its header: the error (not a PNG or PCX,
  // or a header that its reader refuses), or empty.
  std::string open(const std::string& name);
  bool png() const { return png_; }
  // The size the header declares.
  int width() const { return width_; }
  int height() const { return height_; }
  // A PCX picture's header.
  const pcx_header& header() const { return header_; }
  // Reads the rest of the picture, at most the format's bound of bytes, and
  // decodes it. For a PNG only `image` (or `error`) is set.
  pcx_picture decode();

 private:
  input_reader file_;
  bool png_ = false;
  png_header png_header_;
  pcx_header header_{};
  int width_ = 0, height_ = 0;
};

#endif
