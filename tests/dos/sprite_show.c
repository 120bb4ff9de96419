/* sprite_show: the sprite and tile map routines on the CGA screen, built
 * with bcc by sprite_screen.py with the art.c it writes. It sets the mode,
 * checks that back-to-back retrace waits each wait for a retrace of their
 * own, makes the drawings of STEPS in turn, each sprite step after a
 * vertical retrace, writes DRAWN.TXT ("drawn", or what went wrong) and
 * waits for a key. */
#include <stdio.h>

#include "sprite_show.h"

static unsigned char save_areas[SAVE_AREAS][SAVE_AREA_BYTES];

/* What run_step returns when cga_wait_retrace() came back outside a
 * vertical retrace. */
#define NOT_IN_RETRACE (-100)

/* The CGA status port, 0x3DA, read apart from cga_bios.c: bit 3 is set
 * during the vertical retrace. */
unsigned show_status(void);
#asm
        .text
        export  _show_status
_show_status:
        mov     dx,#$3DA
        in      al,dx
        xor     ah,ah
        ret
#endasm

/* cga_set_mode(mode) and cga_set_colour_select(value) called with ax at
 * $FFFF, as a caller that pushes its argument straight from memory leaves
 * whatever ax held: each routine must take its argument from the stack and
 * choose the BIOS function itself. */
void show_set_mode(int mode);
void show_set_colour_select(int value);
#asm
        export  _show_set_mode
_show_set_mode:
        push    bp
        mov     bp,sp
        push    [bp+4]
        mov     ax,#$FFFF
        call    _cga_set_mode
        pop     ax
        pop     bp
        ret

        export  _show_set_colour_select
_show_set_colour_select:
        push    bp
        mov     bp,sp
        push    [bp+4]
        mov     ax,#$FFFF
        call    _cga_set_colour_select
        pop     ax
        pop     bp
        ret
#endasm

/* The low word of the BIOS tick count at 0040:006C, some 18.2 a second. */
unsigned show_ticks(void);
#asm
        export  _show_ticks
_show_ticks:
        push    es
        mov     ax,#$40
        mov     es,ax
        seg     es
        mov     ax,[$6C]
        pop     es
        ret
#endasm

/* A wait called during a retrace must let that one go by and return at
 * the start of the next, so RETRACE_WAITS waits in a row take as many
 * frames: nearly a second at CGA's 60 Hz, some 18 ticks. Waits that came
 * back within the retrace they were called in would all end inside one
 * tick or two. The emulator keeps frames and ticks in step however loaded
 * the machine is, and the bar is far below the 18. */
#define RETRACE_WAITS 60
#define RETRACE_WAIT_TICKS 5

static unsigned ticks_of_waits(void)
{
    unsigned start;
    int n;

    cga_wait_retrace();
    start = show_ticks();
    for (n = 0; n < RETRACE_WAITS; ++n)
        cga_wait_retrace();
    return show_ticks() - start;
}

static int run_step(const struct show_step *t)
{
    cga_window window;
    const cga_sprite *s = &SPRITES[t->s];

    switch (t->kind) {
    case STEP_MAP:
        return cga_tilemap_draw(&MAP, t->a, t->b);
    case STEP_WINDOW:
        window.x = t->a;
        window.y = t->b;
        window.width = (unsigned)t->c;
        window.height = (unsigned)t->d;
        return cga_tilemap_draw_window(&MAP, &window, t->e, t->f);
    }
    if (cga_sprite_save_size(s) > SAVE_AREA_BYTES)
        return CGA_MALFORMED;
    cga_wait_retrace();
    /* It returns as a retrace begins, which lasts far longer than the
     * few instructions to here. */
    if (!(show_status() & 8))
        return NOT_IN_RETRACE;
    switch (t->kind) {
    case STEP_DRAW:
        return cga_sprite_draw(s, (unsigned)t->c, t->a, t->b);
    case STEP_SAVE:
        return cga_sprite_save(s, t->a, t->b, save_areas[t->c]);
    case STEP_RESTORE:
        return cga_sprite_restore(s, t->a, t->b, save_areas[t->c]);
    }
    return CGA_MALFORMED;
}

int main(void)
{
    FILE *ready;
    int n;
    int failed = -1;
    int result = CGA_OK;
    unsigned wait_ticks;

    show_set_mode(SHOW_MODE);
    show_set_colour_select(SHOW_COLOURS);
    wait_ticks = ticks_of_waits();
    for (n = 0; n < STEP_COUNT && failed < 0; ++n) {
        result = run_step(&STEPS[n]);
        if (result != CGA_OK)
            failed = n;
    }
    ready = fopen("DRAWN.TXT", "w");
    if (ready != NULL) {
        if (wait_ticks < RETRACE_WAIT_TICKS)
            fprintf(ready, "%d retrace waits in a row took %u ticks\n", RETRACE_WAITS,
                    wait_ticks);
        else if (failed < 0)
            fputs("drawn\n", ready);
        else if (result == NOT_IN_RETRACE)
            fprintf(ready, "step %d not in a retrace\n", failed);
        else
            fprintf(ready, "step %d refused\n", failed);
        fclose(ready);
    }
    cga_wait_key();
    cga_set_mode(CGA_MODE_TEXT);
    return 0;
}
