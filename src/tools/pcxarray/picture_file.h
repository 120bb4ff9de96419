// The header check on a picture file: its first 128 bytes read through a
// descriptor and held to HEADER_RULES.
#ifndef PCXARRAY_PICTURE_FILE_H
#define PCXARRAY_PICTURE_FILE_H

#include <cstddef>

#include "pcx_header.h"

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

// Opens the named file (a UTF-8 name on Windows) as the tools open their
// input, checks its first 128 bytes as check_pcx_header_fd does and closes
// it again. Returns 0 when the picture is accepted, -1 when it is refused or
// cannot be opened or read.
int check_pcx_header(const char* name);

#endif
