// Error diffusion, Floyd-Steinberg or Atkinson, in linear light and
// serpentine, aimed at the colours the screen can mix; and for best, the
// search of halftone_search.h from Floyd-Steinberg's result. Pure.
#ifndef CGA_DIFFUSION_H
#define CGA_DIFFUSION_H

#include "cga_choice.h"
#include "image.h"
#include "remap.h"

// Fills q.indices (as many as the picture has pixels), and with_error
// q.mean_error.
void diffuse_error(const rgb_image& image, const cga_choice& choice, dither_kind dither,
                   quantized& q, bool with_error);

#endif
