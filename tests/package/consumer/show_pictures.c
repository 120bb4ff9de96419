/* Prints each compiled-in picture's size and bytes, so the test can see
   which version of a picture the program was built with. */
#include <stdio.h>

extern int LOGO_SIZE;
extern unsigned char LOGO[];
extern int my_pic_SIZE;
extern unsigned char my_pic[];

static void show(const char* name, int size, const unsigned char* bytes) {
  int i;
  printf("%s %d:", name, size);
  for (i = 0; i < size; ++i) printf(" %d", bytes[i]);
  printf("\n");
}

int main(void) {
  show("LOGO", LOGO_SIZE, LOGO);
  show("my_pic", my_pic_SIZE, my_pic);
  return 0;
}
