/*
 * Turns pixel values into the bytes of a PCX file, and such bytes back into pixels. write_cga_pcx
 * fills the header, then packs each row and hands it to encode_rle_line. read_pcx checks the
 * header, the size and the amount of data before it decodes, since the later loops index the lines
 * without further checks. It then joins the planes of a direct-colour picture, or builds a colour
 * table and looks up each pixel value in it.
 */
#include "pcx_codec.h"

#include <algorithm>

#include "pcx_header.h"
#include "rle.h"

namespace {

// Both layouts come to the same length: 320 pixels at 2 bits and 640 at 1 bit are 80 bytes.
constexpr std::size_t CGA_LINE_BYTES = 80;
constexpr std::size_t VGA_PALETTE_SIZE = 769;  // the marker 12, then 256 RGB triples
// The count has the low six bits of its byte; the top two bits mark it as a count.
constexpr std::size_t MAX_RUN = 63;

// Low byte first, as PCX stores its words: 320 becomes 0x40, 0x01.
void put_word(std::vector<std::uint8_t>& out, std::size_t at, unsigned v) {
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8 & 0xFF);
}

pcx_picture refused(std::string why) {
  pcx_picture p;
  p.error = std::move(why);
  return p;
}

// The value of pixel x in one plane's bytes at `bits` bits per pixel, the
// leftmost pixel in the high bits.
unsigned pixel_in(const std::uint8_t* plane, std::size_t x, unsigned bits) {
  // This needs a depth of 1, 2, 4 or 8, so that no pixel crosses a byte. Pixel 5 at 2 bits starts
  // at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4.
  const std::size_t bit = x * bits;
  const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
  return static_cast<unsigned>(plane[bit / 8] >> shift) & ((1u << bits) - 1);
}

}  // namespace

