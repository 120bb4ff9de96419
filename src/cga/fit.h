// Fitting a picture of any size into a CGA screen. CGA pixels are not
// square: 320 x 200 (and 640 x 200) fill a 4:3 display, so a picture of
// square pixels is scaled to keep its shape as displayed, centred, and the
// rest left transparent, which becomes the background colour. Pure.
#ifndef CGA_FIT_H
#define CGA_FIT_H

#include "image.h"

struct fitted_size {
  int width = 0, height = 0;
};

// The size the picture takes on a screen of screen_width x screen_height.
fitted_size fitted(int width, int height, int screen_width, int screen_height);

// The picture scaled to fitted() in linear light, on a transparent screen,
// or why not.
image_result fit_to_screen(const rgb_image& image, int screen_width, int screen_height);

#endif
