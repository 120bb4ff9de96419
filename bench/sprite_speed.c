/* sprite_speed.c: DOS program for bench/sprite_speed.py. Draws the 16 x 16
 * masked sprite of sprite_art.h SPEED_ROUNDS times at x positions that take
 * each shift in turn, then copies the same bytes to the screen as many
 * times with cga_video_copy (the rows a shifted sprite covers, unmasked),
 * counting BIOS timer ticks (18.2 a second) for each, and writes the two
 * counts to SPEED.TXT. */
#include <stdio.h>

#include "cga.h"
#include "cga_sprite.h"
#include "sprite_art.h"

#define SPEED_ROUNDS 6000

unsigned bios_ticks(void);

#asm
        .text
        export  _bios_ticks
_bios_ticks:
        push    ds
        mov     ax,#$40
        mov     ds,ax
        mov     ax,[$6C]
        pop     ds
        ret
#endasm

/* Starts on a tick's edge, so that a count is not short by most of one. */
static unsigned next_tick(void)
{
    unsigned t = bios_ticks();
    while (bios_ticks() == t)
        ;
    return bios_ticks();
}

static int place_x(unsigned i) { return (int)(40 + (i % 64) * 4 + i % 4); }
static int place_y(unsigned i) { return (int)(20 + i % 150); }

int main(void)
{
    unsigned i, row, start, drawn, copied;
    FILE *out;
    cga_set_mode(sprite_CGA_MODE);
    cga_set_colour_select(sprite_CGA_COLOUR_SELECT);

    start = next_tick();
    for (i = 0; i < SPEED_ROUNDS; ++i)
        cga_sprite_draw(&sprite, i % sprite.frames, place_x(i), place_y(i));
    drawn = bios_ticks() - start;

    start = next_tick();
    for (i = 0; i < SPEED_ROUNDS; ++i)
        for (row = 0; row < sprite.height; ++row) {
            unsigned line = (unsigned)place_y(i) + row;
            cga_video_copy((line & 1) * CGA_ODD_BANK + (line >> 1) * CGA_LINE_BYTES
                               + (unsigned)place_x(i) / 4,
                           sprite.data + 2 * row * sprite.bytes_per_row, sprite.bytes_per_row);
        }
    copied = bios_ticks() - start;

    cga_set_mode(CGA_MODE_TEXT);
    out = fopen("SPEED.TXT", "w");
    if (out == NULL)
        return 1;
    fprintf(out, "%u %u %u %u\n", SPEED_ROUNDS, drawn, copied, sprite.bytes_per_row);
    return fclose(out) != 0;
}
