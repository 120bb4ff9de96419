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

// The picture scaled to fitted() in linear light, colour weighted by
// opacity, on a transparent screen, or why not. A picture that shrinks both
// ways is averaged over the area each scaled pixel covers, in whole-number
// sums that make it the same on every system; one that grows either way is
// filtered by stb_image_resize.
image_result fit_to_screen(const rgb_image& image, int screen_width, int screen_height);
// The same, the same pixels, taking the picture: to grow, its pixels become
// the filter's RGBA where they are, in the room that read_png leaves, so
// that a large picture is not held twice.
image_result fit_to_screen(rgb_image&& image, int screen_width, int screen_height);

// The whole number by which the picture is larger than the screen in both
// directions (2 for 640 x 400 on 320 x 200), or 0 when it is not so.
int whole_factor(int width, int height, int screen_width, int screen_height);

// Each factor x factor block as one pixel of its most common colour (with
// its opacity), the first of equals in the block's order: a drawing
// exported at twice its size comes back pixel for pixel.
rgb_image reduce_by(const rgb_image& image, int factor);

// Each pixel of a fitted picture (fit_to_screen) as the nearest in Oklab of
// the source's colours and opacities, so that scaling flat art adds no
// colour of its own along the edges; wholly transparent pixels stay so.
rgb_image snap_to_colours(const rgb_image& fitted, const rgb_image& source);

#endif
