/* Prints what the generated header says of the title picture. */
#include <stdio.h>

#include "title.h"

int main(void) {
  printf("title mode %d, colour select 0x%02X, %d bytes\n", title_CGA_MODE,
         title_CGA_COLOUR_SELECT, title_SIZE);
  return title[0] == 0 && title_SIZE == 0;
}
