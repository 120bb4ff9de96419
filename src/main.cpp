// pcxarray PICTURE: checks that PICTURE is a CGA-layout PCX picture and
// writes its data bytes, still run-length encoded, as C source beside it.
// A refused picture or a wrong argument count is silent and exits 0; a
// conversion that fails after the picture was accepted prints one line and
// exits 1, leaving the picture and any older output as they were.
#include <cerrno>
#include <cstdio>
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

int fail(std::FILE* err, const std::string& name, const std::string& why) {
  std::fprintf(err, "pcxarray: %s: %s\n", name.c_str(), why.c_str());
  return 1;
}

}  // namespace

// Returns 0 when the source was written, -1 when the picture was refused
// (nothing printed, nothing written) and 1 when the conversion failed after
// the picture was accepted (one line printed to err, nothing changed).
int convert_picture(const std::string& name, std::FILE* err) {
  const std::string base_name = derive_base_name(name);
  const std::string output_name = base_name + ".c";

  if (check_pcx_header(name.c_str()) != 0) return -1;

  platform::input_file picture;
  if (const int e = picture.open(name)) return fail(err, name, platform::error_text(e));
  platform::file_info picture_info;
  if (const int e = picture.describe(picture_info))
    return fail(err, name, platform::error_text(e));
  if (picture_info.kind != platform::file_kind::regular)
    return fail(err, name, "not a regular file");

  // The output goes into the directory part of its name, which is kept as
  // given; only the file part is looked at from here on.
  const std::size_t file_start = platform::file_name_start(output_name);
  const std::string output_file = output_name.substr(file_start);
  platform::output_directory directory;
  if (const int e = directory.open(output_name.substr(0, file_start)))
    return fail(err, output_name, platform::error_text(e));

  // Creating the output must never empty the picture: not when the picture is
  // named like the output, nor through a link of that name.
  platform::file_info output_info;
  if (directory.describe(output_file, output_info) == 0) {
    if (output_info.identity == picture_info.identity)
      return fail(err, output_name, "output would overwrite the picture");
    if (output_info.kind == platform::file_kind::directory)
      return fail(err, output_name, platform::error_text(EISDIR));
  }

  // Files of 68 to 127 bytes pass the check with no data after the header.
  const std::int64_t input_length = picture_info.size;
  const std::int64_t data_length =
      input_length > static_cast<std::int64_t>(PCX_HEADER_SIZE)
          ? input_length - static_cast<std::int64_t>(PCX_HEADER_SIZE)
          : 0;
  if (data_length > 0)
    if (const int e = picture.seek(static_cast<std::int64_t>(PCX_HEADER_SIZE)))
      return fail(err, name, platform::error_text(e));
  picture.advise_sequential();

  platform::temp_output output(directory, output_file);
  if (output.fd() < 0) return fail(err, output_name, platform::error_text(output.error()));

  const write_result written =
      write_c_array(output.fd(), picture.fd(), c_identifier(base_name), data_length);
  switch (written.failure) {
    case write_failure::none:
      break;
    case write_failure::input_read:
      return fail(err, name, platform::error_text(written.error));
    case write_failure::input_ended:
      return fail(err, name, "unexpected end of file");
    case write_failure::output_write:
      return fail(err, output_name, platform::error_text(written.error));
  }
  if (const int e = output.commit()) return fail(err, output_name, platform::error_text(e));
  return 0;
}

#ifdef _WIN32
// On Windows the entry point is platform_win.cpp's wmain, which passes the
// arguments on to this in UTF-8.
#define main platform_main
#endif

int main(int argc, char** argv) {
  if (argc != 2) return 0;
  platform::install_interrupt_cleanup();
  return convert_picture(argv[1], stderr) == 1 ? 1 : 0;
}
