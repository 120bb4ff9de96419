// The whole file of a CGA picture that pcxarray accepts. Pure: pixel values
// in, PCX bytes out.
#ifndef PCX_PCX_WRITER_H
#define PCX_PCX_WRITER_H

#include <array>
#include <cstdint>
#include <vector>

#include "pcx_header.h"

// 320 x 200 at 2 bits per pixel (modes 4 and 5) or 640 x 200 at 1 (mode 6),
// from one pixel value per pixel, row by row. The header has version 5, the
// screen size in the resolution words, one plane of 80 bytes per line, and
// the colour map given (the screen's colours as RGB triples, rest zero).
std::vector<std::uint8_t> write_cga_pcx(const std::vector<std::uint8_t>& indices,
                                        int bits_per_pixel,
                                        const std::array<std::uint8_t, COLOUR_MAP_SIZE>& colour_map);

#endif
