#include "picture_input.h"

#include <cstring>

#include "cga_choice.h"
#include "files.h"
#include "formats.h"
#include "png.h"

pcx_picture read_picture(const std::string& name) {
  pcx_picture p;
  const file_contents file = read_whole_file(name, MAX_INPUT_BYTES);
  if (!file.error.empty()) {
    p.error = file.error;
    return p;
  }
  const std::uint8_t* data = file.data.data();
  const std::size_t n = file.data.size();
  if (looks_like_png(data, n)) {
    image_result png = read_png(data, n);
    p.image = std::move(png.image);
    p.error = std::move(png.error);
    return p;
  }
  if (n > 0 && data[0] == 10) return read_pcx(data, n, screen_defaults());
  if (format_of(data, n) != picture_format::unknown) {
    image_result other = read_stb_picture(data, n);
    p.image = std::move(other.image);
    p.error = std::move(other.error);
    return p;
  }
  p.error = n == 0 ? "empty file" : "not a PNG, PCX, BMP, GIF or JPEG picture";
  return p;
}

std::string file_kind(const std::string& name) {
  platform::input_file in;
  platform::file_info info;
  if (!open_regular_file(name, in, info).empty()) return {};
  std::uint8_t head[8] = {};
  std::size_t got = 0;
  while (got < sizeof head) {
    const long n = read_some(in.fd(), head + got, sizeof head - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == 0) return "empty";
  const picture_format format = format_of(head, got);
  if (format == picture_format::unknown) return "something else";
  return std::string("a ") + format_name(format);
}

output_refusal refuse_output(const std::string& output, const char* extension, const char* kind,
                             const char* usage) {
  const std::string found = file_kind(output);
  if (!found.empty() && found != kind) {
    const std::string is = found == "empty"            ? "is an empty file"
                           : found == "something else" ? std::string("is not ") + kind + " picture"
                                                       : "is " + found;
    return {output + " " + is + ", not replaced: " + usage, false};
  }
  const std::size_t n = std::strlen(extension);
  bool named = output.size() > n;
  for (std::size_t i = 0; named && i < n; ++i) {
    const char c = output[output.size() - n + i];
    named = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == extension[i];
  }
  if (!named) return {output + " does not end in " + extension + ": " + usage, true};
  return {};
}
