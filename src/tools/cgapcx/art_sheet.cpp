/*
 * Handles both ends of turning a sheet of art into C: read_sheet loads the pixels and write_art
 * puts out the finished texts. Both take their file list from outputs_of, so the names checked
 * before reading are the ones written later. cell_values relies on a sheet size that cell_refusal
 * has passed, since it checks no bounds itself.
 */
#include "art_sheet.h"

#include "files.h"
#include "message.h"
#include "picture_input.h"

namespace {

bool failed(std::FILE* err, const std::string& name, const std::string& why) {
  message::report(err, name, why);
  return false;
}

struct output_file {
  std::string name;
  std::vector<std::uint8_t> data;
};

// The files a run writes, header first.
std::vector<output_file> outputs_of(const art_options& o) {
  // write_art fills these by index: 0 is the header, 1 the source and 2 the preview, which exists
  // only when asked for.
  std::vector<output_file> files = {{header_path(o.output), {}}, {o.output, {}}};
  if (!o.preview.empty()) files.push_back({o.preview, {}});
  return files;
}

}  // namespace

std::string cell_refusal(int sheet_width, int sheet_height, const art_options& o,
                         const char* cells) {
  const std::string cell = std::to_string(o.cell_width) + " x " + std::to_string(o.cell_height);
  const unsigned screen = o.mode == screen_mode::wide ? 640 : 320;
  if (o.cell_width > screen)
    return "a cell of " + cell + " is wider than the " + std::to_string(screen) +
           "-pixel screen";
  const auto width = static_cast<unsigned>(sheet_width);
  const auto height = static_cast<unsigned>(sheet_height);
  // Both cell sizes must be nonzero here, or the remainder divides by zero.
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
  // With a sheet 64 wide and 16 x 16 cells there are 4 columns, so cell 5 starts at left 16, top
  // 16.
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
  // The last two characters are dropped unchecked, so output must already end in ".c".
  return output.substr(0, output.size() - 2) + ".h";
}

bool read_sheet(const art_options& o, const char* cells, rgb_image& sheet, std::FILE* err) {
  // Every output name is tested before the input is opened, so a bad one costs no decoding.
  for (const output_file& f : outputs_of(o)) {
    if (const std::string why = output_refusal(f.name); !why.empty())
      return failed(err, f.name, why);
    if (same_file(o.input, f.name)) return failed(err, f.name, "output would overwrite the input");
  }
  reading(o.input);
  picture_source source;
  if (const std::string why = source.open(o.input); !why.empty())
    return failed(err, o.input, why);
  // Cut by the header's size, before the rest is read.
  if (const std::string why = cell_refusal(source.width(), source.height(), o, cells);
      !why.empty())
    return failed(err, o.input, why);
  pcx_picture picture = source.decode();
  if (!picture.error.empty()) return failed(err, o.input, picture.error);
  // The caller's sheet is assigned only here, so a failure leaves it as it was.
  sheet = std::move(picture.image);
  return true;
}

int write_art(const art_options& o, const std::string& source, const std::string& header,
              const std::vector<std::uint8_t>& preview_png, std::FILE* err) {
  std::vector<output_file> files = outputs_of(o);
  files[0].data.assign(header.begin(), header.end());
  files[1].data.assign(source.begin(), source.end());
  if (files.size() > 2) files[2].data = preview_png;
  // The first failure ends the loop, and files already replaced stay replaced.
  for (const output_file& f : files)
    if (const std::string error = replace_file(f.name, f.data); !error.empty()) {
      message::report(err, f.name, error);
      return 1;
    }
  return 0;
}
