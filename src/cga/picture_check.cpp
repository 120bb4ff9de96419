/*
 * Turns the first bytes of a picture file into lines of text that say whether its header meets the
 * rules for an accepted picture, and why not where it fails. check_picture drives it: it copies
 * the header into a full-size buffer, holds each rule against it and gathers a line with a hint
 * for each failure. A refused picture ends with a verdict on whether cgapcx make can convert it,
 * and its data is not looked at. An accepted one goes on to its colour map and then its run-length
 * data, which can be unsound though the header is accepted. build_line puts the same result on one
 * line of key=value fields.
 */
#include "picture_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include "cga_choice.h"
#include "pcx_header.h"
#include "pcx_reader.h"
#include "png.h"
#include "rle.h"

namespace {

std::string count_of(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The mask keeps the value to two digits, so the text is always four characters and its end mark,
// within the buffer.
std::string hex_byte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
  return text;
}

// The picture's size as its header gives it, when the corners are in order.
struct extent {
  // When false, width and height are 0 and must not be taken as a size.
  bool valid;
  unsigned width, height;
};

// Both corners belong to the picture, hence the 1 added: x_min 0 and x_max 319 give a width of
// 320. Corners out of order are turned away first, as their difference would wrap round in
// unsigned arithmetic.
extent extent_of(const pcx_header& h) {
  if (h.x_max < h.x_min || h.y_max < h.y_min) return {false, 0, 0};
  return {true, h.x_max - h.x_min + 1u, h.y_max - h.y_min + 1u};
}

std::string size_text(const extent& e) {
  return std::to_string(e.width) + " x " + std::to_string(e.height);
}

// Why a field holds what it does, where the usual cause is plain from the
// header; empty where a guess would mislead.
std::string hint_for(const std::string& field, const pcx_header& h, bool png, bool size_told) {
  const extent e = extent_of(h);
  if (field == "manufacturer")
    return png ? "a PNG picture, not a PCX" : "PCX pictures start with byte 10; this is none";
  if (field == "encoding") return h.encoding == 0 ? "stored without run-length encoding" : "";
  if (field == "bits_per_pixel") {
    // Must come before the next test, which would call the same header a 256-colour picture.
    if (h.bits_per_pixel == 8 && h.planes == 3) return "24-bit colour: 8 bits in each of 3 planes";
    if (h.bits_per_pixel == 4 || h.bits_per_pixel == 8)
      return std::to_string(1u << h.bits_per_pixel) +
             " colours; CGA graphics shows 4 at 320 x 200 or 2 at 640 x 200";
    return "";
  }
  if (field == "x_min" || field == "y_min")
    return std::string("the picture's ") + (field == "x_min" ? "left edge" : "top edge") +
           " is not at the screen's";
  // A wrong size usually fails both x_max and y_max; once the size has been told, the second gets
  // no hint.
  if ((field == "x_max" || field == "y_max") && e.valid && !size_told)
    return "the picture is " + size_text(e) + "; accepted pictures are 320 x 200 or 640 x 200";
  if (field == "h_res" || field == "v_res") {
    const bool across = field == "h_res";
    const unsigned value = across ? h.h_res : h.v_res;
    // Tested before the two fields are compared, or a header with 0 in both would be said to hold
    // dots per inch.
    if (value == 0) return "0 here; accepted pictures hold the screen size";
    if (e.valid && value == (across ? e.width : e.height))
      return std::string("the picture's ") + (across ? "width" : "height") +
             "; accepted pictures hold the CGA screen size";
    if (h.h_res == h.v_res)
      return "this field holds dots per inch here; accepted pictures hold the screen size";
    return "";
  }
  if (field == "planes") {
    if (h.bits_per_pixel == 1 && h.planes == 2)
      return "4 colours in 2 bit planes; accepted pictures keep a pixel's 2 bits together in "
             "1 plane";
    if (h.bits_per_pixel == 1 && h.planes == 4)
      return "16 colours in 4 bit planes, as EGA keeps them";
    if (h.bits_per_pixel == 8 && h.planes == 3) return "red, green and blue in 3 planes";
    if (h.planes > 1) return "several planes; accepted pictures have 1";
    return "";
  }
  if (field == "bytes_per_line" && e.valid && h.bits_per_pixel > 0) {
    // Bits rounded up to whole bytes, then allowed to be padded to an even count: 321 pixels at 2
    // bits are 642 bits, so 81 bytes, and 82 is taken as well.
    const unsigned need = (e.width * h.bits_per_pixel + 7) / 8;
    if (h.bytes_per_line == need || h.bytes_per_line == need + (need & 1))
      return "a line of " + std::to_string(e.width) + " pixels at " +
             count_of(h.bits_per_pixel, "bit", "bits") + " per pixel in a plane";
  }
  return "";
}

// The last line for a refused picture: whether cgapcx make can turn it
// into one that pcxarray accepts, by the reader's own rules.
std::string make_verdict(const std::string& name, const pcx_header& h, bool png,
                         std::uint64_t file_size) {
  const std::string command = "cgapcx make " + name + " OUT.PCX";
  const std::string cannot = "cgapcx make cannot turn it into an accepted picture: ";
  // The order matters: a PNG or a file shorter than a header has no true PCX fields, so both are
  // settled before the layout and the size are judged.
  if (png) return command + " turns it into a picture that pcxarray accepts";
  if (file_size < PCX_HEADER_SIZE) return cannot + "it is too short to be a PCX picture";
  if (const std::string why = pcx_layout_refusal(h); !why.empty()) return cannot + why;
  const extent e = extent_of(h);
  if ((e.width == 320 || e.width == 640) && e.height == 200)
    return command + " turns it into a picture that pcxarray accepts";
  return "cgapcx make --fit " + name +
         " OUT.PCX turns it into a picture that pcxarray accepts, "
         "scaled from " +
         size_text(e) + " to the screen";
}

// What the data of an accepted header holds beyond 200 lines of 80 bytes.
// Offsets are in the file, counting the header. Returns true when sound.
bool check_data(const std::uint8_t* data, std::size_t n, std::uint64_t data_size,
                std::vector<std::string>& lines) {
  // data holds the n bytes in hand, while data_size counts all data bytes in the file. n must not
  // exceed data_size, or the subtraction for the trailing bytes wraps.
  const rle_decoded d = decode_rle(data, n, CGA_LINE_BYTES, CGA_LINES);
  const auto offset = [](std::size_t at) { return std::to_string(PCX_HEADER_SIZE + at); };
  bool sound = true;
  if (d.truncated) {
    sound = false;
    // With part of the file unread the data cannot be called truncated, so the line speaks of the
    // bytes read instead.
    std::string line = n < data_size ? "the first " + count_of(n, "data byte", "data bytes") +
                                           " (all that cgapcx reads) decode to only "
                                     : "truncated: the data decodes to only ";
    line += std::to_string(d.lines_complete) + " of the 200 lines (" + std::to_string(d.decoded) +
            " of 16000 bytes)";
    // Bytes left over here mean a run count whose value is missing; the test also keeps
    // data[d.used] inside the buffer.
    if (d.used < n)
      line += " and ends with a run count, " + hex_byte(data[d.used]) + ", with no value after it";
    lines.push_back(line);
  }
  // What the decoder left over plus what was never read: 3000 bytes left of 20000 in hand, from a
  // file with 25000 data bytes, make 8000.
  const std::uint64_t trailing = d.trailing + (data_size - n);
  if (!d.truncated && trailing > 0) {
    sound = false;
    std::string line =
        count_of(trailing, "byte", "bytes") + " after the 200 lines, from offset " + offset(d.used);
    // Wraps to a huge number when the data is shorter than a palette; the tests below then fail
    // before data is indexed. The palette is looked for at the very end of the file, and its mark
    // must be among the bytes read.
    const std::uint64_t palette_at = data_size - VGA_PALETTE_SIZE;
    const bool palette =
        trailing >= VGA_PALETTE_SIZE && palette_at < n && data[palette_at] == VGA_PALETTE_MARK;
    if (palette && trailing == VGA_PALETTE_SIZE)
      line +=
          ": an appended 256-colour palette (0x0C, then 768 bytes), which pcxarray copies "
          "into the array";
    else if (palette)
      line +=
          ", ending in an appended 256-colour palette (0x0C, then 768 bytes); pcxarray "
          "copies them all into the array";
    else
      line += ", which pcxarray copies into the array";
    lines.push_back(line);
  }
  if (d.runs_across_lines > 0) {
    sound = false;
    lines.push_back("a run crosses a line end at offset " + offset(d.first_run_across) +
                    (d.runs_across_lines > 1
                         ? " (" + std::to_string(d.runs_across_lines) + " runs do)"
                         : std::string()) +
                    "; some decoders refuse such runs");
  }
  if (d.zero_runs > 0) {
    sound = false;
    lines.push_back(
        "a zero-length run (0xC0) at offset " + offset(d.first_zero_run) +
        (d.zero_runs > 1 ? " (" + std::to_string(d.zero_runs) + " in all)" : std::string()) +
        "; some decoders refuse such runs");
  }
  return sound;
}

// The mode-4 or mode-5 choice whose four colours the first four entries of
// a colour map hold, in another order: what ppmtopcx -packed writes, for
// one, which orders the colours its own way.
std::optional<cga_choice> reordered_choice(const std::uint8_t* map) {
  std::array<int, 4> held{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto index = rgbi_index(rgb{map[3 * i], map[3 * i + 1], map[3 * i + 2]});
    // One entry that is no exact CGA colour rules out every choice.
    if (!index) return std::nullopt;
    held[i] = *index;
  }
  // Both sides are sorted, so the comparison ignores order but still counts repeated colours. A
  // map of white, black, light cyan and light magenta becomes 0, 11, 13, 15 and matches palette 1,
  // high, background 0.
  std::sort(held.begin(), held.end());
  // The first match wins, in the order candidate_choices settles ties: palette 1, 0, then 2, low
  // before high. The background is one of the shown colours, so only the four held need trying.
  for (const int palette : {1, 0, 2})
    for (const bool high : {false, true})
      for (const int background : held) {
        const cga_choice c = cga_choice::four_colours(palette, high, background);
        auto shown = c.colours();
        std::sort(shown.begin(), shown.end());
        if (shown == held) return c;
      }
  return std::nullopt;
}

std::string colour_line(const std::string& name, const std::uint8_t (&raw)[PCX_HEADER_SIZE],
                        int bits_per_pixel) {
  // An exact match is preferred; the reordered search is for 2-bit pictures that have none, since
  // there the pixels need renumbering.
  const auto choice = choice_from_colour_map(raw + COLOUR_MAP_OFFSET, bits_per_pixel);
  if (choice)
    return "mode " + std::to_string(choice->mode()) + ", colour select " +
           hex_byte(choice->colour_select()) + ": " + choice->describe();
  if (bits_per_pixel == 2)
    if (const auto reordered = reordered_choice(raw + COLOUR_MAP_OFFSET))
      return "colour map holds the colours of " + reordered->describe() +
             ", but in another order, so CGA shows the pixels in other colours; cgapcx make " +
             name + " OUT.PCX renumbers the pixels to match";
  if (bits_per_pixel == 1)
    return "colour map holds no CGA colour on black; the program picks the foreground "
           "(cgapcx show --foreground previews one)";
  return "colour map holds no CGA palette; the program picks one (cgapcx show --palette "
         "previews one)";
}

}  // namespace

