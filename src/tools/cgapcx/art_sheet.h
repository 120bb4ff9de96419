// What cgapcx sprites and tiles share: the sheet cut into cells, and their
// outputs written.
#ifndef CGAPCX_ART_SHEET_H
#define CGAPCX_ART_SHEET_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "image.h"

// The most frames or map entries a record counts, in a 16-bit unsigned.
constexpr std::size_t MOST_CELLS = 0xFFFF;

// Why a sheet of width x height cannot be cut into the options' cells
// ("frames" or "tiles" in the message), or nothing: its size is not a
// whole number of cells, a cell is wider than the screen, or there are
// more than MOST_CELLS of them.
std::string cell_refusal(int width, int height, const art_options& o, const char* cells);

// The sheet, read once the outputs are known to be writable and apart from
// the input and its header's size fits the cells; false when a failure was
// reported.
bool read_sheet(const art_options& o, const char* cells, rgb_image& sheet, std::FILE* err);

// The values of cell n of a sheet of values `width` wide, cut left to
// right, top to bottom.
std::vector<std::uint8_t> cell_values(const std::vector<std::uint8_t>& values, int width,
                                      const art_options& o, std::size_t n);

// NAME.h beside NAME.c: the output with its ".c" made ".h".
std::string header_path(const std::string& output);

// Writes the header, the source and the preview (when asked), each through
// a temporary file; reports the first failure. Exit status 0 or 1.
int write_art(const art_options& o, const std::string& source, const std::string& header,
              const std::vector<std::uint8_t>& preview_png, std::FILE* err);

#endif
