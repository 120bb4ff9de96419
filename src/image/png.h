// PNG in and out, from and to memory, through stb_image and
// stb_image_write. Pure: bytes in, pixels out, and back.
#ifndef IMAGE_PNG_H
#define IMAGE_PNG_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

// True when the bytes start with the PNG signature.
bool looks_like_png(const std::uint8_t* data, std::size_t n);

// What a PNG's first chunk, IHDR, declares: enough to refuse it for its
// size, or to bound what reading and decoding it take, before either.
struct png_header {
  std::uint32_t width = 0, height = 0;
  unsigned bit_depth = 0, colour_type = 0;
  bool interlaced = false;
  std::string error;  // empty when the header is sound
  unsigned channels() const;  // 1 to 4, by the colour type
};

// The first 33 bytes suffice: the signature and IHDR. Refuses a zero size
// and one beyond MAX_IMAGE_SIDE or MAX_IMAGE_PIXELS, and a bit depth that
// the colour type does not take.
png_header read_png_header(const std::uint8_t* data, std::size_t n);

// The most that decoding a PNG may take of memory: stb_image's copy of the
// compressed data, the inflated rows, the pixels at their own depth and
// their conversion to 4 channels.
constexpr std::size_t PNG_DECODE_BUDGET = std::size_t{256} << 20;

// What decoding a PNG of this header takes, by the estimate above, given
// the file's size.
std::size_t png_decode_need(const png_header& h, std::size_t file_size);

// Why decoding a PNG of this header and file size would exceed
// PNG_DECODE_BUDGET, or empty.
std::string png_budget_refusal(const png_header& h, std::size_t file_size);

// The most bytes a PNG of this header holds: its inflated rows, a margin
// for poor compression and small chunks, and 16 MiB of other chunks.
std::size_t png_file_bound(const png_header& h);

// A PNG of any colour type and bit depth (16 bits are cut to 8), with its
// opacity when it has any. The header is checked as read_png_header does,
// and the need against PNG_DECODE_BUDGET, before anything is decoded.
image_result read_png(const std::uint8_t* data, std::size_t n);

// An opaque RGB PNG of the picture; empty when the encoder fails, which it
// does only when memory runs out.
std::vector<std::uint8_t> write_png(const rgb_image& image);

#endif
