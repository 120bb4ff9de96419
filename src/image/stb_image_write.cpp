// The implementation of stb_image_write.h, compiled here and nowhere else, without
// this project's warning flags, which the library is not written to.
#include <cstdlib>
#include <new>

// The encoder grows its buffers without looking at what realloc returns,
// and would write past them when memory runs out: a failed allocation
// throws instead, which the tool reports, before the encoder goes on.
namespace {

void* allocated(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

#define STBIW_MALLOC(size) allocated(std::malloc(size))
#define STBIW_REALLOC(p, size) allocated(std::realloc(p, size))
#define STBIW_FREE(p) std::free(p)
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
