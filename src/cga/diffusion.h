// Error diffusion, Floyd-Steinberg or Atkinson, in linear light and
// serpentine, aimed at the colours the screen can mix; and for best, the
// search of halftone_search.h from Floyd-Steinberg's result. Pure.
#ifndef CGA_DIFFUSION_H
#define CGA_DIFFUSION_H

#include <memory>

#include "cga_choice.h"
#include "image.h"
#include "remap.h"

// Where error diffusion moves the colours that a screen cannot mix, worked
// out as a picture needs them: kept from one picture to another on the
// same screen (a picture tried at a smaller size, then dithered whole),
// which then gives the same pixels at less cost.
class gamut_memo {
 public:
  gamut_memo();
  ~gamut_memo();
  gamut_memo(gamut_memo&&) noexcept;
  gamut_memo& operator=(gamut_memo&&) noexcept;

  struct state;
  std::unique_ptr<state> kept;
};

// Fills q.indices (as many as the picture has pixels), and with_error
// q.mean_error. With a memo, the moves it holds for the choice's screen are
// used and the new ones kept.
void diffuse_error(const rgb_image& image, const cga_choice& choice, dither_kind dither,
                   quantized& q, bool with_error, gamut_memo* memo = nullptr);

#endif
