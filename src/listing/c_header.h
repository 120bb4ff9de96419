// The C header that declares converted pictures: for each its NAME_SIZE and
// NAME as pcxarray writes them, and NAME_CGA_MODE and
// NAME_CGA_COLOUR_SELECT from its colour map, or a comment saying why there
// are none. The one writer of this text, for cgapcx header and so for the
// CMake function's HEADER.
#ifndef LISTING_C_HEADER_H
#define LISTING_C_HEADER_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct header_picture {
  std::string label;   // the picture's name as its comment shows it
  std::string symbol;  // NAME, as symbol_name gives it
  struct screen {
    int mode;                    // the BIOS mode: 4, 5 or 6
    unsigned colour_select;      // the value for port 0x3D9
    std::string description;     // "palette 1 high, background 0"
  };
  std::optional<screen> cga;  // empty: why_none says why
  std::string why_none;
};

// The include guard for a header included as header_name: PCXARRAY_ and the
// name made an identifier in capitals, leading underscores dropped.
std::string header_guard(std::string_view header_name);

// The whole header, line feeds only.
std::string format_header(std::string_view header_name,
                          const std::vector<header_picture>& pictures);

#endif
