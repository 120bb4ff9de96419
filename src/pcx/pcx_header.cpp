/*
 * Picks header fields out of the raw bytes at fixed offsets, then judges them against a table of
 * rules. Decoding refuses nothing: a bad header still gives a filled pcx_header, and the verdict
 * comes from the rules alone. Each row pairs a getter, which widens its field to unsigned, with a
 * test of that value, so header_accepted can loop without knowing the fields. The version is
 * decoded, but no row tests it.
 */
#include "pcx_header.h"

pcx_header read_pcx_header(const std::uint8_t (&raw)[PCX_HEADER_SIZE]) {
  // Joining single bytes keeps the result independent of the host's byte order and alignment:
  // 0x3F, 0x01 at offset 8 gives 63 + 256 = 319.
  const auto word = [&raw](std::size_t at) { return make_word(raw[at], raw[at + 1]); };
  pcx_header h{};
  h.manufacturer = raw[0];
  h.version = raw[1];
  h.encoding = raw[2];
  h.bits_per_pixel = raw[3];
  h.x_min = word(4);
  h.y_min = word(6);
  h.x_max = word(8);
  h.y_max = word(10);
  h.h_res = word(12);
  h.v_res = word(14);
  h.planes = raw[65];
  h.bytes_per_line = word(66);
  return h;
}

// The resolution words must hold the screen size, not dots per inch: that is
// what separates a CGA screen dump from a scanned picture.
const header_rule HEADER_RULES[11] = {
    {"manufacturer", [](const pcx_header& h) -> unsigned { return h.manufacturer; },
     [](unsigned v) { return v == 10; }, "10"},
    {"encoding", [](const pcx_header& h) -> unsigned { return h.encoding; },
     [](unsigned v) { return v == 1; }, "1"},
    {"bits_per_pixel", [](const pcx_header& h) -> unsigned { return h.bits_per_pixel; },
     [](unsigned v) { return v == 1 || v == 2; }, "1 or 2"},
    {"x_min", [](const pcx_header& h) -> unsigned { return h.x_min; },
     [](unsigned v) { return v == 0; }, "0"},
    {"y_min", [](const pcx_header& h) -> unsigned { return h.y_min; },
     [](unsigned v) { return v == 0; }, "0"},
    {"x_max", [](const pcx_header& h) -> unsigned { return h.x_max; },
     [](unsigned v) { return v == 319 || v == 639; }, "319 or 639"},
    {"y_max", [](const pcx_header& h) -> unsigned { return h.y_max; },
     [](unsigned v) { return v == 199; }, "199"},
    {"h_res", [](const pcx_header& h) -> unsigned { return h.h_res; },
     [](unsigned v) { return v == 320 || v == 640; }, "320 or 640"},
    {"v_res", [](const pcx_header& h) -> unsigned { return h.v_res; },
     [](unsigned v) { return v == 200; }, "200"},
    {"planes", [](const pcx_header& h) -> unsigned { return h.planes; },
     [](unsigned v) { return v == 1; }, "1"},
    {"bytes_per_line", [](const pcx_header& h) -> unsigned { return h.bytes_per_line; },
     [](unsigned v) { return v == 80; }, "80"},
};

bool header_accepted(const pcx_header& h) {
  bool accepted = true;
  // The &= does not short-circuit, so later rules run even after one has failed; the result is the
  // same, as getters and tests change nothing.
  for (const header_rule& rule : HEADER_RULES) accepted &= rule.holds(rule.value(h));
  return accepted;
}
