/*
 * Builds one-line messages and writes them to the stream the caller gives. Names pass through
 * escape, which feeds either a growing string or the fixed buffer of line_writer, so both show a
 * name alike. Each line starts with the text held in program_name, which is empty until
 * set_program is called.
 */
#include "message.h"

namespace message {

namespace {

const char* program_name = "";

// Hands the bytes of NAME, escaped, to put one at a time.
template <typename Put>
void escape(const char* name, std::size_t n, Put&& put) {
  static const char hex[] = "0123456789abcdef";
  const auto put_text = [&put](const char* text) {
    for (; *text != '\0'; ++text) put(*text);
  };
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned, as a UTF-8 byte such as 0xC3 would be negative where char is signed and pass the
    // test for control bytes below 0x20.
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte == '\n') {
      put_text("\\n");
    } else if (byte == '\t') {
      put_text("\\t");
    } else if (byte == '\r') {
      put_text("\\r");
    } else if (byte == '\\') {
      put_text("\\\\");
    } else if (byte < 0x20 || byte == 0x7F) {
      put('\\');
      put('x');
      // High digit first: 0x1B comes out as \x1b.
      put(hex[byte >> 4]);
      put(hex[byte & 0xF]);
    } else {
      put(name[i]);
    }
  }
}

// A line's text gathered in a fixed buffer and written in as few calls as
// it takes, with no allocation.
class line_writer {
 public:
  explicit line_writer(std::FILE* err) : err_(err) {}
  line_writer(const line_writer&) = delete;
  line_writer& operator=(const line_writer&) = delete;
  ~line_writer() { flush(); }
  void put(char c) {
    // Emptied before the store, so n_ stays a valid index and text longer than 512 bytes goes out
    // in parts.
    if (n_ == sizeof line_) flush();
    line_[n_++] = c;
  }
  void put_text(const char* text) {
    for (; *text != '\0'; ++text) put(*text);
  }

 private:
  void flush() {
    std::fwrite(line_, 1, n_, err_);
    n_ = 0;
  }
  std::FILE* err_;
  char line_[512];
  std::size_t n_ = 0;
};

std::size_t length_of(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

}  // namespace

// Keeps the pointer, not a copy, so the string must outlive every later message.
void set_program(const char* name) { program_name = name; }
const char* program() { return program_name; }

std::string shown_name(std::string_view name) {
  std::string shown;
  escape(name.data(), name.size(), [&shown](char c) { shown += c; });
  return shown;
}

void report(std::FILE* err, const char* name, const char* why) {
  line_writer line(err);
  line.put_text(program_name);
  line.put_text(": ");
  escape(name, length_of(name), [&line](char c) { line.put(c); });
  line.put_text(": ");
  line.put_text(why);
  line.put('\n');
}

void report_plain(std::FILE* err, const char* why) {
  line_writer line(err);
  line.put_text(program_name);
  line.put_text(": ");
  for (; *why != '\0'; ++why) line.put(*why == '\n' || *why == '\r' ? ' ' : *why);
  line.put('\n');
}

void report_plain(std::FILE* err, const std::string& why) {
  std::string text = why;
  // A text ending in CR LF gets two spaces here, which the next loop trims.
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  std::fprintf(err, "%s: %s\n", program_name, text.c_str());
}

}  // namespace message
