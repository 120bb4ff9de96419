#include "pcx_header.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

pcx_header read_pcx_header(const std::uint8_t (&raw)[PCX_HEADER_SIZE]) {
  const auto word = [&raw](std::size_t at) { return make_word(raw[at], raw[at + 1]); };
  pcx_header h{};
  h.manufacturer = raw[0];
  h.version = raw[1];
  h.encoding = raw[2];
  h.bits_per_pixel = raw[3];
  h.x_min = word(4);
  h.y_min = word(6);
  h.x_max = word(8);
  h.y_max = word(10);
  h.h_res = word(12);
  h.v_res = word(14);
  h.planes = raw[65];
  h.bytes_per_line = word(66);
  return h;
}

bool header_accepted(const pcx_header& h) {
  // The resolution words must hold the screen size, not dots per inch: that
  // is what separates a CGA screen dump from a scanned picture.
  return h.manufacturer == 10 && h.encoding == 1 &&
         (h.bits_per_pixel == 1 || h.bits_per_pixel == 2) && h.x_min == 0 &&
         h.y_min == 0 && (h.x_max == 319 || h.x_max == 639) && h.y_max == 199 &&
         (h.h_res == 320 || h.h_res == 640) && h.v_res == 200 && h.planes == 1 &&
         h.bytes_per_line == 80;
}

int check_pcx_header(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::uint8_t raw[PCX_HEADER_SIZE];
  std::memset(raw, 0xFF, sizeof raw);
  std::size_t have = 0;
  while (have < sizeof raw) {
    const ssize_t got = ::read(fd, raw + have, sizeof raw - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // end of file or an error: the rest stays 255
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return header_accepted(read_pcx_header(raw)) ? 0 : -1;
}
