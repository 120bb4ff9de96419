#include "picture_input.h"

#include "cga_choice.h"
#include "files.h"
#include "png.h"

pcx_picture read_picture(const std::string& name) {
  pcx_picture p;
  const file_contents file = read_whole_file(name, MAX_INPUT_BYTES);
  if (!file.error.empty()) {
    p.error = file.error;
    return p;
  }
  const std::uint8_t* data = file.data.data();
  const std::size_t n = file.data.size();
  if (looks_like_png(data, n)) {
    image_result png = read_png(data, n);
    p.image = std::move(png.image);
    p.error = std::move(png.error);
    return p;
  }
  if (n > 0 && data[0] == 10) return read_pcx(data, n, screen_defaults());
  p.error = n == 0 ? "empty file" : "not a PNG or PCX picture";
  return p;
}
