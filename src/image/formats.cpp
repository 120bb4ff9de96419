#include "formats.h"

#include <cstring>
#include <string>

#include <stb_image.h>

namespace {

image_result refused(std::string why) {
  image_result r;
  r.error = std::move(why);
  return r;
}

// stb_image's reason for its last failure, which is null when the failure
// was its first allocation.
std::string stb_failure(const char* format) {
  const char* why = stbi_failure_reason();
  if (why == nullptr || std::strcmp(why, "outofmem") == 0) return "Cannot allocate memory";
  return std::string("bad ") + format + ": " + why;
}

// stb_image builds each Huffman table of a JPEG into 257 places whatever
// its 16 counts add up to, so more than 256 codes write past the end: every
// DHT segment, between scans too, is checked first. And it decodes a scan
// with whichever of the eight tables the scan names, one that no DHT
// segment before it defined too, from memory never written: such a scan is
// refused as well. Empty when the tables are sound, else what is wrong.
std::string jpeg_tables_refusal(const std::uint8_t* data, std::size_t n) {
  const std::string too_many = "a Huffman table of more than 256 codes";
  bool defined[2][4] = {};  // by class (DC, AC) and number
  std::size_t at = 2;
  while (at + 1 < n) {
    if (data[at] != 0xFF) {  // entropy-coded data, up to the next marker
      ++at;
      continue;
    }
    const std::uint8_t marker = data[at + 1];
    if (marker == 0xFF || marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += marker == 0xFF ? 1 : 2;
      continue;
    }
    if (marker == 0xD9) return {};
    // A table cut short is read on from the bytes that follow: refused.
    if (at + 4 > n) return marker != 0xC4 ? std::string() : too_many;
    const std::size_t length = std::size_t{data[at + 2]} << 8 | data[at + 3];
    const std::size_t end = at + 2 + length;
    if (length < 2 || end > n) return marker != 0xC4 ? std::string() : too_many;
    if (marker == 0xC4) {
      for (std::size_t t = at + 4; t < end;) {
        if (t + 17 > end) return too_many;
        std::size_t codes = 0;
        for (std::size_t i = 1; i <= 16; ++i) codes += data[t + i];
        if (codes > 256) return too_many;
        // A class or number out of range stb refuses itself.
        if (data[t] >> 4 <= 1 && (data[t] & 15) <= 3) defined[data[t] >> 4][data[t] & 15] = true;
        t += 17 + codes;
      }
    }
    if (marker == 0xDA && length >= 3) {
      const std::size_t count = data[at + 4];
      const std::size_t after = at + 5 + 2 * count;  // Ss, Se, Ah and Al
      if (after + 3 <= end) {
        const bool dc = data[after] == 0 && data[after + 2] >> 4 == 0;  // not a refinement
        const bool ac = data[after + 1] > 0;
        for (std::size_t c = 0; c < count; ++c) {
          const std::uint8_t tables = data[at + 6 + 2 * c];
          if ((dc && (tables >> 4) <= 3 && !defined[0][tables >> 4]) ||
              (ac && (tables & 15) <= 3 && !defined[1][tables & 15]))
            return "a scan that uses a Huffman table no DHT segment defines";
        }
      }
    }
    at = end;
  }
  return {};
}

}  // namespace

picture_format format_of(const std::uint8_t* data, std::size_t n) {
  static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n >= 8 && std::memcmp(data, png, 8) == 0) return picture_format::png;
  if (n >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
    return picture_format::gif;
  if (n >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return picture_format::jpeg;
  if (n >= 2 && data[0] == 'B' && data[1] == 'M') return picture_format::bmp;
  if (n >= 1 && data[0] == 10) return picture_format::pcx;
  return picture_format::unknown;
}

const char* format_name(picture_format format) {
  switch (format) {
    case picture_format::png: return "PNG";
    case picture_format::pcx: return "PCX";
    case picture_format::bmp: return "BMP";
    case picture_format::gif: return "GIF";
    case picture_format::jpeg: return "JPEG";
    case picture_format::unknown: break;
  }
  return "unknown";
}

image_result read_stb_picture(const std::uint8_t* data, std::size_t n) {
  const picture_format format = format_of(data, n);
  if (format != picture_format::bmp && format != picture_format::gif &&
      format != picture_format::jpeg)
    return refused("not a BMP, GIF or JPEG picture");
  const char* name = format_name(format);
  if (n > static_cast<std::size_t>(INT32_MAX)) return refused("too large a file");
  const int length = static_cast<int>(n);
  if (format == picture_format::jpeg)
    if (const std::string why = jpeg_tables_refusal(data, n); !why.empty())
      return refused("bad JPEG: " + why);
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels))
    return refused(stb_failure(name));
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width <= 0 || height <= 0) return refused(std::string("bad ") + name + ": zero width or height");
  if (width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE ||
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > MAX_IMAGE_PIXELS)
    return refused("too large: " + size);
  int w = 0, h = 0, got = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &got, 4);
  if (pixels == nullptr) return refused(stb_failure(name));
  // The decoder's size must be the one checked.
  if (w != width || h != height) {
    stbi_image_free(pixels);
    return refused(std::string("bad ") + name + ": its size changed while it was decoded");
  }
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
