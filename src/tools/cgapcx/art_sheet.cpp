#include "art_sheet.h"

#include "files.h"
#include "message.h"

std::string cell_refusal(const rgb_image& sheet, const art_options& o, const char* cells) {
  const std::string cell = std::to_string(o.cell_width) + " x " + std::to_string(o.cell_height);
  const unsigned screen = o.mode == screen_mode::wide ? 640 : 320;
  if (o.cell_width > screen)
    return "a cell of " + cell + " is wider than the " + std::to_string(screen) +
           "-pixel screen";
  const auto width = static_cast<unsigned>(sheet.width);
  const auto height = static_cast<unsigned>(sheet.height);
  if (width % o.cell_width != 0 || height % o.cell_height != 0)
    return std::to_string(width) + " x " + std::to_string(height) +
           " is not a whole number of cells of " + cell;
  const std::size_t count = std::size_t{width / o.cell_width} * (height / o.cell_height);
  if (count > MOST_CELLS)
    return std::to_string(count) + " " + cells + ", more than " + std::to_string(MOST_CELLS);
  return {};
}

std::vector<std::uint8_t> cell_values(const std::vector<std::uint8_t>& values, int width,
                                      const art_options& o, std::size_t n) {
  const std::size_t columns = static_cast<std::size_t>(width) / o.cell_width;
  const std::size_t left = n % columns * o.cell_width, top = n / columns * o.cell_height;
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t{o.cell_width} * o.cell_height);
  for (std::size_t y = top; y < top + o.cell_height; ++y) {
    const auto start = values.begin() + static_cast<std::ptrdiff_t>(y * width + left);
    out.insert(out.end(), start, start + o.cell_width);
  }
  return out;
}

std::string header_path(const std::string& output) {
  return output.substr(0, output.size() - 2) + ".h";
}

int write_art(const art_options& o, const std::string& source, const std::string& header,
              const std::vector<std::uint8_t>& preview_png, std::FILE* err) {
  struct file {
    std::string name;
    std::vector<std::uint8_t> data;
  };
  std::vector<file> files = {{header_path(o.output), {header.begin(), header.end()}},
                             {o.output, {source.begin(), source.end()}}};
  if (!o.preview.empty()) files.push_back({o.preview, preview_png});
  for (const file& f : files)
    if (same_file(o.input, f.name)) {
      message::report(err, f.name, "output would overwrite the input");
      return 1;
    }
  for (const file& f : files)
    if (const std::string error = replace_file(f.name, f.data); !error.empty()) {
      message::report(err, f.name, error);
      return 1;
    }
  return 0;
}
