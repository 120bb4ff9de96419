/* CGA QUEST: shows the title screen until a key is pressed, then the game
 * screen at 320 x 200, a tile map with sprites over it, until the next,
 * and the same at 640 x 200 until the next.
 *
 * The headers the build writes declare the art: art.h the title picture,
 * sprites.h and level.h (sprites640.h, level640.h) the sprites and the tile
 * map, each with the mode and colour-select value it was made for. Built
 * with -DREADY_FILE="NAME" (GAME_READY_FILE in CMake), it also writes a
 * line to that file as each screen is up, for a test that takes
 * screenshots. */
#include <stdio.h>

#include "art.h"
#include "cga.h"
#include "cga_sprite.h"
#include "level.h"
#include "level640.h"
#include "scene.h"
#include "sprites.h"
#include "sprites640.h"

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

/* The map, then the sprites in the table's order; CGA_OK or the first
 * error. */
static int draw_scene(const cga_tilemap *map, const cga_sprite *sprite,
                      const struct placed *table, unsigned count)
{
    unsigned i;
    int status = cga_tilemap_draw(map, 0, 0);
    for (i = 0; i < count && status == CGA_OK; ++i)
        status = cga_sprite_draw(sprite, table[i].frame, table[i].x, table[i].y);
    return status;
}

static int fail(const char *why)
{
    cga_set_mode(CGA_MODE_TEXT);
    printf("game: %s\n", why);
    return 1;
}

int main(void)
{
    cga_set_mode(title_CGA_MODE);
    cga_set_colour_select(title_CGA_COLOUR_SELECT);
    if (cga_unpack_screen(title, title_SIZE) != CGA_OK)
        return fail("the title picture is damaged");
    say_ready("title\n", "w");
    cga_wait_key();

    /* The sprites were made for the level's palette. */
    cga_set_mode(level_CGA_MODE);
    cga_set_colour_select(level_CGA_COLOUR_SELECT);
    if (draw_scene(&level, &sprites, scene_320, SCENE_COUNT(scene_320)) != CGA_OK)
        return fail("the 320 x 200 art is damaged");
    say_ready("game 320\n", "a");
    cga_wait_key();

    cga_set_mode(level640_CGA_MODE);
    cga_set_colour_select(level640_CGA_COLOUR_SELECT);
    if (draw_scene(&level640, &sprites640, scene_640, SCENE_COUNT(scene_640)) != CGA_OK)
        return fail("the 640 x 200 art is damaged");
    say_ready("game 640\n", "a");
    cga_wait_key();
    cga_set_mode(CGA_MODE_TEXT);
    return 0;
}
