// The BMP, GIF and JPEG readers on any bytes: each reads a picture or gives
// a reason, never crashes or allocates without bound; what it reads goes
// through the rest of cgapcx make. The seeds in fuzz/corpus/fuzz_formats
// are tiny pictures written by ImageMagick, one of each kind (and a
// progressive JPEG).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats.h"
#include "make_pipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const image_result r = read_stb_picture(data, size);
  if (!r.error.empty()) {
    if (!r.image.pixels.empty()) std::abort();
    return 0;
  }
  check_image(r.image);
  run_make_pipeline(r.image, size > 0 ? data[size - 1] : 0);
  return 0;
}
