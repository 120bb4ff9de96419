/* cga_unpack.c: decodes a PCX picture's run-length encoded data into CGA
 * video memory or a linear buffer. The same C89 for every compiler; it
 * reaches video memory only through cga_video_copy().
 *
 * The encoding: a byte of 0xC0 or more holds a count in its low six bits
 * and repeats the byte after it that many times; any other byte stands for
 * itself. Runs may carry on from one line into the next.
 *
 * Copyright (c) 2026 the pcxarray developers. MIT licence: see LICENSE.
 */
#include "cga.h"

/* Where decoding stands: the bytes still to read and the rest of a run
 * that did not fit on the line before. */
struct cga_reader {
    const unsigned char CGA_FAR *data;
    unsigned left;
    unsigned run;
    unsigned char value;
};

static int reader_start(struct cga_reader *r,
                        const unsigned char CGA_FAR *data, int size)
{
    r->data = data;
    r->left = size < 0 ? 0 : (unsigned)size;
    r->run = 0;
    r->value = 0;
    return size < 0 ? CGA_MALFORMED : CGA_OK;
}

/* Decodes the next CGA_LINE_BYTES bytes into line; on an error some of the
 * line may be written, never more than the line. */
static int reader_line(struct cga_reader *r, unsigned char *line)
{
    unsigned char *end = line + CGA_LINE_BYTES;
    unsigned char code;
    unsigned room;

    while (line != end) {
        if (r->run == 0) {
            if (r->left == 0)
                return CGA_SHORT;
            code = *r->data++;
            --r->left;
            if (code < 0xC0) {
                *line++ = code;
                continue;
            }
            r->run = code & 0x3F;
            if (r->run == 0)
                return CGA_MALFORMED;
            if (r->left == 0)
                return CGA_SHORT;
            r->value = *r->data++;
            --r->left;
        }
        room = (unsigned)(end - line);
        if (room > r->run)
            room = r->run;
        r->run -= room;
        while (room-- != 0)
            *line++ = r->value;
    }
    return CGA_OK;
}

/* After the last line nothing may be left: no bytes, no part of a run. */
static int reader_finish(const struct cga_reader *r)
{
    return r->left != 0 || r->run != 0 ? CGA_TOO_LONG : CGA_OK;
}

int cga_unpack_linear(const unsigned char CGA_FAR *data, int size,
                      unsigned char *out)
{
    struct cga_reader r;
    int y;
    int result = reader_start(&r, data, size);

    for (y = 0; result == CGA_OK && y < CGA_LINES; ++y)
        result = reader_line(&r, out + (unsigned)y * CGA_LINE_BYTES);
    return result == CGA_OK ? reader_finish(&r) : result;
}

void cga_put_line(int y, const unsigned char *line)
{
    unsigned offset = (unsigned)(y >> 1) * CGA_LINE_BYTES;

    if (y & 1)
        offset += CGA_ODD_BANK;
    cga_video_copy(offset, line, CGA_LINE_BYTES);
}

int cga_unpack_screen(const unsigned char CGA_FAR *data, int size)
{
    struct cga_reader r;
    unsigned char line[CGA_LINE_BYTES];
    int y;
    int result = reader_start(&r, data, size);

    for (y = 0; result == CGA_OK && y < CGA_LINES; ++y) {
        result = reader_line(&r, line);
        if (result == CGA_OK)
            cga_put_line(y, line);
    }
    return result == CGA_OK ? reader_finish(&r) : result;
}
