// A CGA picture as the screen shows it: pixel values to the RGBI colours of
// a choice, zoomed, and stretched to the 4:3 display if asked. Pure.
#ifndef CGA_RENDER_H
#define CGA_RENDER_H

#include <cstdint>
#include <vector>

#include "image.h"
#include "cga_choice.h"

// The size render gives: `scale` whole times wider and higher; with
// `aspect` the height becomes three quarters of the width, and at least 1.
struct shown_size {
  long long width = 0, height = 0;
};
shown_size shown_size_of(int width, int height, int scale, bool aspect);

// `scale` whole times wider and higher; with `aspect` the height becomes
// three quarters of the width (320 x 200 gives 320 x 240 at scale 1, and
// 1 x 200 gives 1 x 1), each
// output line showing the picture line it falls in.
rgb_image render(const std::vector<std::uint8_t>& indices, int width, int height,
                 const cga_choice& choice, int scale, bool aspect);

#endif
