#include "png.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <stb_image.h>
#include <stb_image_write.h>

namespace {

constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

image_result refused(std::string why) {
  image_result r;
  r.error = std::move(why);
  return r;
}

// stb_image's reason for its last failure, which is null when the failure
// was its first allocation.
std::string stb_failure() {
  const char* why = stbi_failure_reason();
  if (why == nullptr || std::strcmp(why, "outofmem") == 0) return "Cannot allocate memory";
  return std::string("bad PNG: ") + why;
}

void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool looks_like_png(const std::uint8_t* data, std::size_t n) {
  return n >= sizeof PNG_SIGNATURE && std::memcmp(data, PNG_SIGNATURE, sizeof PNG_SIGNATURE) == 0;
}

image_result read_png(const std::uint8_t* data, std::size_t n) {
  if (!looks_like_png(data, n)) return refused("not a PNG picture");
  if (n > static_cast<std::size_t>(INT32_MAX)) return refused("too large a file");
  const int length = static_cast<int>(n);
  // The size from the first chunk, IHDR, read here so that a zero or huge
  // size gets its own message; stb_image only says that it failed.
  if (n < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return refused("bad PNG: no IHDR chunk");
  const auto word = [data](std::size_t at) {
    return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
           std::uint32_t{data[at + 2]} << 8 | data[at + 3];
  };
  const std::uint32_t declared_width = word(16), declared_height = word(20);
  const std::string size = std::to_string(declared_width) + " x " + std::to_string(declared_height);
  if (declared_width == 0 || declared_height == 0) return refused("bad PNG: zero width or height");
  if (declared_width > MAX_IMAGE_SIDE || declared_height > MAX_IMAGE_SIDE ||
      std::size_t{declared_width} * declared_height > MAX_IMAGE_PIXELS)
    return refused("too large: " + size);
  // stb_image allocates what a chunk's length says before it reads the
  // chunk, so a few bytes could make it ask for gigabytes: every chunk must
  // lie within the file.
  for (std::size_t at = 8; at < n;) {
    if (n - at < 12) return refused("bad PNG: truncated in a chunk header");
    const std::uint32_t chunk_length = word(at);
    const std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
    if (chunk_length > n - at - 12)
      return refused("bad PNG: truncated (its " + type + " chunk runs past the end)");
    at += std::size_t{chunk_length} + 12;
    if (type == "IEND") break;
  }
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels))
    return refused(stb_failure());
  int w = 0, h = 0, got = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &got, 4);
  if (pixels == nullptr) return refused(stb_failure());
  image_result r;
  r.image.width = w;
  r.image.height = h;
  const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  r.image.pixels.resize(count);
  r.image.alpha.resize(count);
  bool opaque = true;
  for (std::size_t i = 0; i < count; ++i) {
    const stbi_uc* p = pixels + 4 * i;
    r.image.pixels[i] = {p[0], p[1], p[2]};
    r.image.alpha[i] = p[3];
    opaque = opaque && p[3] == 255;
  }
  stbi_image_free(pixels);
  if (opaque) r.image.alpha.clear();
  return r;
}

std::vector<std::uint8_t> write_png(const rgb_image& image) {
  std::vector<std::uint8_t> raw(image.pixels.size() * 3);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    raw[3 * i] = image.pixels[i].r;
    raw[3 * i + 1] = image.pixels[i].g;
    raw[3 * i + 2] = image.pixels[i].b;
  }
  std::vector<std::uint8_t> out;
  if (stbi_write_png_to_func(append, &out, image.width, image.height, 3, raw.data(),
                             image.width * 3) == 0)
    out.clear();
  return out;
}
