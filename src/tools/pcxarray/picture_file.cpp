#include "picture_file.h"

#include <cstring>

#include "files.h"
#include "platform.h"

header_check check_pcx_header_fd(int fd) {
  std::uint8_t raw[PCX_HEADER_SIZE];
  std::memset(raw, 0xFF, sizeof raw);
  std::size_t have = 0;
  int error = 0;
  while (have < sizeof raw) {
    const long got = read_some(fd, raw + have, sizeof raw - have);
    if (got < 0) error = errno;
    if (got <= 0) break;  // end of file or an error: the rest stays 255
    have += static_cast<std::size_t>(got);
  }
  return {header_accepted(read_pcx_header(raw)), have, error};
}

int check_pcx_header(const char* name) {
  platform::input_file picture;
  platform::file_info info;
  // Anything but a regular file is refused unread, as the tool refuses it.
  if (picture.open(name, info) != 0 || info.kind != platform::file_kind::regular) return -1;
  return check_pcx_header_fd(picture.fd()).accepted ? 0 : -1;
}
