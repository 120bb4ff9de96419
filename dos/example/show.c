/* show.c: shows a picture that pcxarray converted, until a key is pressed.
 *
 * The Makefile converts the picture to picture.c, which declares
 * picture_SIZE and picture[], and gives the mode and the colour-select
 * value as PICTURE_MODE and PICTURE_COLOURS. Built with
 * -DREADY_FILE="NAME", the program also writes that file once the picture
 * is on the screen, so that a test knows when to take its screenshot.
 *
 * Copyright (c) 2026 the pcxarray developers. MIT licence: see LICENSE.
 */
#include <stdio.h>

#include "cga.h"

#ifndef PICTURE_MODE
#define PICTURE_MODE CGA_MODE_320_4
#endif
#ifndef PICTURE_COLOURS
#define PICTURE_COLOURS (CGA_PALETTE_1 | CGA_INTENSE)
#endif

extern int picture_SIZE;
extern unsigned char CGA_FAR picture[];

int main(void)
{
    int result;
#ifdef READY_FILE
    FILE *ready;
#endif

    cga_set_mode(PICTURE_MODE);
    cga_set_colour_select(PICTURE_COLOURS);
    result = cga_unpack_screen(picture, picture_SIZE);
    if (result != CGA_OK) {
        cga_set_mode(CGA_MODE_TEXT);
        printf("show: the picture's data is damaged (error %d)\n", result);
        return 1;
    }
#ifdef READY_FILE
    ready = fopen(READY_FILE, "w");
    if (ready != NULL)
        fclose(ready);
#endif
    cga_wait_key();
    cga_set_mode(CGA_MODE_TEXT);
    return 0;
}
