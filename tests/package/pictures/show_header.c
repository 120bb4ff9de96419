/* Prints what the generated header says of each picture, and the bytes of
   the one PCX picture, so the test can see which versions were built in. */
#include <stdio.h>

#include "art/pictures.h"

int main(void) {
  int i;
  printf("title %d bytes, mode %d, colour select 0x%02X\n", title_SIZE, title_CGA_MODE,
         title_CGA_COLOUR_SELECT);
  printf("sprites %d bytes, mode %d, colour select 0x%02X\n", sprites_SIZE, sprites_CGA_MODE,
         sprites_CGA_COLOUR_SELECT);
  printf("LOGO %d:", LOGO_SIZE);
  for (i = 0; i < LOGO_SIZE; ++i) printf(" %d", LOGO[i]);
#ifdef LOGO_CGA_MODE
  printf(", mode %d\n", LOGO_CGA_MODE);
#else
  printf(", no mode\n");
#endif
  return 0;
}
