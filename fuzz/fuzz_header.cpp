// Arbitrary bytes through the header check, both in memory and from a file of
// exactly those bytes, against the rules restated over the raw bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "picture_file.h"

namespace {

// The rules read straight off the byte offsets, sharing nothing with
// read_pcx_header, so a field decoded from the wrong place shows up.
bool accepted_by_offsets(const std::uint8_t* raw) {
  const auto word = [raw](std::size_t at) { return raw[at] + 256u * raw[at + 1]; };
  return raw[0] == 10 && raw[2] == 1 && (raw[3] == 1 || raw[3] == 2) && word(4) == 0 &&
         word(6) == 0 && (word(8) == 319 || word(8) == 639) && word(10) == 199 &&
         (word(12) == 320 || word(12) == 640) && word(14) == 200 && raw[65] == 1 &&
         word(66) == 80;
}

void expect(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "fuzz_header: %s\n", what);
    std::abort();
  }
}

// The file check opens a name, so the input goes into an anonymous file that
// is reached through /proc; no directory is needed.
int file_check(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("picture", MFD_CLOEXEC);
  expect(fd >= 0, "memfd_create failed");
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = ::write(fd, data + done, size - done);
    expect(put > 0, "write to the memory file failed");
    done += static_cast<std::size_t>(put);
  }
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  const int result = check_pcx_header(path);
  ::close(fd);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Missing bytes of a short file count as 255.
  std::uint8_t raw[PCX_HEADER_SIZE];
  std::memset(raw, 0xFF, sizeof raw);
  std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);

  const pcx_header header = read_pcx_header(raw);
  const bool accepted = header_accepted(header);
  expect(accepted == accepted_by_offsets(raw), "header_accepted disagrees with the rules");
  expect(!accepted || size >= 68, "a file too short to hold bytes_per_line passed");
  expect(header.version == raw[1], "the version byte was not kept");

  const int result = file_check(data, size);
  expect(result == 0 || result == -1, "check_pcx_header returned something else");
  expect((result == 0) == accepted, "the file check disagrees with the check in memory");
  return 0;
}
