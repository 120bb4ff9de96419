/*
 * Reads a picture in two stages and guards output names. open() fetches the first bytes, tells the
 * format from them and keeps the header; decode() reads the rest under a limit and passes it to
 * that format's reader. decode() relies on the format flags, headers and buffered bytes that a
 * successful open() leaves behind. The two free functions classify a file by its signature, so
 * that an output does not replace a file of another kind.
 */
#include "picture_input.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cga_choice.h"
#include "formats.h"

std::string picture_source::open(const std::string& name) {
  if (std::string why = file_.open(name); !why.empty()) return why;
  if (std::string why = file_.read_until(PCX_HEADER_SIZE); !why.empty()) return why;
  const std::uint8_t* data = file_.data().data();
  const std::size_t n = file_.data().size();
  if (looks_like_png(data, n)) {
    png_ = true;
    png_header_ = read_png_header(data, n);
    width_ = static_cast<int>(png_header_.width);
    height_ = static_cast<int>(png_header_.height);
    return png_header_.error;
  }
  if (n == 0) return "empty file";
  if (data[0] != 10) {
    // BMP, GIF and JPEG say their size where only their reader finds it; it
    // is held to the limits before the picture is decoded, and the file to
    // OTHER_FORMAT_BYTES.
    other_ = format_of(data, n) != picture_format::unknown;
    return other_ ? "" : "not a PNG, PCX, BMP, GIF or JPEG picture";
  }
  // Too short for a whole header: read_pcx is called for its error, and the fixed-size copy below
  // is not reached.
  if (n < PCX_HEADER_SIZE) return read_pcx(data, n, screen_defaults()).error;
  std::uint8_t raw[PCX_HEADER_SIZE];
  std::copy(data, data + PCX_HEADER_SIZE, raw);
  header_ = read_pcx_header(raw);
  // Both limits are inclusive: 0 to 319 is 320 pixels.
  width_ = header_.x_max - header_.x_min + 1;
  height_ = header_.y_max - header_.y_min + 1;
  return pcx_layout_refusal(header_);
}

pcx_picture picture_source::decode() {
  pcx_picture p;
  if (png_) {
    // Read a piece at a time as the rows are decoded: the bytes the header
    // came in, then the rest, never more than a PNG of its size can hold.
    const std::size_t bound = png_file_bound(png_header_);
    std::size_t given = 0;
    // Serves the buffered bytes first, then the file. With 128 buffered and 100 given, a request
    // for 50 gets 28, and the next call reads on from the file. The inner min keeps the unsigned
    // subtraction from wrapping.
    const png_bytes_from from = [&](std::uint8_t* out, std::size_t n, std::string& why) {
      const std::vector<std::uint8_t>& head = file_.data();
      std::size_t got = std::min(n, head.size() - std::min(given, head.size()));
      if (got > 0)
        std::copy_n(head.begin() + static_cast<std::ptrdiff_t>(given), got, out);
      else
        got = file_.read_past(out, std::min(n, bound + 1 - std::min(given, bound + 1)), why);
      given += got;
      // Up to one byte over the bound is requested, so a file of exactly that length passes and a
      // longer one shows here.
      if (given > bound)
        why = "the file holds more than the " + std::to_string(bound) + " bytes that a " +
              std::to_string(width_) + " x " + std::to_string(height_) + " PNG can";
      return why.empty() ? got : 0;
    };
    const std::uint64_t size = file_.size();  // 0 when the system does not say
    image_result png =
        read_png(from, size > 0 && size < SIZE_MAX ? static_cast<std::size_t>(size) : SIZE_MAX);
    p.image = std::move(png.image);
    p.error = std::move(png.error);
    return p;
  }
  const std::size_t bound = other_ ? OTHER_FORMAT_BYTES : pcx_file_bound(header_);
  // One byte past the bound is enough to tell that the file is too long.
  if (std::string why = file_.read_until(bound + 1); !why.empty()) {
    p.error = why;
    return p;
  }
  const std::vector<std::uint8_t>& data = file_.data();
  if (data.size() > bound) {
    p.error = "the file holds more than the " + std::to_string(bound) + " bytes that a " +
              std::to_string(width_) + " x " + std::to_string(height_) + " " +
              (other_ ? "picture" : "PCX picture") + " can";
    return p;
  }
  if (!other_) return read_pcx(data.data(), data.size(), screen_defaults());
  image_result picture = read_stb_picture(data.data(), data.size());
  p.image = std::move(picture.image);
  p.error = std::move(picture.error);
  return p;
}

// An empty result means the file could not be opened, which refuse_output takes as nothing to
// protect.
std::string file_kind(const std::string& name) {
  input_reader file;
  if (!file.open(name).empty()) return {};
  constexpr std::size_t SIGNATURE_BYTES = 8;  // the longest: PNG's
  file.read_until(SIGNATURE_BYTES);  // a failed read leaves no data: "empty"
  const std::size_t got = std::min(file.data().size(), SIGNATURE_BYTES);
  if (got == 0) return "empty";
  const picture_format format = format_of(file.data().data(), got);
  if (format == picture_format::unknown) return "something else";
  return std::string("a ") + format_name(format);
}

// Existing contents are tested before the name, and only a bad name sets the usage flag. `kind`
// must match file_kind's wording, article included, as in "a PNG".
output_name_check refuse_output(const std::string& output, const char* extension, const char* kind,
                             const char* usage) {
  const std::string found = file_kind(output);
  if (!found.empty() && found != kind) {
    const std::string is = found == "empty"            ? "is an empty file"
                           : found == "something else" ? std::string("is not ") + kind + " picture"
                                                       : "is " + found;
    return {output + " " + is + ", not replaced: " + usage, false};
  }
  const std::size_t n = std::strlen(extension);
  // Strictly longer, so a bare ".png" is refused and the index below cannot wrap.
  bool named = output.size() > n;
  for (std::size_t i = 0; named && i < n; ++i) {
    const char c = output[output.size() - n + i];
    // Only the name is lowered, so OUT.PNG matches ".png" but `extension` must be given in lower
    // case.
    named = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == extension[i];
  }
  if (!named) return {output + " does not end in " + extension + ": " + usage, true};
  return {};
}
