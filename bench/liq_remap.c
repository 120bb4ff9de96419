/* For bench/quality.py: libimagequant's dithering onto fixed colours.
   usage: liq_remap IN.ppm OUT.ppm RRGGBB...   (binary PPM, maxval 255)
   Built by the script with: cc -O2 bench/liq_remap.c -limagequant */
#include <libimagequant.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  FILE* in = fopen(argv[1], "rb");
  int w = 0, h = 0, max = 0;
  /* The last fgetc takes the one whitespace byte after the maxval, which %d leaves unread, so that
     fread starts on the first pixel; a space in the format could also swallow pixel bytes that
     look like whitespace. */
  if (!in || fscanf(in, "P6 %d %d %d", &w, &h, &max) != 3 || max != 255 || fgetc(in) == EOF)
    return 1;
  unsigned char* rgb = malloc((size_t)w * h * 3);
  unsigned char* rgba = malloc((size_t)w * h * 4);
  unsigned char* out = malloc((size_t)w * h);
  if (!rgb || !rgba || !out || fread(rgb, 3, (size_t)w * h, in) != (size_t)w * h) return 1;
  fclose(in);
  for (size_t i = 0; i < (size_t)w * h; ++i) {
    rgba[4 * i] = rgb[3 * i], rgba[4 * i + 1] = rgb[3 * i + 1], rgba[4 * i + 2] = rgb[3 * i + 2];
    rgba[4 * i + 3] = 255;
  }
  liq_attr* attr = liq_attr_create();
  liq_image* image = liq_image_create_rgba(attr, rgba, w, h, 0);
  /* The limit equals the number of colours given: four of them make argc 7 and the limit 4. */
  if (!attr || !image || liq_set_max_colors(attr, argc - 3) != LIQ_OK) return 1;
  for (int k = 3; k < argc; ++k) {
    unsigned long c = strtoul(argv[k], NULL, 16);
    /* The casts keep the low eight bits of each shift: 55FFFF gives 0x55, 0xFF and 0xFF. */
    liq_color colour = {(unsigned char)(c >> 16), (unsigned char)(c >> 8), (unsigned char)c, 255};
    if (liq_image_add_fixed_color(image, colour) != LIQ_OK) return 1;
  }
  liq_result* result = NULL;
  if (liq_image_quantize(image, attr, &result) != LIQ_OK) return 1;
  if (liq_set_dithering_level(result, 1.0f) != LIQ_OK) return 1;
  if (liq_write_remapped_image(result, image, out, (size_t)w * h) != LIQ_OK) return 1;
  /* Fetched after the remapping, which may still adjust the palette that the indices in out refer
     to. */
  const liq_palette* pal = liq_get_palette(result);
  FILE* o = fopen(argv[2], "wb");
  if (!o || fprintf(o, "P6\n%d %d\n255\n", w, h) < 0) return 1;
  for (size_t i = 0; i < (size_t)w * h; ++i) {
    const liq_color c = pal->entries[out[i]];
    if (fputc(c.r, o) == EOF || fputc(c.g, o) == EOF || fputc(c.b, o) == EOF) return 1;
  }
  /* Buffered bytes may be written only here, so a full disk can first show as a failed close. */
  if (fclose(o) != 0) return 1;
  liq_result_destroy(result);
  liq_image_destroy(image);
  liq_attr_destroy(attr);
  free(rgb), free(rgba), free(out);
  return 0;
}
