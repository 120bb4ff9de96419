// The 128-byte PCX header and the rules that admit only the CGA layouts
// 320 x 200 at 2 bits per pixel and 640 x 200 at 1 bit per pixel.
#ifndef PCX_PCX_HEADER_H
#define PCX_PCX_HEADER_H

#include <cstddef>
#include <cstdint>

constexpr std::size_t PCX_HEADER_SIZE = 128;

// The sizes of the format that every reader and writer shares.
constexpr std::size_t COLOUR_MAP_OFFSET = 16;  // the 16-entry map of RGB triples
constexpr std::size_t COLOUR_MAP_SIZE = 48;
constexpr std::size_t CGA_LINE_BYTES = 80;     // one line of either CGA layout
constexpr std::size_t CGA_LINES = 200;
constexpr std::size_t MAX_RUN = 63;            // the most one run-length pair repeats
// A 256-colour palette after the data: the mark 0x0C, then 256 RGB triples.
constexpr std::size_t VGA_PALETTE_SIZE = 769;
constexpr std::uint8_t VGA_PALETTE_MARK = 0x0C;

// The fields the check looks at, decoded from the raw header bytes. Words are
// little-endian; the colour map, the reserved byte and the tail are not kept.
struct pcx_header {
  std::uint8_t manufacturer;
  std::uint8_t version;
  std::uint8_t encoding;
  std::uint8_t bits_per_pixel;
  std::uint16_t x_min;
  std::uint16_t y_min;
  std::uint16_t x_max;
  std::uint16_t y_max;
  std::uint16_t h_res;
  std::uint16_t v_res;
  std::uint8_t planes;
  std::uint16_t bytes_per_line;
};

// The 16-bit value of a little-endian word: low + 256 * high.
constexpr std::uint16_t make_word(std::uint8_t low, std::uint8_t high) {
  return static_cast<std::uint16_t>(low | high << 8);
}

// Decodes the fields of a complete 128-byte header.
pcx_header read_pcx_header(const std::uint8_t (&raw)[PCX_HEADER_SIZE]);

// One rule of the check: the field it looks at, by its name in pcx_header,
// the test of the field's value and what the value must be, in words. The
// table serves pcxarray's silent check and cgapcx's explanation alike, so the
// two can never disagree.
struct header_rule {
  const char* field;
  unsigned (*value)(const pcx_header& header);
  bool (*holds)(unsigned value);
  const char* must_be;
};

// The rules in the order they are tested. Each is independent of the others,
// so 2 bits per pixel with x_max 639 passes as well as the usual pairs.
extern const header_rule HEADER_RULES[11];

// True when every rule of HEADER_RULES holds.
bool header_accepted(const pcx_header& header);

#endif
