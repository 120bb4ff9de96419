/* cga_load.c: shows a screen kept on disk, as `cgapcx unpack` writes it:
 * 200 lines of 80 bytes, one after another. Plain C89 through stdio, the
 * same for every compiler; video memory is reached through cga_put_line().
 *
 * Copyright (c) 2026 the pcxarray developers. MIT licence: see LICENSE.
 */
#include <stdio.h>

#include "cga.h"

int cga_load_screen(const char *path)
{
    unsigned char line[CGA_LINE_BYTES];
    FILE *file;
    int y;
    int result = CGA_OK;

    file = fopen(path, "rb");
    if (file == NULL)
        return CGA_FILE_ERROR;
    for (y = 0; y < CGA_LINES; ++y) {
        if (fread(line, 1, CGA_LINE_BYTES, file) != CGA_LINE_BYTES) {
            result = ferror(file) ? CGA_FILE_ERROR : CGA_SHORT;
            break;
        }
        cga_put_line(y, line);
    }
    if (result == CGA_OK && getc(file) != EOF)
        result = CGA_TOO_LONG;
    if (result == CGA_OK && ferror(file))
        result = CGA_FILE_ERROR;
    fclose(file);
    return result;
}
