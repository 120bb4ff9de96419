// pcxarray PICTURE: checks that PICTURE is a CGA-layout PCX picture and
// writes its data bytes, still run-length encoded, as C source beside it.
// A refused or missing picture or a wrong argument count is silent and
// exits 0; a picture that cannot be read, or a conversion that fails, prints
// one line and exits 1, leaving the picture and any older output as they
// were and no file of its own behind.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "c_writer.h"
#include "pcx_header.h"
#include "platform.h"

namespace {

// Cuts at the first space, full stop or line feed that follows the first
// character outside that set, so TITLE.PCX gives TITLE, .hidden.pcx gives
// .hidden and LOGO stays LOGO. Only the file part is cut: a full stop in a
// directory name must not send the output elsewhere.
std::string derive_base_name(const std::string& name) {
  const std::size_t file = platform::file_name_start(name);
  const char* const delimiters = " .\n";
  const std::size_t start = name.find_first_not_of(delimiters, file);
  if (start == std::string::npos) return name;
  return name.substr(0, name.find_first_of(delimiters, start));
}

// The argument of the run, for the message of a run that runs out of memory.
const char* run_argument = "";

// Prints "pcxarray: NAME: WHY" and a line feed to standard error, with the
// control bytes and the backslashes of NAME written as C escapes (\n, \t,
// \r, \\, \xHH), so that the message is always one line and names the
// file unambiguously. Allocates nothing, for the out-of-memory message.
void print_message(const char* name, const char* why) {
  char line[512];
  std::size_t n = 0;
  const auto put = [&line, &n](char c) {
    if (n == sizeof line) {
      std::fwrite(line, 1, n, stderr);
      n = 0;
    }
    line[n++] = c;
  };
  const auto put_text = [&put](const char* text) {
    for (; *text != '\0'; ++text) put(*text);
  };
  put_text("pcxarray: ");
  for (const char* p = name; *p != '\0'; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte == '\n') {
      put_text("\\n");
    } else if (byte == '\t') {
      put_text("\\t");
    } else if (byte == '\r') {
      put_text("\\r");
    } else if (byte == '\\') {
      put_text("\\\\");
    } else if (byte < 0x20 || byte == 0x7F) {
      static const char hex[] = "0123456789abcdef";
      put('\\');
      put('x');
      put(hex[byte >> 4]);
      put(hex[byte & 0xF]);
    } else {
      put(*p);
    }
  }
  put_text(": ");
  put_text(why);
  put('\n');
  std::fwrite(line, 1, n, stderr);
}

// What a run came to, and for a failure what its message says.
struct outcome {
  enum { written, refused, failed } result;
  std::string name;
  std::string why;
};

outcome refused() { return {outcome::refused, {}, {}}; }

outcome failed(const std::string& name, const std::string& why) {
  return {outcome::failed, name, why};
}

outcome failed(const std::string& name, int error) {
  return failed(name, platform::error_text(error));
}

// Checks the picture and writes its source. The picture is opened once, and
// its header checked and its data read through that one descriptor, so the
// file that was checked is the file that is converted, whatever happens to
// its name meanwhile. Every file the run opened or made is closed or removed
// when this returns, before any message is printed.
outcome convert_picture(const std::string& name) {
  platform::input_file picture;
  platform::file_info picture_info;
  if (const int e = picture.open(name, picture_info)) {
    // A missing picture is refused like one that fails the check; one that
    // is there but cannot be opened (no permission, a name too long, a loop
    // of links, no descriptor left) is a failure.
    if (e == ENOENT || e == ENOTDIR) return refused();
    return failed(name, e);
  }
  // Only a regular file can be a picture. Anything else is refused before a
  // byte is read from it: reading a FIFO or a device could wait for ever, or
  // take bytes that another program was to get.
  if (picture_info.kind != platform::file_kind::regular) return refused();
  const header_check header = check_pcx_header_fd(picture.fd());
  if (header.error != 0) return failed(name, header.error);
  if (!header.accepted) return refused();

  const std::string base_name = derive_base_name(name);
  const std::string output_name = base_name + ".c";

  // The output goes into the directory part of its name, which is the
  // picture's; that directory is opened, and only the file part is used
  // from here on.
  const std::size_t file_start = platform::file_name_start(output_name);
  const std::string output_file = output_name.substr(file_start);
  platform::output_directory directory;
  if (const int e = directory.open(output_name.substr(0, file_start)))
    return failed(output_name, e);

  // Creating the output must never replace the picture: not when the
  // picture is named like the output, nor through a link of that name. An
  // output that cannot be looked at cannot be told apart from the picture.
  platform::file_info output_info;
  if (const int e = directory.describe(output_file, output_info)) {
    if (e != ENOENT) return failed(output_name, e);
  } else {
    if (output_info.identity == picture_info.identity)
      return failed(output_name, "output would overwrite the picture");
    if (output_info.kind == platform::file_kind::directory)
      return failed(output_name, EISDIR);
  }

  // The data is what follows the header, as many bytes as the file's size
  // says. Files of 68 to 127 bytes pass the check with no data; a file that
  // ended inside its header while its size says more has shrunk.
  const auto header_size = static_cast<std::int64_t>(PCX_HEADER_SIZE);
  const bool header_whole = header.length == PCX_HEADER_SIZE;
  if (!header_whole && picture_info.size > static_cast<std::int64_t>(header.length))
    return failed(name, "unexpected end of file");
  const std::int64_t data_length =
      header_whole && picture_info.size > header_size ? picture_info.size - header_size : 0;
  picture.advise_sequential();

  platform::temp_output output(directory, output_file);
  if (output.fd() < 0) return failed(output_name, output.error());

  const write_result written =
      write_c_array(output.fd(), picture.fd(), c_identifier(base_name), data_length);
  switch (written.failure) {
    case write_failure::none:
      break;
    case write_failure::input_read:
      return failed(name, written.error);
    case write_failure::input_ended:
      return failed(name, "unexpected end of file");
    case write_failure::output_write:
      return failed(output_name, written.error);
  }
  // A file that goes on past its size (one that grew during the run, or one
  // whose size the file system gives as 0) would be listed in part.
  if (header_whole) {
    bool more = false;
    if (const int e = picture.read_past_end(more)) return failed(name, e);
    if (more) return failed(name, "file is longer than its size");
  }
  if (const int e = output.commit()) return failed(output_name, e);
  return {outcome::written, {}, {}};
}

}  // namespace

// Memory runs out only in the few small strings of the names and the
// declarations. A run that meets it ends with its message, as any other
// failure does, not with std::terminate: the exception that operator new
// would throw may itself find no memory.
[[noreturn]] static void out_of_memory() {
  platform::discard_temp_now();
  print_message(run_argument, std::strerror(ENOMEM));
  std::_Exit(1);
}

void* operator new(std::size_t size) {
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  out_of_memory();
}

void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  if (argc != 2) return 0;
  run_argument = argv[1];
  platform::install_interrupt_cleanup();
  const outcome result = convert_picture(argv[1]);
  if (result.result != outcome::failed) return 0;
  print_message(result.name.c_str(), result.why.c_str());
  return 1;
}
