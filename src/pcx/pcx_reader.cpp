#include "pcx_reader.h"

#include <algorithm>

#include "rle.h"

namespace {

pcx_picture refused(std::string why) {
  pcx_picture p;
  p.error = std::move(why);
  return p;
}

// The shape of a picture as its header gives it, once it is known to be one
// the reader takes.
struct layout {
  pcx_header header;
  unsigned bits = 0, planes = 0;
  bool direct = false;  // 24 or 32 bits in planes of 8, not pixel values
  std::size_t width = 0, height = 0;
  std::size_t bytes_per_line = 0;
  std::size_t line_bytes() const { return bytes_per_line * planes; }
};

// Checks everything the header says before anything is allocated: an empty
// string and the layout, or why the picture is refused.
std::string header_layout(const pcx_header& h, layout& l) {
  l.header = h;
  if (h.manufacturer != 10)
    return "not a PCX picture (the first byte is " + std::to_string(h.manufacturer) + ", not 10)";
  if (h.encoding > 1) return "unknown encoding " + std::to_string(h.encoding);
  const unsigned bits = l.bits = h.bits_per_pixel, planes = l.planes = h.planes;
  const bool paletted =
      (bits == 1 || bits == 2 || bits == 4 || bits == 8) && planes >= 1 && bits * planes <= 8;
  l.direct = bits == 8 && (planes == 3 || planes == 4);
  if (!paletted && !l.direct)
    return "unsupported layout: " + std::to_string(bits) + " bits per pixel in " +
           std::to_string(planes) + (planes == 1 ? " plane" : " planes");
  if (h.x_max < h.x_min || h.y_max < h.y_min)
    return "zero width or height (x " + std::to_string(h.x_min) + ".." + std::to_string(h.x_max) +
           ", y " + std::to_string(h.y_min) + ".." + std::to_string(h.y_max) + ")";
  const std::size_t width = l.width = std::size_t{h.x_max} - h.x_min + 1;
  const std::size_t height = l.height = std::size_t{h.y_max} - h.y_min + 1;
  if (width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE || width * height > MAX_IMAGE_PIXELS)
    return "too large: " + std::to_string(width) + " x " + std::to_string(height);
  const std::size_t bpl = l.bytes_per_line = h.bytes_per_line;
  if (bpl < (width * bits + 7) / 8)
    return std::to_string(bpl) + " bytes per line hold fewer than " + std::to_string(width) +
           " pixels";
  // Writers pad lines to an even length at most; anything far longer is a
  // corrupt header, which must not make the reader allocate.
  if (bpl > (width * bits + 7) / 8 + 16)
    return std::to_string(bpl) + " bytes per line, far more than " + std::to_string(width) +
           " pixels need";
  return {};
}

std::string layout_of(const std::uint8_t* data, std::size_t n, layout& l) {
  if (n < PCX_HEADER_SIZE)
    return "too short for a PCX picture (" + std::to_string(n) +
           " bytes, the header alone is 128)";
  std::uint8_t raw[PCX_HEADER_SIZE];
  std::copy(data, data + PCX_HEADER_SIZE, raw);
  return header_layout(read_pcx_header(raw), l);
}

// The planes of every line, decoded: an empty string and the count of
// data bytes they took, or why not.
std::string decode_lines(const std::uint8_t* data, std::size_t n, const layout& l,
                         std::vector<std::uint8_t>& lines, std::size_t& used) {
  const std::size_t body = n - PCX_HEADER_SIZE;
  const std::uint8_t* encoded = data + PCX_HEADER_SIZE;
  // A run gives at most 63 bytes for two encoded ones; a shorter file is
  // truncated whatever it holds.
  const std::size_t most = l.header.encoding == 1 ? body / 2 * MAX_RUN + body % 2 : body;
  if (most < l.line_bytes() * l.height)
    return "truncated: " + std::to_string(body) + " bytes of data cannot hold " +
           std::to_string(l.width) + " x " + std::to_string(l.height) + " pixels";
  if (l.header.encoding == 0) {
    used = l.line_bytes() * l.height;
    lines.assign(encoded, encoded + used);
    return {};
  }
  rle_decoded d = decode_rle(encoded, body, l.line_bytes(), l.height);
  if (d.truncated)
    return "truncated: the data ends in line " + std::to_string(d.lines_complete + 1) + " of " +
           std::to_string(l.height);
  used = d.used;
  lines = std::move(d.pixels);
  return {};
}

// Why the colours after the data of a picture of more than 16 colours are
// unusable, or empty: a 0x0C mark right where the data ends with fewer than
// the palette's 768 bytes after it is a palette cut short, which would
// otherwise pass for none and turn the picture grey. (With no mark there,
// the picture has no palette and is grey.)
std::string palette_refusal(const std::uint8_t* data, std::size_t n, std::size_t data_end) {
  const bool full = n >= PCX_HEADER_SIZE + VGA_PALETTE_SIZE &&
                    data[n - VGA_PALETTE_SIZE] == VGA_PALETTE_MARK;
  if (full || data_end >= n || data[data_end] != VGA_PALETTE_MARK ||
      n - data_end >= VGA_PALETTE_SIZE)
    return {};
  return "the 256-colour palette after the data is cut short: " +
         std::to_string(n - data_end - 1) + " of its " + std::to_string(VGA_PALETTE_SIZE - 1) +
         " bytes";
}

// 24 bits in three planes of red, green and blue, and opacity in a fourth.
void read_direct(const std::vector<std::uint8_t>& lines, const layout& l, rgb_image& image) {
  const std::size_t bpl = l.bytes_per_line;
  if (l.planes == 4) image.alpha.resize(l.width * l.height);
  for (std::size_t y = 0; y < l.height; ++y) {
    const std::uint8_t* line = lines.data() + y * l.line_bytes();
    for (std::size_t x = 0; x < l.width; ++x) {
      image.pixels[y * l.width + x] = {line[x], line[bpl + x], line[2 * bpl + x]};
      if (l.planes == 4) image.alpha[y * l.width + x] = line[3 * bpl + x];
    }
  }
}

// The colours of the pixel values: from the header's map up to 4 bits (the
// display's own when it is empty), from the 256-colour palette after the
// data at 8 bits (grey without one).
std::vector<rgb> colours_of(const std::uint8_t* data, std::size_t n, const layout& l,
                            const empty_map_colours& defaults) {
  const unsigned depth = l.bits * l.planes;
  std::vector<rgb> colours(std::size_t{1} << depth);
  const std::uint8_t* map = data + COLOUR_MAP_OFFSET;
  const auto map_entry = [map](std::size_t i) {
    return rgb{map[3 * i], map[3 * i + 1], map[3 * i + 2]};
  };
  if (depth == 1 && map_entry(0) == map_entry(1)) return {rgb{0, 0, 0}, rgb{255, 255, 255}};
  if (depth <= 4) {
    const bool empty = std::all_of(map, map + COLOUR_MAP_SIZE, [](std::uint8_t b) { return b == 0; });
    for (std::size_t i = 0; i < colours.size(); ++i)
      colours[i] = !empty ? map_entry(i) : depth == 2 ? defaults.four[i] : defaults.sixteen[i];
    return colours;
  }
  const bool has_palette =
      n >= PCX_HEADER_SIZE + VGA_PALETTE_SIZE && data[n - VGA_PALETTE_SIZE] == VGA_PALETTE_MARK;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    if (has_palette) {
      const std::uint8_t* e = data + n - (VGA_PALETTE_SIZE - 1) + 3 * i;
      colours[i] = {e[0], e[1], e[2]};
    } else {
      const auto grey = static_cast<std::uint8_t>(i * 255 / (colours.size() - 1));
      colours[i] = {grey, grey, grey};
    }
  }
  return colours;
}

