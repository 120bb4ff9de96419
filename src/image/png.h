// PNG in, row by row through zlib, and out through stb_image_write. Pure:
// bytes in, pixels out, and back.
#ifndef IMAGE_PNG_H
#define IMAGE_PNG_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image.h"

// True when the bytes start with the PNG signature.
bool looks_like_png(const std::uint8_t* data, std::size_t n);

// What a PNG's first chunk, IHDR, declares: enough to refuse it for its
// size, or to bound what reading it takes, before either.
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

// The most bytes a PNG of this header holds: its inflated rows, a margin
// for poor compression and small chunks, and 16 MiB of other chunks.
std::size_t png_file_bound(const png_header& h);

// Where read_png takes a PNG's bytes from, piece by piece: fills up to `n`
// bytes of `out` and says how many, 0 at the end of the file; when reading
// fails it sets `why` and gives 0.
using png_bytes_from = std::function<std::size_t(std::uint8_t* out, std::size_t n, std::string& why)>;

// A PNG of any colour type and bit depth (16 bits are cut to 8), with its
// opacity when it has any. The header is checked as read_png_header does
// before anything else is read. The file is read a piece at a time and its
// rows decoded as their data comes, so that what is held is the picture,
// two rows and zlib's state. `size` is the file's size when known (a chunk
// that runs past it is refused at once), else SIZE_MAX. Every chunk's CRC
// and the image data's Adler-32 are checked (fuzzing builds skip both),
// and reading stops at IEND.
image_result read_png(const png_bytes_from& from, std::size_t size);
// The same, from memory.
image_result read_png(const std::uint8_t* data, std::size_t n);

// An opaque RGB PNG of the picture; empty when the encoder fails, which it
// does only when memory runs out.
std::vector<std::uint8_t> write_png(const rgb_image& image);

#endif
