#include "rle.h"

#include <algorithm>

rle_decoded decode_rle(const std::uint8_t* in, std::size_t n, std::size_t line_bytes,
                       std::size_t lines) {
  rle_decoded d;
  const std::size_t total = line_bytes * lines;
  d.pixels.assign(total, 0);
  std::size_t out = 0;
  std::size_t at = 0;
  while (out < total && at < n) {
    const std::size_t start = at;
    std::size_t count = 1;
    std::uint8_t value = in[at++];
    if (value >= 0xC0) {
      if (at == n) {  // a count with no value after it
        at = start;
        break;
      }
      count = value & 0x3Fu;
      value = in[at++];
      if (count == 0 && d.zero_runs++ == 0) d.first_zero_run = start;
    }
    // A run that ends past its line's end: within the picture it goes on in
    // the next line; past the last line its excess is dropped.
    if (count > 1 && line_bytes > 0 && out / line_bytes != (out + count - 1) / line_bytes &&
        d.runs_across_lines++ == 0)
      d.first_run_across = start;
    const std::size_t put = std::min(count, total - out);
    std::fill_n(d.pixels.begin() + static_cast<std::ptrdiff_t>(out), put, value);
    out += put;
  }
  d.used = at;
  d.decoded = out;
  d.trailing = n - at;
  d.lines_complete = line_bytes == 0 ? lines : out / line_bytes;
  d.truncated = out < total;
  if (d.truncated) d.trailing = 0;
  return d;
}
