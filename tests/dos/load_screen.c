/* load_screen.c: cga_load_screen() in DOSBox. Loads a missing, a short and a
 * long screen file, then SCREEN.BIN, which the screenshot must show; writes
 * the four results to DRAWN.TXT once it is drawn, and waits for a key. */
#include <stdio.h>

#include "cga.h"

int main(void)
{
    static const char *const names[] = {"NONE.BIN", "SHORT.BIN", "LONG.BIN", "SCREEN.BIN"};
    int results[4];
    int i;
    FILE *ready;

    cga_set_mode(PICTURE_MODE);
#ifdef PICTURE_COLOURS
    cga_set_colour_select(PICTURE_COLOURS);
#endif
    for (i = 0; i < 4; ++i)
        results[i] = cga_load_screen(names[i]);
    ready = fopen("DRAWN.TXT", "w");
    if (ready != NULL) {
        fprintf(ready, "%d %d %d %d\n", results[0], results[1], results[2], results[3]);
        fclose(ready);
    }
    cga_wait_key();
    cga_set_mode(CGA_MODE_TEXT);
    return 0;
}
