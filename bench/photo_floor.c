/* The floor for converting a photo: a static C program that does the least
 * that cgapcx make --dither floyd-steinberg must: decode the PNG with
 * stb_image, dither it once onto four fixed colours (000000 55FFFF FF55FF
 * FFFFFF) with Floyd-Steinberg in linear light, left to right, encode the
 * pixels as a 2-bit PCX with run-length coding, and write the file. No
 * palette search, no gamut, no checks beyond the calls' results.
 * bench/compare.py builds it with `cc -O2 -static ... -lm` and measures
 * cgapcx make against it.
 *
 * usage: photo_floor INPUT.png OUTPUT.PCX */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "stb_image.h"

static const float COLOURS[4][3] = {{0, 0, 0}, {0.0908f, 1, 1}, {1, 0.0908f, 1}, {1, 1, 1}};

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int w = 0, h = 0, n = 0;
  unsigned char* rgb = stbi_load(argv[1], &w, &h, &n, 3);
  if (!rgb) return 1;
  float table[256];
  for (int i = 0; i < 256; ++i) {
    const float v = i / 255.0f;
    table[i] = v <= 0.04045f ? v / 12.92f : powf((v + 0.055f) / 1.055f, 2.4f);
  }
  float* work = malloc(sizeof(float) * 3 * (size_t)w * (size_t)h);
  unsigned char* values = malloc((size_t)w * (size_t)h);
  if (!work || !values) return 1;
  for (size_t i = 0; i < 3 * (size_t)w * (size_t)h; ++i) work[i] = table[rgb[i]];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float* p = work + 3 * ((size_t)y * w + x);
      int best = 0;
      float least = INFINITY;
      for (int k = 0; k < 4; ++k) {
        const float dr = p[0] - COLOURS[k][0], dg = p[1] - COLOURS[k][1], db = p[2] - COLOURS[k][2];
        const float d = dr * dr + dg * dg + db * db;
        if (d < least) least = d, best = k;
      }
      values[(size_t)y * w + x] = (unsigned char)best;
      static const int TAPS[4][3] = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
      for (int t = 0; t < 4; ++t) {
        const int nx = x + TAPS[t][0], ny = y + TAPS[t][1];
        if (nx < 0 || nx >= w || ny >= h) continue;
        float* q = work + 3 * ((size_t)ny * w + nx);
        for (int c = 0; c < 3; ++c) q[c] += (p[c] - COLOURS[best][c]) * TAPS[t][2] / 16.0f;
      }
    }
  /* The PCX: a 128-byte header, then each line of 2-bit pixels run-length coded. */
  const int line = (w * 2 + 15) / 16 * 2;
  unsigned char* out = malloc(128 + (size_t)h * line * 2);
  if (!out) return 1;
  memset(out, 0, 128);
  out[0] = 10, out[1] = 5, out[2] = 1, out[3] = 2;
  out[8] = (unsigned char)((w - 1) & 255), out[9] = (unsigned char)((w - 1) >> 8);
  out[10] = (unsigned char)((h - 1) & 255), out[11] = (unsigned char)((h - 1) >> 8);
  out[65] = 1, out[66] = (unsigned char)(line & 255), out[67] = (unsigned char)(line >> 8);
  size_t at = 128;
  unsigned char* packed = calloc((size_t)line, 1);
  if (!packed) return 1;
  for (int y = 0; y < h; ++y) {
    memset(packed, 0, (size_t)line);
    for (int x = 0; x < w; ++x) packed[x / 4] |= (unsigned char)(values[(size_t)y * w + x] << (6 - 2 * (x % 4)));
    for (int i = 0; i < line;) {
      int run = 1;
      while (i + run < line && run < 63 && packed[i + run] == packed[i]) ++run;
      if (run > 1 || packed[i] >= 0xC0) out[at++] = (unsigned char)(0xC0 | run);
      out[at++] = packed[i];
      i += run;
    }
  }
  FILE* f = fopen(argv[2], "wb");
  if (!f || fwrite(out, 1, at, f) != at || fclose(f) != 0) return 1;
  return 0;
}
