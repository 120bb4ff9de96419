// Arbitrary data formatted block by block in random block sizes, each block
// in a buffer of exactly listing_text_bound bytes, and the whole listing read
// back by a parser that shares nothing with the formatter. The same data is
// also streamed through write_c_array between two memory files.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "c_writer.h"
#include "convert.h"
#include "listing_stream.h"

namespace {

void expect(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "fuzz_writer: %s\n", what);
    std::abort();
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_';
}

// The file part of name mended into a C name: same bytes where they are
// allowed, '_' elsewhere, '_' in front of a leading digit or of nothing.
// The symbol of the file part of a name, as the driver takes it.
void check_identifier(const std::string& name, const std::string& symbol) {
  const std::size_t slash = name.rfind('/');
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  const bool prefixed = file.empty() || is_digit(file[0]);
  expect(symbol.size() == file.size() + (prefixed ? 1 : 0), "identifier length");
  expect(!symbol.empty() && !is_digit(symbol[0]), "identifier starts with a digit");
  if (prefixed) expect(symbol[0] == '_', "identifier prefix is not '_'");
  for (std::size_t i = 0; i < file.size(); ++i) {
    const char c = symbol[i + (prefixed ? 1 : 0)];
    expect(is_identifier_byte(file[i]) ? c == file[i] : c == '_', "identifier byte");
  }
}

// Reads the listing back and requires exactly the data, 17 values a line,
// CR LF line ends, "};" after the last value and a CR LF after it only when
// it closes a full line.
void check_listing(const std::string& text, const std::string& symbol,
                   const std::vector<std::uint8_t>& data) {
  const std::string count = std::to_string(data.size());
  const std::string head = "int " + symbol + "_SIZE = " + count + " ;\r\n\r\nunsigned char far " +
                           symbol + "[" + count + "]={\r\n";
  expect(text.compare(0, head.size(), head) == 0, "declarations");
  std::size_t at = head.size();
  const auto take = [&](const char* want) {
    const std::string w(want);
    expect(text.compare(at, w.size(), w) == 0, "separator or line end");
    at += w.size();
  };
  if (data.empty()) take("};");
  for (std::size_t i = 0; i < data.size(); ++i) {
    expect(at + 3 <= text.size(), "listing ends early");
    int value = 0;
    bool seen_digit = false;
    for (std::size_t k = 0; k < 3; ++k) {
      const char c = text[at + k];
      if (c == ' ') {
        expect(!seen_digit, "space inside a value");
      } else {
        expect(is_digit(c), "not a digit");
        expect(seen_digit || c != '0' || k == 2, "leading zero");
        seen_digit = true;
        value = value * 10 + (c - '0');
      }
    }
    expect(seen_digit && value == data[i], "value differs from the data byte");
    at += 3;
    take(i + 1 == data.size() ? "};" : ", ");
    if ((i + 1) % 17 == 0) take("\r\n");
  }
  expect(at == text.size(), "text after the listing");
}

int memory_file(const void* p, std::size_t n) {
  const int fd = ::memfd_create("listing", MFD_CLOEXEC);
  expect(fd >= 0, "memfd_create failed");
  const char* c = static_cast<const char*>(p);
  for (std::size_t done = 0; done < n;) {
    const ssize_t put = ::write(fd, c + done, n - done);
    expect(put > 0, "write to a memory file failed");
    done += static_cast<std::size_t>(put);
  }
  expect(::lseek(fd, 0, SEEK_SET) == 0, "lseek failed");
  return fd;
}

std::string read_back(int fd) {
  expect(::lseek(fd, 0, SEEK_SET) == 0, "lseek failed");
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    expect(got >= 0, "read from a memory file failed");
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  FuzzedDataProvider provider(input, size);
  const std::string name = provider.ConsumeRandomLengthString(40);
  const std::vector<std::uint8_t> block_sizes =
      provider.ConsumeBytes<std::uint8_t>(provider.ConsumeIntegralInRange<std::size_t>(0, 8));
  const std::vector<std::uint8_t> data = provider.ConsumeRemainingBytes<std::uint8_t>();

  const std::string symbol = symbol_name(name);
  check_identifier(name, symbol);

  const auto length = static_cast<std::int64_t>(data.size());
  std::string text = format_declarations(symbol, length);
  listing_state state{length};
  bool all_zero = true;
  for (const std::uint8_t b : block_sizes) all_zero = all_zero && b == 0;
  std::size_t at = 0;
  // Blocks of zero values come in too; they must add nothing.
  for (std::size_t k = 0; at < data.size() || (k < block_sizes.size() && !all_zero); ++k) {
    std::size_t n = block_sizes.empty() || all_zero ? data.size() - at
                                                    : block_sizes[k % block_sizes.size()];
    if (n > data.size() - at) n = data.size() - at;
    std::vector<char> out(listing_text_bound(n));
    const std::size_t written = format_values(data.data() + at, n, state, out.data());
    expect(written + FORMAT_SLACK <= out.size(), "text longer than its bound");
    expect(n > 0 || written == 0, "an empty block gave text");
    text.append(out.data(), written);
    at += n;
  }
  expect(state.values_left == 0, "values left after the last block");
  check_listing(text, symbol, data);

  // The streaming writer gives the same text from a file.
  const int in_fd = memory_file(data.data(), data.size());
  const int out_fd = memory_file(nullptr, 0);
  const write_result result = write_c_array(out_fd, in_fd, symbol, length);
  expect(result.failure == write_failure::none, "write_c_array failed");
  expect(read_back(out_fd) == text, "write_c_array differs from the blocks");
  // A picture shorter than its announced length is reported, not padded.
  expect(::lseek(in_fd, 0, SEEK_SET) == 0, "lseek failed");
  const write_result short_input = write_c_array(out_fd, in_fd, symbol, length + 1);
  expect(short_input.failure == write_failure::input_ended, "a short picture was not noticed");
  ::close(in_fd);
  ::close(out_fd);
  return 0;
}
