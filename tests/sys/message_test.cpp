#include "message.h"

#include <cstdio>
#include <string>

#include <sys/types.h>

#include "gtest/gtest.h"

namespace {

// One rule for every name either tool prints: nothing in a name can break
// the line, and a backslash cannot pass for the start of an escape.
TEST(shown_name, escapes_control_bytes_and_backslashes) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"art/title.pcx", "art/title.pcx"},
      {"C:\\art", "C:\\\\art"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {std::string("\x7F\x1b\x01\xC3\xA9", 5), "\\x7f\\x1b\\x01\xC3\xA9"},
      {std::string("a\0b", 3), "a\\x00b"},
  };
  for (const auto& c : cases) EXPECT_EQ(message::shown_name(c.name), c.shown) << c.shown;
}

TEST(report, prints_one_line_with_the_program_and_the_shown_name) {
  message::set_program("tool");
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  message::report(f, "a\nb.png", "Cannot allocate memory");
  message::report_plain(f, "unknown option\n--x");
  std::rewind(f);
  char text[256] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(text, n),
            "tool: a\\nb.png: Cannot allocate memory\ntool: unknown option --x\n");
}


std::string written(void (*write)(std::FILE*)) {
  std::FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return {};
  write(f);
  std::rewind(f);
  std::string text;
  char part[256];
  for (std::size_t n; (n = std::fread(part, 1, sizeof part, f)) > 0;) text.append(part, n);
  std::fclose(f);
  return text;
}

// A line longer than the writer's buffer comes out whole; the bytes next to
// the control range are no escapes; a plain line loses its line breaks and,
// as text, its trailing spaces.
TEST(report, long_lines_and_the_edges_of_the_escapes) {
  message::set_program("tool");
  EXPECT_EQ(written([](std::FILE* f) {
              const std::string name(600, 'n');
              message::report(f, name.c_str(), std::string(700, 'w').c_str());
            }),
            "tool: " + std::string(600, 'n') + ": " + std::string(700, 'w') + "\n");
  EXPECT_EQ(written([](std::FILE* f) { message::report(f, "\x1f \x7e~", "why"); }),
            "tool: \\x1f ~~: why\n");
  // An empty name, and nothing read past its end.
  EXPECT_EQ(written([](std::FILE* f) {
              static const char name[] = {'\0', 'x', '\0'};
              message::report(f, name, "why");
            }),
            "tool: : why\n");
  EXPECT_EQ(written([](std::FILE* f) { message::report_plain(f, "a\rb\nc"); }),
            "tool: a b c\n");
  EXPECT_EQ(written([](std::FILE* f) { message::report_plain(f, std::string("a\rb\n \n")); }),
            "tool: a b\n");
  EXPECT_EQ(written([](std::FILE* f) { message::report_plain(f, std::string(" x ")); }),
            "tool:  x\n");
}

// A stream that keeps what it is given and counts the writes it took.
struct counted {
  std::string text;
  int writes = 0;
};

ssize_t counted_write(void* cookie, const char* data, std::size_t size) {
  auto* out = static_cast<counted*>(cookie);
  out->text.append(data, size);
  ++out->writes;
  return static_cast<ssize_t>(size);
}

// Unbuffered, as standard error is, a line still goes out in one write, so
// that lines of two processes sharing the stream do not mix.
TEST(report, a_line_goes_out_in_one_write) {
  counted out;
  cookie_io_functions_t io{};
  io.write = counted_write;
  std::FILE* f = ::fopencookie(&out, "w", io);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::setvbuf(f, nullptr, _IONBF, 0), 0);
  message::set_program("tool");
  message::report(f, "a.pcx", "Input/output error");
  std::fclose(f);
  EXPECT_EQ(out.text, "tool: a.pcx: Input/output error\n");
  EXPECT_EQ(out.writes, 1);
}

}  // namespace