// The value of pixel x in one plane's bytes at `bits` bits per pixel, the
// leftmost pixel in the high bits.
unsigned pixel_in(const std::uint8_t* plane, std::size_t x, unsigned bits) {
  const std::size_t bit = x * bits;
  const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
  return static_cast<unsigned>(plane[bit / 8] >> shift) & ((1u << bits) - 1);
}

// Pixel values from the planes of each line, the first plane in the low bits.
void read_paletted(const std::vector<std::uint8_t>& lines, const layout& l,
                   const std::vector<rgb>& colours, pcx_picture& p) {
  p.indices.resize(l.width * l.height);
  for (std::size_t y = 0; y < l.height; ++y) {
    const std::uint8_t* line = lines.data() + y * l.line_bytes();
    for (std::size_t x = 0; x < l.width; ++x) {
      unsigned value = 0;
      for (unsigned plane = 0; plane < l.planes; ++plane)
        value |= pixel_in(line + plane * l.bytes_per_line, x, l.bits) << (l.bits * plane);
      p.indices[y * l.width + x] = static_cast<std::uint8_t>(value);
      p.image.pixels[y * l.width + x] = colours[value];
    }
  }
}

}  // namespace

std::string pcx_layout_refusal(const pcx_header& header) {
  layout l;
  return header_layout(header, l);
}

std::size_t pcx_file_bound(const pcx_header& header) {
  layout l;
  if (!header_layout(header, l).empty()) return PCX_HEADER_SIZE;
  const std::size_t data = l.line_bytes() * l.height;
  // At worst two bytes for each (a run of one), then the palette.
  return PCX_HEADER_SIZE + (header.encoding == 1 ? 2 * data : data) + VGA_PALETTE_SIZE +
         PCX_SLACK;
}

pcx_picture read_pcx(const std::uint8_t* data, std::size_t n, const empty_map_colours& defaults) {
  layout l;
  if (std::string why = layout_of(data, n, l); !why.empty()) return refused(std::move(why));
  std::vector<std::uint8_t> lines;
  std::size_t used = 0;
  if (std::string why = decode_lines(data, n, l, lines, used); !why.empty())
    return refused(std::move(why));
  if (!l.direct && l.bits * l.planes > 4)
    if (std::string why = palette_refusal(data, n, PCX_HEADER_SIZE + used); !why.empty())
      return refused(std::move(why));

  pcx_picture p;
  p.bits_per_pixel = static_cast<int>(l.bits);
  p.planes = static_cast<int>(l.planes);
  std::copy(data + COLOUR_MAP_OFFSET, data + COLOUR_MAP_OFFSET + COLOUR_MAP_SIZE,
            p.colour_map.begin());
  p.image.width = static_cast<int>(l.width);
  p.image.height = static_cast<int>(l.height);
  p.image.pixels.resize(l.width * l.height);
  if (l.direct)
    read_direct(lines, l, p.image);
  else
    read_paletted(lines, l, colours_of(data, n, l, defaults), p);
  return p;
}
