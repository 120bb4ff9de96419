#include "picture_input.h"

#include "cga_choice.h"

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
  if (data[0] != 10) return "not a PNG or PCX picture";
  if (n < PCX_HEADER_SIZE) return read_pcx(data, n, screen_defaults()).error;
  std::uint8_t raw[PCX_HEADER_SIZE];
  std::copy(data, data + PCX_HEADER_SIZE, raw);
  header_ = read_pcx_header(raw);
  width_ = header_.x_max - header_.x_min + 1;
  height_ = header_.y_max - header_.y_min + 1;
  return pcx_layout_refusal(header_);
}

pcx_picture picture_source::decode() {
  pcx_picture p;
  // Refused before the rest is read when decoding would take too much
  // even for the smallest file.
  if (png_) p.error = png_budget_refusal(png_header_, 0);
  if (!p.error.empty()) return p;
  const std::size_t bound = png_ ? png_file_bound(png_header_) : pcx_file_bound(header_);
  if (std::string why = file_.read_until(bound + 1); !why.empty()) {
    p.error = why;
    return p;
  }
  const std::vector<std::uint8_t>& data = file_.data();
  if (data.size() > bound) {
    p.error = "the file holds more than the " + std::to_string(bound) + " bytes that a " +
              std::to_string(width_) + " x " + std::to_string(height_) + " " +
              (png_ ? "PNG" : "PCX picture") + " can";
    return p;
  }
  if (!png_) return read_pcx(data.data(), data.size(), screen_defaults());
  image_result png = read_png(data.data(), data.size());
  p.image = std::move(png.image);
  p.error = std::move(png.error);
  return p;
}
