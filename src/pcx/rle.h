// PCX run-length coding, pure. Decoding: encoded bytes in, scan lines out,
// with what a strict decoder would object to. A byte of 0xC0 or above is a count in its
// low six bits, followed by the value to repeat; any other byte stands for
// itself.
#ifndef PCX_RLE_H
#define PCX_RLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct rle_decoded {
  // The decoded scan lines, line_bytes each, as many as were asked for; when
  // the data ends early the rest stays 0.
  std::vector<std::uint8_t> pixels;
  std::size_t lines_complete = 0;  // lines filled before the data ended
  std::size_t decoded = 0;         // bytes of the lines filled, at most all
  bool truncated = false;          // the data ended before the last line
  std::size_t used = 0;            // encoded bytes that went into the lines
  std::size_t trailing = 0;        // encoded bytes left after the last line
  // Runs that go on past the end of a line, and zero-length runs (0xC0):
  // the ZSoft decoder takes both, some others do not. The offsets are of the
  // first one in the encoded data, valid when the count is not 0.
  std::size_t runs_across_lines = 0;
  std::size_t first_run_across = 0;
  std::size_t zero_runs = 0;
  std::size_t first_zero_run = 0;
};

// Decodes `lines` lines of `line_bytes` bytes (all planes of a line together)
// from n encoded bytes. The pixel buffer is lines * line_bytes, allocated
// once: callers bound both before they call.
rle_decoded decode_rle(const std::uint8_t* in, std::size_t n, std::size_t line_bytes,
                       std::size_t lines);

// Appends the encoding of one scan line: runs of at most MAX_RUN, a byte of
// 0xC0 or above always as a run (even alone), single bytes below 0xC0 as
// themselves. Lines are encoded apart, so no run crosses a line's end.
void encode_rle_line(const std::uint8_t* line, std::size_t n, std::vector<std::uint8_t>& out);

#endif
