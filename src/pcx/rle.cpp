#include "rle.h"

#include <algorithm>

#include "pcx_header.h"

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

void encode_rle_line(const std::uint8_t* line, std::size_t n, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = 1;
    while (i + run < n && run < MAX_RUN && line[i + run] == line[i]) ++run;
    if (run > 1 || line[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}
