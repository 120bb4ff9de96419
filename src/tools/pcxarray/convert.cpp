#include "convert.h"

#include <cerrno>

#include "c_writer.h"
#include "listing_stream.h"
#include "picture_file.h"
#include "platform.h"

namespace {

outcome refused() { return {outcome::refused, {}, {}}; }

outcome failed(const std::string& name, const std::string& why) {
  return {outcome::failed, name, why};
}

outcome failed(const std::string& name, int error) {
  return failed(name, platform::error_text(error));
}

}  // namespace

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
      write_c_array(output.fd(), picture.fd(), symbol_name(base_name), data_length);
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
