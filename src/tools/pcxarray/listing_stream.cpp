#include "listing_stream.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

#include "files.h"

namespace {

// The declarations are put in front of the first block's text when they fit
// in this room, so that a small picture takes a single write.
constexpr std::size_t HEAD_ROOM = 1024;

// Static, so that memory is the same fixed amount for any picture.
std::uint8_t input_block[STREAM_BLOCK_SIZE];
char text_block[HEAD_ROOM + listing_text_bound(STREAM_BLOCK_SIZE)];

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const long put = write_some(fd, reinterpret_cast<const std::uint8_t*>(p), n);
    if (put < 0) return false;
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// Reads exactly n bytes unless the file ends or fails first; returns the
// count read, or -1 with errno set.
long read_full(int fd, std::uint8_t* p, std::size_t n) {
  std::size_t have = 0;
  while (have < n) {
    const long got = read_some(fd, p + have, n - have);
    if (got < 0) return -1;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return static_cast<long>(have);
}

}  // namespace

write_result write_c_array(int output_fd, int input_fd, std::string_view symbol,
                           std::int64_t data_length) {
  const std::string declarations = format_declarations(symbol, data_length);
  std::string_view head = declarations;
  if (data_length == 0 || head.size() > HEAD_ROOM) {
    if (!write_all(output_fd, head.data(), head.size()))
      return {write_failure::output_write, errno};
    head = {};
  }

  char* const text = text_block + HEAD_ROOM;
  listing_state state{data_length};
  while (state.values_left > 0) {
    const std::size_t want = state.values_left < static_cast<std::int64_t>(STREAM_BLOCK_SIZE)
                                 ? static_cast<std::size_t>(state.values_left)
                                 : STREAM_BLOCK_SIZE;
    const long got = read_full(input_fd, input_block, want);
    if (got < 0) return {write_failure::input_read, errno};
    if (static_cast<std::size_t>(got) < want) return {write_failure::input_ended, 0};
    const std::size_t length = format_values(input_block, want, state, text);
    char* const start = text - head.size();
    if (!head.empty()) std::memcpy(start, head.data(), head.size());
    if (!write_all(output_fd, start, head.size() + length))
      return {write_failure::output_write, errno};
    head = {};
  }
  return {write_failure::none, 0};
}