void encode_rle_line(const std::uint8_t* line, std::size_t n, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = 1;
    while (i + run < n && run < MAX_RUN && line[i + run] == line[i]) ++run;
    // A lone byte of 0xC0 or above would be read as a count, so 0xC5 is written as C1 C5. A line
    // of 80 equal bytes v becomes FF v D1 v, a run of 63 and one of 17.
    if (run > 1 || line[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}

// The indices must hold at least width x 200 values; the rows are read without a check.
std::vector<std::uint8_t> write_cga_pcx(const std::vector<std::uint8_t>& indices,
                                        const cga_choice& choice) {
  const int width = screen_width(choice);
  const unsigned bits = choice.mode == 6 ? 1 : 2;
  std::vector<std::uint8_t> out(PCX_HEADER_SIZE, 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = static_cast<std::uint8_t>(bits);
  // The header holds the last column and row, not the size, so 320 is stored as 319. The first
  // column and row stay 0 from the fill.
  put_word(out, 8, static_cast<unsigned>(width - 1));
  put_word(out, 10, SCREEN_HEIGHT - 1);
  put_word(out, 12, static_cast<unsigned>(width));
  put_word(out, 14, SCREEN_HEIGHT);
  const auto map = colour_map_for(choice);
  std::copy(map.begin(), map.end(), out.begin() + 16);
  out[65] = 1;
  put_word(out, 66, CGA_LINE_BYTES);
  put_word(out, 68, 1);  // palette information: colour
  const unsigned per_byte = 8 / bits;
  std::uint8_t line[CGA_LINE_BYTES];
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    const std::uint8_t* row =
        indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (std::size_t b = 0; b < CGA_LINE_BYTES; ++b) {
      // The leftmost pixel ends up in the high bits: values 1, 2, 3, 0 at 2 bits give 0x6C. The
      // mask keeps a value that is too large from spilling into its neighbours.
      unsigned byte = 0;
      for (unsigned k = 0; k < per_byte; ++k)
        byte = byte << bits | (row[b * per_byte + k] & ((1u << bits) - 1));
      line[b] = static_cast<std::uint8_t>(byte);
    }
    encode_rle_line(line, CGA_LINE_BYTES, out);
  }
  return out;
}

pcx_picture read_pcx(const std::uint8_t* data, std::size_t n) {
  if (n < PCX_HEADER_SIZE)
    return refused("too short for a PCX picture (" + std::to_string(n) +
                   " bytes, the header alone is 128)");
  std::uint8_t raw[PCX_HEADER_SIZE];
  std::copy(data, data + PCX_HEADER_SIZE, raw);
  const pcx_header h = read_pcx_header(raw);
  if (h.manufacturer != 10)
    return refused("not a PCX picture (the first byte is " + std::to_string(h.manufacturer) +
                   ", not 10)");
  if (h.encoding > 1) return refused("unknown encoding " + std::to_string(h.encoding));
  const unsigned bits = h.bits_per_pixel, planes = h.planes;
  // At most 8 bits in all planes together, so that a pixel value fits the bytes of indices and the
  // colour table has at most 256 entries.
  const bool paletted =
      (bits == 1 || bits == 2 || bits == 4 || bits == 8) && planes >= 1 && bits * planes <= 8;
  const bool direct = bits == 8 && (planes == 3 || planes == 4);
  if (!paletted && !direct)
    return refused("unsupported layout: " + std::to_string(bits) + " bits per pixel in " +
                   std::to_string(planes) + (planes == 1 ? " plane" : " planes"));
  if (h.x_max < h.x_min || h.y_max < h.y_min)
    return refused("zero width or height (x " + std::to_string(h.x_min) + ".." +
                   std::to_string(h.x_max) + ", y " + std::to_string(h.y_min) + ".." +
                   std::to_string(h.y_max) + ")");
  // Both ends count, so 0..319 is 320 pixels. The test above keeps the subtraction from wrapping
  // round.
  const std::size_t width = std::size_t{h.x_max} - h.x_min + 1;
  const std::size_t height = std::size_t{h.y_max} - h.y_min + 1;
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE || width * height > MAX_IMAGE_PIXELS)
    return refused("too large: " + size);
  const std::size_t bpl = h.bytes_per_line;
  if (bpl < (width * bits + 7) / 8)
    return refused(std::to_string(bpl) + " bytes per line hold fewer than " +
                   std::to_string(width) + " pixels");
  // Writers pad lines to an even length at most; anything far longer is a
  // corrupt header, which must not make the reader allocate.
  if (bpl > (width * bits + 7) / 8 + 16)
    return refused(std::to_string(bpl) + " bytes per line, far more than " + std::to_string(width) +
                   " pixels need");
  const std::size_t line_bytes = bpl * planes;
  const std::size_t body = n - PCX_HEADER_SIZE;
  const std::uint8_t* encoded = data + PCX_HEADER_SIZE;
  // A run gives at most 63 bytes for two encoded ones; a shorter file is
  // truncated whatever it holds.
  const std::size_t most = h.encoding == 1 ? body / 2 * MAX_RUN + body % 2 : body;
  // For 320 x 200 at 2 bits and 80 bytes per line, 16000 bytes are needed: 507 encoded bytes give
  // at most 15940 and are refused here, while 508 could give 16002 and go on to the decoder.
  if (most < line_bytes * height)
    return refused("truncated: " + std::to_string(body) + " bytes of data cannot hold " + size +
                   " pixels");

  std::vector<std::uint8_t> lines;
  if (h.encoding == 1) {
    rle_decoded d = decode_rle(encoded, body, line_bytes, height);
    if (d.truncated)
      return refused("truncated: the data ends in line " + std::to_string(d.lines_complete + 1) +
                     " of " + std::to_string(height));
    lines = std::move(d.pixels);
  } else {
    // Without encoding, the test above has shown that the body holds all these bytes, so the copy
    // stays within the data.
    lines.assign(encoded, encoded + line_bytes * height);
  }

  pcx_picture p;
  p.bits_per_pixel = static_cast<int>(bits);
  p.planes = static_cast<int>(planes);
  std::copy(raw + 16, raw + 64, p.colour_map.begin());
  p.image.width = static_cast<int>(width);
  p.image.height = static_cast<int>(height);
  p.image.pixels.resize(width * height);

  if (direct) {
    if (planes == 4) p.image.alpha.resize(width * height);
    for (std::size_t y = 0; y < height; ++y) {
      const std::uint8_t* line = lines.data() + y * line_bytes;
      for (std::size_t x = 0; x < width; ++x) {
        // Each line holds its planes one after another, bpl bytes apart. With bpl 320, pixel 5
        // takes red from byte 5, green from 325, blue from 645 and any opacity from 965.
        p.image.pixels[y * width + x] = {line[x], line[bpl + x], line[2 * bpl + x]};
        if (planes == 4) p.image.alpha[y * width + x] = line[3 * bpl + x];
      }
    }
    return p;
  }

  // The colours of the pixel values.
  const unsigned depth = bits * planes;
  // One colour for every value the planes can form, so the lookup at the end needs no range check.
  std::vector<rgb> colours(std::size_t{1} << depth);
  const auto map_entry = [&raw](std::size_t i) {
    return rgb{raw[16 + 3 * i], raw[17 + 3 * i], raw[18 + 3 * i]};
  };
  // Two equal entries, all zero among them, would show a picture of one flat colour, so black and
  // white are used. This comes before the test for an empty map, which would give black and blue
  // at this depth.
  if (depth == 1 && map_entry(0) == map_entry(1)) {
    colours = {rgb{0, 0, 0}, rgb{255, 255, 255}};  // monochrome
  } else if (depth <= 4) {
    const bool empty = std::all_of(raw + 16, raw + 64, [](std::uint8_t b) { return b == 0; });
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = map_entry(i);
    if (empty && depth == 2) {
      // A CGA picture that does not say: palette 1 high on black, as the
      // BIOS sets mode 4 up.
      cga_choice c;
      // The other defaults of cga_choice are mode 4, palette 1 and background 0, so the values 0
      // to 3 show colours 0, 11, 13 and 15.
      c.high = true;
      const auto s = screen_colours(c);
      for (std::size_t i = 0; i < 4; ++i) colours[i] = RGBI_COLOURS[static_cast<std::size_t>(s[i])];
    } else if (empty) {
      for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = RGBI_COLOURS[i];
    }
  } else {
    // The length test comes first, as it keeps the marker's position from falling before the data
    // or inside the header. The palette is found from the end of the file, whatever the length of
    // the encoded lines.
    const bool has_palette =
        n >= PCX_HEADER_SIZE + VGA_PALETTE_SIZE && data[n - VGA_PALETTE_SIZE] == 12;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      if (has_palette) {
        const std::uint8_t* e = data + n - 768 + 3 * i;
        colours[i] = {e[0], e[1], e[2]};
      } else {
        // Spreads the greys over the full range: at 8 bits value i is grey i, at 6 bits 1 becomes
        // 4 and 63 becomes 255.
        const auto grey = static_cast<std::uint8_t>(i * 255 / (colours.size() - 1));
        colours[i] = {grey, grey, grey};
      }
    }
  }

  p.indices.resize(width * height);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* line = lines.data() + y * line_bytes;
    for (std::size_t x = 0; x < width; ++x) {
      unsigned value = 0;
      // Plane 0 gives the lowest bits. In four 1-bit planes, a pixel set in planes 1 and 3 only
      // has value 2 + 8 = 10.
      for (unsigned plane = 0; plane < planes; ++plane)
        value |= pixel_in(line + plane * bpl, x, bits) << (bits * plane);
      p.indices[y * width + x] = static_cast<std::uint8_t>(value);
      p.image.pixels[y * width + x] = colours[value];
    }
  }
  return p;
}
