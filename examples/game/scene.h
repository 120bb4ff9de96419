/* The game screen of CGA QUEST in both modes: the level's tile map, and
 * the sprites at places that take every shift of a frame inside a byte
 * (x modulo 4 at 320 x 200, modulo 8 at 640 x 200), over each other and
 * clipped at all four edges and corners. main.c draws it onto the screen;
 * a test draws the same table into a picture buffer on the host. */
#ifndef SCENE_H
#define SCENE_H

struct placed {
    unsigned frame;
    int x, y;
};

static const struct placed scene_320[] = {
    {0, 40, 40}, {1, 61, 40}, {2, 82, 40}, {3, 103, 40}, /* x % 4: 0, 1, 2, 3 */
    {1, 110, 46},                                        /* over the last */
    {0, -5, 90}, {2, -14, 120}, {1, 311, 70}, {3, 317, 150},
    {2, 150, -9}, {0, 201, 190}, {3, -6, -6}, {1, 313, 193}, {2, -20, 10}};

static const struct placed scene_640[] = {
    {0, 40, 40}, {1, 61, 40}, {0, 82, 40}, {1, 103, 40}, /* x % 8: 0, 5, 2, 7 */
    {0, 124, 40}, {1, 145, 40}, {0, 166, 40}, {1, 187, 40}, /* 4, 1, 6, 3 */
    {0, 193, 46},
    {0, -5, 90}, {1, 631, 70}, {0, 628, 120}, {1, 300, -9}, {0, 401, 190},
    {1, -6, -6}, {0, 633, 193}};

#define SCENE_COUNT(table) (sizeof(table) / sizeof((table)[0]))

#endif
