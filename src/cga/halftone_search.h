// The search-based halftone of --dither best: starting from error
// diffusion, each pixel tries the other colours and swapping with each of
// its eight neighbours, and keeps the change that most lowers the error a
// viewer sees from a little way off. Pure.
#ifndef CGA_HALFTONE_SEARCH_H
#define CGA_HALFTONE_SEARCH_H

#include <cstdint>
#include <vector>

#include "image.h"
#include "screen.h"

// Improves indices (one pixel value per pixel of image, each below
// s.count) in place; wholly transparent pixels keep theirs.
void search_halftone(const rgb_image& image, const cga_colours::screen& s,
                     std::vector<std::uint8_t>& indices);

#endif
