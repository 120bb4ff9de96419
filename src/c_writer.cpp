#include "c_writer.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace {

// Cells are stored 8 bytes apart so that each value is one 8-byte load and
// one 8-byte store; the 3 bytes past the cell land where the next cell, the
// line break or the slack goes.
constexpr std::size_t CELL_STRIDE = 8;

// A byte has only 256 values, so every cell's text is made at compile time
// and formatting is copying.
alignas(64) constexpr auto value_cells = [] {
  std::array<char, 256 * CELL_STRIDE> t{};
  for (int v = 0; v < 256; ++v) {
    char* c = &t[static_cast<std::size_t>(v) * CELL_STRIDE];
    c[0] = v < 100 ? ' ' : static_cast<char>('0' + v / 100);
    c[1] = v < 10 ? ' ' : static_cast<char>('0' + v / 10 % 10);
    c[2] = static_cast<char>('0' + v % 10);
    c[3] = ',';
    c[4] = ' ';
  }
  return t;
}();

inline char* put_cell(char* p, std::uint8_t v) {
  std::memcpy(p, &value_cells[v * CELL_STRIDE], CELL_STRIDE);
  return p + CELL_WIDTH;
}

inline char* put_line_break(char* p) {
  std::memcpy(p, "\r\n", 2);
  return p + 2;
}

// Static, so that memory is the same fixed amount for any picture.
std::uint8_t input_block[STREAM_BLOCK_SIZE];
char text_block[listing_text_bound(STREAM_BLOCK_SIZE)];

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// Reads exactly n bytes unless the file ends or fails first; returns the
// count read, or -1 with errno set.
ssize_t read_full(int fd, std::uint8_t* p, std::size_t n) {
  std::size_t have = 0;
  while (have < n) {
    const ssize_t got = ::read(fd, p + have, n - have);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(have);
}

}  // namespace

std::string c_identifier(std::string_view base_name) {
  const std::size_t slash = base_name.rfind('/');
  if (slash != std::string_view::npos) base_name.remove_prefix(slash + 1);
  std::string id;
  if (base_name.empty() || (base_name[0] >= '0' && base_name[0] <= '9')) id += '_';
  for (const char c : base_name) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= '0' && c <= '9') || c == '_';
    id += keep ? c : '_';
  }
  return id;
}

std::string format_declarations(std::string_view symbol, std::int64_t data_length) {
  const std::string count = std::to_string(data_length);
  std::string text;
  text.reserve(2 * symbol.size() + 2 * count.size() + 48);
  text.append("int ").append(symbol).append("_SIZE = ").append(count).append(" ;\r\n\r\n");
  text.append("unsigned char far ").append(symbol).append("[").append(count).append("]={\r\n");
  if (data_length == 0) text.append("};");
  return text;
}

std::size_t format_values(const std::uint8_t* in, std::size_t n, listing_state& state,
                          char* out) {
  if (state.values_left < static_cast<std::int64_t>(n))
    n = static_cast<std::size_t>(state.values_left < 0 ? 0 : state.values_left);
  char* p = out;
  std::size_t i = 0;
  int column = state.column;

  // Finish the line that the previous block left open.
  while (i < n && column != 0) {
    p = put_cell(p, in[i++]);
    if (column == LINE_LIMIT) {
      p = put_line_break(p);
      column = 0;
    } else {
      ++column;
    }
  }
  // Whole lines: a fixed count the compiler unrolls, with no test per value.
  for (; n - i >= VALUES_PER_LINE; i += VALUES_PER_LINE) {
    for (std::size_t k = 0; k < VALUES_PER_LINE; ++k) p = put_cell(p, in[i + k]);
    p = put_line_break(p);
  }
  for (; i < n; ++i, ++column) p = put_cell(p, in[i]);

  state.column = column;
  state.values_left -= static_cast<std::int64_t>(n);
  if (state.values_left == 0 && n > 0) {
    // The last value's ", " becomes "};"; a line break after it stays.
    std::memcpy(column == 0 ? p - 4 : p - 2, "};", 2);
  }
  return static_cast<std::size_t>(p - out);
}

write_result write_c_array(int output_fd, int input_fd, std::string_view symbol,
                           std::int64_t data_length) {
  const std::string declarations = format_declarations(symbol, data_length);
  if (!write_all(output_fd, declarations.data(), declarations.size()))
    return {write_failure::output_write, errno};

  listing_state state{data_length};
  while (state.values_left > 0) {
    const std::size_t want = state.values_left < static_cast<std::int64_t>(STREAM_BLOCK_SIZE)
                                 ? static_cast<std::size_t>(state.values_left)
                                 : STREAM_BLOCK_SIZE;
    const ssize_t got = read_full(input_fd, input_block, want);
    if (got < 0) return {write_failure::input_read, errno};
    if (static_cast<std::size_t>(got) < want) return {write_failure::input_ended, 0};
    const std::size_t length = format_values(input_block, want, state, text_block);
    if (!write_all(output_fd, text_block, length)) return {write_failure::output_write, errno};
  }
  return {write_failure::none, 0};
}
