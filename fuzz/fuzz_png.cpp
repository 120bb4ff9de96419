// The PNG reader on any bytes: it reads a picture or gives a reason, never
// crashes or allocates without bound; what it reads goes through the rest
// of cgapcx make, and writes back to a PNG that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "make_pipeline.h"
#include "png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const image_result r = read_png(data, size);
  if (!r.error.empty()) {
    if (!r.image.pixels.empty()) std::abort();
    return 0;
  }
  check_image(r.image);
  if (r.image.pixels.size() <= 64 * 64) {
    const std::vector<std::uint8_t> png = write_png(r.image);
    const image_result back = read_png(png.data(), png.size());
    if (!back.error.empty() || !(back.image.pixels == r.image.pixels)) std::abort();
  }
  run_make_pipeline(r.image, size > 0 ? data[size - 1] : 0);
  return 0;
}
