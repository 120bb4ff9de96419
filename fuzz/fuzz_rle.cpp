// Arbitrary bytes through the run-length decoder, against a plain decoder
// that grows its output a byte at a time, and through cgapcx check as a
// whole picture. The first two bytes choose the line size and the line
// count of the decode; the rest is the encoded data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "picture_check.h"
#include "pcx_header.h"
#include "rle.h"

namespace {

// Aborting, rather than returning an error, is what makes libFuzzer stop and keep the input that
// broke the rule.
void expect(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "fuzz_rle: %s\n", what);
    std::abort();
  }
}

// What the decoder below measures: used counts encoded bytes consumed, across the runs that spill
// over a line end, zero the runs of length 0.
struct plain_result {
  std::vector<std::uint8_t> pixels;
  std::size_t used = 0;
  std::size_t across = 0;
  std::size_t zero = 0;
};

// Needs line_bytes above 0, since it divides by it. Stops when the picture is full or the data
// ends, so pixels may come back shorter than line_bytes * lines.
plain_result plain_decode(const std::uint8_t* in, std::size_t n, std::size_t line_bytes,
                          std::size_t lines) {
  plain_result r;
  const std::size_t total = line_bytes * lines;
  std::size_t at = 0;
  while (r.pixels.size() < total && at < n) {
    std::size_t count = 1;
    std::uint8_t value = in[at];
    if (value >= 0xC0) {
      // A run code with no value byte after it is left unconsumed, so used stops in front of it.
      if (at + 1 == n) break;
      count = value & 0x3Fu;
      value = in[at + 1];
      at += 2;
    } else {
      at += 1;
    }
    // Such a run still consumes its two bytes, so the loop moves on without adding a pixel.
    if (count == 0) ++r.zero;
    const std::size_t line = r.pixels.size() / line_bytes;
    bool crossed = false;
    for (std::size_t i = 0; i < count; ++i) {
      // Tested before each push, so a run ending exactly at a line end does not count. With 4-byte
      // lines and 2 pixels present, a run of 2 stays inside; a run of 3 crosses at its third byte.
      if (r.pixels.size() / line_bytes != line) crossed = true;
      if (r.pixels.size() < total)
        r.pixels.push_back(value);
      else
        crossed = true;
    }
    if (crossed) ++r.across;
  }
  r.used = at;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 2) {
    // Gives 1 to 160 bytes a line and, below, 1 to 200 lines, so neither is zero and the picture
    // is at most 32000 bytes.
    const std::size_t line_bytes = 1 + data[0] % 160u;
    const std::size_t lines = 1 + data[1] % 200u;
    const std::uint8_t* in = data + 2;
    const std::size_t n = size - 2;
    const rle_decoded d = decode_rle(in, n, line_bytes, lines);
    const plain_result p = plain_decode(in, n, line_bytes, lines);
    const std::size_t total = line_bytes * lines;
    expect(d.pixels.size() == total, "the pixel buffer is not lines * line_bytes");
    expect(p.pixels.empty() || std::memcmp(d.pixels.data(), p.pixels.data(), p.pixels.size()) == 0,
           "the pixels differ from the plain decoder's");
    for (std::size_t i = p.pixels.size(); i < total; ++i)
      expect(d.pixels[i] == 0, "a pixel past the data's end is not 0");
    expect(d.decoded == p.pixels.size(), "decoded is not the bytes filled");
    expect(d.truncated == (p.pixels.size() < total), "truncated is wrong");
    expect(d.lines_complete == p.pixels.size() / line_bytes, "lines_complete is wrong");
    expect(d.used == p.used, "used differs from the plain decoder's");
    // Truncated data reports 0 trailing bytes even when a lone run code was left unconsumed.
    expect(d.trailing == (d.truncated ? 0 : n - d.used), "trailing is wrong");
    expect(d.runs_across_lines == p.across, "runs across lines miscounted");
    expect(d.zero_runs == p.zero, "zero-length runs miscounted");
    expect(d.runs_across_lines == 0 || d.first_run_across < d.used,
           "a run's offset is out of range");
    // The offset is used as an index only when a zero run was counted; 0xC0 is the one code whose
    // low six bits give length 0.
    expect(d.zero_runs == 0 || in[d.first_zero_run] == 0xC0, "a zero run's offset is not 0xC0");
  }

  // The whole input as a picture: the verdict is pcxarray's, every finding
  // one line.
  std::uint8_t raw[PCX_HEADER_SIZE];
  // Header bytes missing from a short input read as 255.
  std::memset(raw, 0xFF, sizeof raw);
  if (size > 0) std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);
  const check_result r = check_picture("fuzz.pcx", data, size, size);
  expect(r.accepted == header_accepted(read_pcx_header(raw)), "check disagrees with pcxarray");
  expect(!r.sound || r.accepted, "a refused picture was called sound");
  expect(r.accepted == r.failed_fields.empty(), "failed fields and the verdict disagree");
  expect(!r.lines.empty(), "a picture with nothing said of it");
  for (const std::string& line : r.lines)
    expect(!line.empty() && line.find('\n') == std::string::npos, "a finding that is not one line");
  return 0;
}
