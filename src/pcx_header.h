// The 128-byte PCX header and the rules that admit only the CGA layouts
// 320 x 200 at 2 bits per pixel and 640 x 200 at 1 bit per pixel.
#ifndef PCXARRAY_PCX_HEADER_H
#define PCXARRAY_PCX_HEADER_H

#include <cstddef>
#include <cstdint>

constexpr std::size_t PCX_HEADER_SIZE = 128;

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

// What check_pcx_header_fd found.
struct header_check {
  bool accepted;       // every rule holds
  std::size_t length;  // bytes read: PCX_HEADER_SIZE, or fewer if the file ended first
  int error;           // errno of a failed read, else 0
};

// Reads at most 128 bytes from fd, from where it stands, and checks them.
// Bytes missing at the end of a short file, or after a failed read, count as
// 255, which no tested field accepts, so only files of 68 bytes or more can
// pass. The descriptor is left open, just past the bytes read.
header_check check_pcx_header_fd(int fd);

// Opens the named file, checks its first 128 bytes as check_pcx_header_fd
// does and closes it again. Returns 0 when the picture is accepted, -1 when
// it is refused or cannot be opened or read.
int check_pcx_header(const char* name);

#endif
