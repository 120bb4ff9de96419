// make_testcard OUTPUT: draws the 320 x 200 four-colour test card that ships
// as examples/testcard.pcx and writes it as a run-length encoded PCX picture
// with a header that pcxarray accepts. It is a program rather than a drawing
// so that the sample can be rebuilt byte for byte and checked by the tests.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr int BYTES_PER_LINE = WIDTH / 4;  // four 2-bit pixels to a byte

// CGA palette 1, high intensity: the colours the pixel values 0 to 3 stand for.
enum colour : std::uint8_t { BLACK = 0, CYAN = 1, MAGENTA = 2, WHITE = 3 };

struct canvas {
  std::array<std::uint8_t, WIDTH * HEIGHT> pixels{};

  void plot(int x, int y, colour c) {
    if (x >= 0 && x < WIDTH && y >= 0 && y < HEIGHT) pixels[static_cast<std::size_t>(y * WIDTH + x)] = c;
  }
  void fill(int x0, int y0, int x1, int y1, colour c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) plot(x, y, c);
  }
};

// A 5 x 7 font for the few characters the card shows; each row is five bits,
// the leftmost pixel in the highest bit.
struct glyph {
  char ch;
  std::uint8_t rows[7];
};
constexpr glyph FONT[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

const glyph* find_glyph(char ch) {
  for (const glyph& g : FONT)
    if (g.ch == ch) return &g;
  return nullptr;
}

// Draws text with each font pixel as a scale x scale block.
void draw_text(canvas& c, int x, int y, const char* text, int scale, colour ink) {
  for (; *text != '\0'; ++text, x += 6 * scale) {
    const glyph* g = find_glyph(*text);
    if (g == nullptr) continue;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g->rows[row] >> (4 - col) & 1)
          c.fill(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, ink);
  }
}

canvas draw_testcard() {
  canvas c;
  // A white frame one pixel in from the edge shows whether the whole screen
  // is on display.
  c.fill(0, 0, WIDTH, HEIGHT, WHITE);
  c.fill(2, 2, WIDTH - 2, HEIGHT - 2, BLACK);

  // The four colours as bars, in pixel-value order.
  for (int i = 0; i < 4; ++i) c.fill(16 + i * 72, 16, 16 + (i + 1) * 72, 56, static_cast<colour>(i));
  c.fill(16, 16, 304, 17, WHITE);
  c.fill(16, 55, 304, 56, WHITE);
  c.fill(16, 16, 17, 56, WHITE);
  c.fill(303, 16, 304, 56, WHITE);

  // A circle shows the aspect ratio: CGA pixels are taller than wide, so it
  // is drawn 6/5 wider than high to look round on a 4:3 screen.
  const int cx = 68, cy = 112, ry = 36, rx = ry * 6 / 5;
  for (int y = cy - ry; y <= cy + ry; ++y)
    for (int x = cx - rx; x <= cx + rx; ++x) {
      const long dx = x - cx, dy = y - cy;
      const long d = dx * dx * ry * ry + dy * dy * rx * rx;
      const long r = static_cast<long>(rx) * rx * ry * ry;
      if (d <= r) c.plot(x, y, d * 10 > r * 7 ? CYAN : MAGENTA);
    }

  // A triangle over a checkerboard: fine detail and diagonal edges.
  for (int y = 76; y < 148; ++y)
    for (int x = 128; x < 200; ++x) c.plot(x, y, ((x / 4 + y / 4) & 1) != 0 ? WHITE : BLACK);
  for (int y = 80; y < 144; ++y) {
    const int half = (y - 80) / 2;
    for (int x = 164 - half; x <= 164 + half; ++x) c.plot(x, y, MAGENTA);
  }

  // Stripes one, two and four pixels wide, as on a resolution chart.
  for (int x = 216; x < 304; ++x) {
    const int band = (x - 216) / 30;
    const int width = 1 << band;
    const colour ink = ((x - 216) / width & 1) != 0 ? CYAN : WHITE;
    c.fill(x, 76, x + 1, 148, ink);
  }

  draw_text(c, 16, 160, "PCXARRAY", 2, WHITE);
  draw_text(c, 16 + 9 * 12, 163, "CGA 320x200", 1, CYAN);
  return c;
}

// Run-length encodes one scan line: a count byte 0xC0 + n (n up to 63) and
// the value, or a single byte below 0xC0 on its own. Runs stop at the end of
// the line, as readers decode line by line.
void encode_line(const std::uint8_t* line, std::vector<std::uint8_t>& out) {
  for (int i = 0; i < BYTES_PER_LINE;) {
    int run = 1;
    while (i + run < BYTES_PER_LINE && run < 63 && line[i + run] == line[i]) ++run;
    if (run > 1 || line[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}

void put_word(std::uint8_t* at, int value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::vector<std::uint8_t> encode_pcx(const canvas& c) {
  std::vector<std::uint8_t> out(128, 0);
  std::uint8_t* h = out.data();
  h[0] = 10;  // manufacturer
  h[1] = 5;   // version
  h[2] = 1;   // run-length encoding
  h[3] = 2;   // bits per pixel
  put_word(h + 8, WIDTH - 1);
  put_word(h + 10, HEIGHT - 1);
  // The resolution words hold the screen size, as CGA screen grabbers write.
  put_word(h + 12, WIDTH);
  put_word(h + 14, HEIGHT);
  // The first four palette entries as RGB, which general viewers use.
  const std::uint8_t rgb[4][3] = {{0, 0, 0}, {85, 255, 255}, {255, 85, 255}, {255, 255, 255}};
  std::memcpy(h + 16, rgb, sizeof rgb);
  h[65] = 1;  // planes
  put_word(h + 66, BYTES_PER_LINE);
  put_word(h + 68, 1);  // colour palette

  std::uint8_t line[BYTES_PER_LINE];
  for (int y = 0; y < HEIGHT; ++y) {
    for (int b = 0; b < BYTES_PER_LINE; ++b) {
      const std::uint8_t* p = &c.pixels[static_cast<std::size_t>(y * WIDTH + b * 4)];
      line[b] = static_cast<std::uint8_t>(p[0] << 6 | p[1] << 4 | p[2] << 2 | p[3]);
    }
    encode_line(line, out);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_testcard OUTPUT.pcx\n");
    return 2;
  }
  const std::vector<std::uint8_t> pcx = encode_pcx(draw_testcard());
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(pcx.data(), 1, pcx.size(), f) == pcx.size();
  if (std::fclose(f) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
