/* CGA QUEST: shows the title screen until a key is pressed, then the four
 * sprites of the sprite sheet walking over it, until the next key.
 *
 * art.h, which the build writes, declares the pictures and gives the mode
 * and colour-select value each was drawn for. Built with -DREADY_FILE="NAME"
 * (GAME_READY_FILE in CMake), it also writes a line to that file as each
 * screen is up, for a test that takes screenshots. */
#include <stdio.h>

#include "art.h"
#include "cga.h"

#define SPRITE_SIZE 16
#define SPRITE_BYTES (SPRITE_SIZE / 4) /* four pixels a byte in mode 4 */
#define SPRITES 4

static unsigned char sheet[CGA_PICTURE_BYTES];

#ifdef READY_FILE
/* Adds a line to READY_FILE, so that a test knows what is on the screen. */
static void say_ready(const char *what, const char *how)
{
    FILE *ready = fopen(READY_FILE, how);
    if (ready != NULL) {
        fputs(what, ready);
        fclose(ready);
    }
}
#else
#define say_ready(what, how)
#endif

/* Copies sprite n of the sheet to the screen, its top left corner at
 * (x, y); x is a multiple of four, so every row is whole bytes. */
static void draw_sprite(int n, int x, int y)
{
    int row;
    for (row = 0; row < SPRITE_SIZE; ++row) {
        int line = y + row;
        unsigned offset = (unsigned)((line & 1) * CGA_ODD_BANK + (line >> 1) * CGA_LINE_BYTES
                                     + x / 4);
        cga_video_copy(offset, sheet + row * CGA_LINE_BYTES + n * SPRITE_BYTES, SPRITE_BYTES);
    }
}

int main(void)
{
    int n;

    cga_set_mode(title_CGA_MODE);
    cga_set_colour_select(title_CGA_COLOUR_SELECT);
    if (cga_unpack_screen(title, title_SIZE) != CGA_OK
        || cga_unpack_linear(sprites, sprites_SIZE, sheet) != CGA_OK) {
        cga_set_mode(CGA_MODE_TEXT);
        printf("game: the art is damaged\n");
        return 1;
    }
    say_ready("title\n", "w");
    cga_wait_key();

    /* The sprite sheet was made for the same palette as the title. */
    for (n = 0; n < SPRITES; ++n)
        draw_sprite(n, 96 + n * 32, 80);
    say_ready("sprites\n", "a");
    cga_wait_key();
    cga_set_mode(CGA_MODE_TEXT);
    return 0;
}