// bytes holds the first n bytes of a file of file_size bytes; n may be smaller, but not larger.
// name serves only to spell out the suggested commands.
check_result check_picture(const std::string& name, const std::uint8_t* bytes, std::size_t n,
                           std::uint64_t file_size) {
  check_result r;
  std::uint8_t raw[PCX_HEADER_SIZE];
  std::memset(raw, 0xFF, sizeof raw);  // as pcxarray reads a short file
  if (n > 0) std::memcpy(raw, bytes, std::min(n, PCX_HEADER_SIZE));
  const pcx_header h = read_pcx_header(raw);
  const bool png = looks_like_png(bytes, n);

  if (file_size < PCX_HEADER_SIZE)
    r.lines.push_back("the file holds " + count_of(file_size, "byte", "bytes") +
                      ", less than a 128-byte PCX header; pcxarray reads the missing bytes "
                      "as 255");

  bool size_told = false;
  for (const header_rule& rule : HEADER_RULES) {
    const unsigned value = rule.value(h);
    if (rule.holds(value)) continue;
    r.failed_fields.emplace_back(rule.field);
    std::string line =
        std::string(rule.field) + " is " + std::to_string(value) + ", must be " + rule.must_be;
    const std::string hint = hint_for(rule.field, h, png, size_told);
    if (!hint.empty()) line += " (" + hint + ")";
    // Recognises the size hint by its opening words, so rewording it in hint_for means changing
    // this too, or the size is told twice. The hints that start with "the picture's" do not match.
    if (hint.rfind("the picture is ", 0) == 0) size_told = true;
    r.lines.push_back(line);
  }
  r.accepted = r.failed_fields.empty();
  // Leaves width, choice and sound as check_result sets them at the start, so they mean nothing
  // for a refused picture.
  if (!r.accepted) {
    r.lines.push_back(make_verdict(name, h, png, file_size));
    return r;
  }

  const std::uint64_t data_size = file_size > PCX_HEADER_SIZE ? file_size - PCX_HEADER_SIZE : 0;
  const extent e = extent_of(h);
  // Put at the front, ahead of the line about a short file, the one line that can already be
  // there.
  r.lines.insert(r.lines.begin(), "accepted: " + size_text(e) + ", " +
                                      count_of(h.bits_per_pixel, "bit", "bits") + " per pixel, " +
                                      count_of(data_size, "data byte", "data bytes"));
  r.lines.push_back(colour_line(name, raw, h.bits_per_pixel));
  r.width = extent_of(h).width;
  r.choice = choice_from_colour_map(raw + COLOUR_MAP_OFFSET, h.bits_per_pixel);
  const std::size_t data_n = n > PCX_HEADER_SIZE ? n - PCX_HEADER_SIZE : 0;
  // The smaller of the two keeps the pointer within the buffer when even the header is incomplete;
  // data_n is then 0.
  r.sound = check_data(bytes + std::min(n, PCX_HEADER_SIZE), data_n, data_size, r.lines);
  return r;
}

// Fields stop early where there is nothing to tell: a refused picture gives just accepted=0, and
// one without a CGA colour map ends in mode=none. The description stays last, so that spaces in it
// cannot be mistaken for the start of another field.
std::string build_line(const check_result& r) {
  std::string line = std::string("accepted=") + (r.accepted ? "1" : "0");
  if (!r.accepted) return line;
  line += " sound=" + std::string(r.sound ? "1" : "0") + " width=" + std::to_string(r.width);
  if (!r.choice) return line + " mode=none";
  const cga_choice& c = *r.choice;
  line += " mode=" + std::to_string(c.mode()) + " colour_select=" + hex_byte(c.colour_select()) +
          " bits_per_pixel=" + std::to_string(c.bits_per_pixel());
  const auto colours = c.colours();
  line += " colours=";
  // Bounded by the choice's own colour count, not by the size of the array.
  for (int i = 0; i < c.colour_count(); ++i)
    line += (i > 0 ? "," : "") + std::to_string(colours[static_cast<std::size_t>(i)]);
  return line + " description=" + c.describe();
}
