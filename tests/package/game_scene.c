/* The game screens of examples/game drawn on the host: the same table of
 * scene.h, the same records the build made, and the same routines
 * (dos/cga_sprite.c), into picture buffers, written as 16000 bytes each to
 * the two files named. For package.game, which holds DOSBox's screenshots
 * to them. */
#include <stdio.h>
#include <string.h>

#include "cga_sprite.h"
#include "level.h"
#include "level640.h"
#include "scene.h"
#include "sprites.h"
#include "sprites640.h"

/* The linear routines need no video memory; these stand in for the BIOS
 * file's, which the host cannot build. */
void cga_video_copy(unsigned offset, const unsigned char *line, unsigned count)
{
    (void)offset, (void)line, (void)count;
}
void cga_video_read(unsigned offset, unsigned char *line, unsigned count)
{
    (void)offset, (void)line;
    memset(line, 0, count);
}
void cga_wait_retrace(void) {}

static int draw(const char *name, const cga_tilemap *map, const cga_sprite *sprite,
                const struct placed *table, unsigned count)
{
    static unsigned char buffer[CGA_PICTURE_BYTES];
    unsigned i;
    FILE *out;
    memset(buffer, 0, sizeof buffer);
    if (cga_tilemap_draw_linear(buffer, map, 0, 0) != CGA_OK)
        return 1;
    for (i = 0; i < count; ++i)
        if (cga_sprite_draw_linear(buffer, sprite, table[i].frame, table[i].x, table[i].y)
            != CGA_OK)
            return 1;
    out = fopen(name, "wb");
    if (out == NULL)
        return 1;
    if (fwrite(buffer, 1, sizeof buffer, out) != sizeof buffer) {
        fclose(out);
        return 1;
    }
    return fclose(out) != 0;
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    if (draw(argv[1], &level, &sprites, scene_320, SCENE_COUNT(scene_320))
        || draw(argv[2], &level640, &sprites640, scene_640, SCENE_COUNT(scene_640))) {
        fprintf(stderr, "game_scene: a record was refused or a file not written\n");
        return 1;
    }
    return 0;
}
