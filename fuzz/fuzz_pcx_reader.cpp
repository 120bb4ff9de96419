// The reader of every PCX layout on any bytes: it reads a picture or gives
// a reason, never crashes or allocates without bound, and what it reads
// goes through the rest of cgapcx make.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "make_pipeline.h"
#include "pcx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pcx_picture p = read_pcx(data, size, screen_defaults());
  if (!p.error.empty()) {
    if (!p.image.pixels.empty()) std::abort();
    return 0;
  }
  if (!p.indices.empty() && p.indices.size() != p.image.pixels.size()) std::abort();
  run_make_pipeline(p.image, size > 0 ? data[size - 1] : 0);
  return 0;
}
