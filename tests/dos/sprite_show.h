/* sprite_show.h: what sprite_screen.py writes into art.c for
 * sprite_show.c: the sprites, the tile map, and the drawings to make. */
#ifndef SPRITE_SHOW_H
#define SPRITE_SHOW_H

#include "cga_sprite.h"

/* The kinds of drawing, and what a, b, c, d, e and f of a step mean. */
#define STEP_MAP 0     /* cga_tilemap_draw(&MAP, a, b) */
#define STEP_WINDOW 1  /* the window (a, b, c, d) showing map pixel (e, f) */
#define STEP_DRAW 2    /* SPRITES[s], frame c, at (a, b) */
#define STEP_SAVE 3    /* the bytes under SPRITES[s] at (a, b) into save area c */
#define STEP_RESTORE 4 /* and back */

struct show_step {
    int kind, s, a, b, c, d, e, f;
};

#define SAVE_AREAS 4
#define SAVE_AREA_BYTES 256

extern cga_sprite SPRITES[];
extern cga_tilemap MAP;
extern struct show_step STEPS[];
extern int STEP_COUNT;
extern int SHOW_MODE;
extern int SHOW_COLOURS;

#endif
