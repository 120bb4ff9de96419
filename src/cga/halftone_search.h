// The search-based halftone of --dither best: starting from error
// diffusion, each pixel tries the other colours and swapping with each of
// its eight neighbours, and keeps the change that most lowers the error a
// viewer sees from a little way off, without losing the structure of its
// lightness; with two colours it first searches towards the source a
// little lighter, for denser dots in the dark. Pure.
#ifndef CGA_HALFTONE_SEARCH_H
#define CGA_HALFTONE_SEARCH_H

#include <cstdint>
#include <vector>

#include "image.h"
#include "screen.h"

// Improves indices (one pixel value per pixel of image, each below
// s.count) in place; wholly transparent pixels keep theirs. It works on up
// to threads threads (0: as many as the machine runs at once, up to 4);
// the pixels are the same however many.
void search_halftone(const rgb_image& image, const cga_colours::screen& s,
                     std::vector<std::uint8_t>& indices, unsigned threads = 0);

#endif
