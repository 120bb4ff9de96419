/* Prints what the made records hold and a few pixels drawn from them. */
#include <stdio.h>
#include <string.h>

#include "hero.h"
#include "level.h"

/* The linear routines touch no video memory; these stand in for
 * cga_bios.c's, which a host compiler cannot build. */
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

int main(void)
{
    static unsigned char buffer[CGA_PICTURE_BYTES];
    int map = cga_tilemap_draw_linear(buffer, &level, 0, 0);
    int sprite = cga_sprite_draw_linear(buffer, &hero, hero.frames - 1, 66, 0);
    printf("hero: %u frames, %u bytes, mode %d, colour select 0x%02X\n", hero.frames,
           cga_sprite_data_size(&hero), hero_CGA_MODE, hero_CGA_COLOUR_SELECT);
    printf("level: %u x %u entries, %u tiles, mode %d\n", level.columns, level.rows,
           level.tiles, level_CGA_MODE);
    printf("drawn: %d %d, bytes %u %u %u\n", map, sprite, buffer[0], buffer[8], buffer[16]);
    return 0;
}
