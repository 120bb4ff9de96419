// Pictures for the cgapcx check tests, built in code: the header of each
// tool that writes PCX as the tools write it, every header rule broken on
// its own, and accepted pictures with sound and faulty data.
#ifndef CGAPCX_CHECK_CASES_H
#define CGAPCX_CHECK_CASES_H

#include <string>
#include <vector>

#include "test_picture.h"

// A header of any layout, the colour map left at zero.
inline bytes pcx_header_of(unsigned bits, unsigned planes, unsigned width, unsigned height,
                           unsigned h_res, unsigned v_res, unsigned bytes_per_line) {
  bytes h(PCX_HEADER_SIZE, 0);
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = static_cast<std::uint8_t>(bits);
  put_word(h, 8, width - 1);
  put_word(h, 10, height - 1);
  put_word(h, 12, h_res);
  put_word(h, 14, v_res);
  h[65] = static_cast<std::uint8_t>(planes);
  put_word(h, 66, bytes_per_line);
  return h;
}

// 200 lines of 80 bytes, each line two runs that end at its end.
inline bytes sound_data() {
  bytes data;
  for (int line = 0; line < 200; ++line)
    data.insert(data.end(), {0xC0 | 63, static_cast<std::uint8_t>(line), 0xC0 | 17, 0x55});
  return data;
}

inline bytes with_data(bytes header, const bytes& data) {
  header.insert(header.end(), data.begin(), data.end());
  return header;
}

// The colour map's first entries set to the given RGB triples.
inline bytes with_colour_map(bytes p, const std::vector<std::uint32_t>& colours) {
  for (std::size_t i = 0; i < colours.size(); ++i) {
    p[16 + 3 * i] = static_cast<std::uint8_t>(colours[i] >> 16);
    p[17 + 3 * i] = static_cast<std::uint8_t>(colours[i] >> 8);
    p[18 + 3 * i] = static_cast<std::uint8_t>(colours[i]);
  }
  return p;
}

struct check_case {
  std::string name;
  bytes content;
};

// Every case that the verdicts of pcxarray and cgapcx check must agree on.
inline std::vector<check_case> verdict_cases() {
  std::vector<check_case> cases;
  const struct {
    const char* field;
    std::size_t at;
    bool word;
  } fields[] = {{"manufacturer", 0, false}, {"encoding", 2, false}, {"bits_per_pixel", 3, false},
                {"x_min", 4, true},         {"y_min", 6, true},     {"x_max", 8, true},
                {"y_max", 10, true},        {"h_res", 12, true},    {"v_res", 14, true},
                {"planes", 65, false},      {"bytes_per_line", 66, true}};
  for (const auto& f : fields) {
    bytes p = picture(sound_data());
    p[f.at] = 77;  // no rule takes 77
    if (f.word) p[f.at + 1] = 0;
    cases.push_back({std::string("broken_") + f.field, p});
  }
  cases.push_back({"sound_320", picture(sound_data())});
  cases.push_back({"sound_640", picture(sound_data(), true)});
  bytes mixed = valid_header();
  put_word(mixed, 8, 639);  // 2 bits per pixel with x_max 639 passes
  cases.push_back({"sound_mixed_layout", with_data(mixed, sound_data())});
  cases.push_back({"header_only", valid_header()});
  const bytes header = valid_header();
  cases.push_back({"short_68", bytes(header.begin(), header.begin() + 68)});
  cases.push_back({"short_67", bytes(header.begin(), header.begin() + 67)});
  cases.push_back({"empty", bytes{}});
  cases.push_back({"gimp_indexed", pcx_header_of(4, 1, 320, 200, 300, 300, 160)});
  cases.push_back({"gimp_rgb", pcx_header_of(8, 3, 320, 200, 300, 300, 320)});
  cases.push_back({"gimp_two", pcx_header_of(1, 1, 640, 200, 300, 300, 80)});
  cases.push_back({"pillow_two", pcx_header_of(1, 1, 640, 200, 100, 100, 80)});
  cases.push_back({"imagemagick_rgb", pcx_header_of(8, 3, 320, 200, 0, 0, 320)});
  cases.push_back({"ppmtopcx_planes", pcx_header_of(1, 2, 320, 200, 320, 200, 40)});
  cases.push_back({"vga_640x480", pcx_header_of(8, 1, 640, 480, 640, 480, 640)});
  return cases;
}

#endif
