/* cga_sprite.c: draws pre-shifted sprites and tile maps into a picture
 * buffer or onto the CGA screen. The same C89 for every compiler; video
 * memory is reached only through cga_video_read() and cga_video_copy().
 *
 * The inner loops work on whole bytes: a sprite's shifted copies make every
 * x a matter of byte pairs (mask, pixels), and a tile map's line is put
 * together from the tiles' rows and shifted a byte at a time. Sizes are
 * checked first, in unsigned long, so that on a 16-bit machine no offset
 * computed later can wrap.
 *
 * bcc -ansi turns prototypes into old-style declarations, so an argument
 * is not converted to its parameter's type: every argument here is passed
 * as its parameter's type or one the same width (the host tests build with
 * gcc's -Wtraditional-conversion, which points out the others).
 *
 * Copyright (c) 2026 the pcxarray developers. MIT licence: see LICENSE.
 */
#include "cga_sprite.h"

/* Where a rectangle of rows and bytes lands in the picture: the rows and
 * bytes cut off at its top and left, the picture line and byte of the
 * first one kept, and how many are kept (both 0 when none). */
struct cga_place {
    unsigned skip_rows, skip_bytes;
    unsigned line, column;
    unsigned rows, bytes;
    unsigned shift; /* a sprite's x modulo the pixels a byte holds */
};

/* Clips length items from start (any int) to 0 .. limit-1: returns how
 * many are kept, and sets those cut off before them and where the first
 * kept one lands. */
static unsigned clip_span(int start, unsigned length, unsigned limit, unsigned *skipped,
                          unsigned *at)
{
    unsigned skip = 0;
    unsigned first = 0;

    if (start >= 0) {
        if ((unsigned)start >= limit)
            return 0;
        first = (unsigned)start;
    } else {
        /* -(start + 1) cannot overflow, as -start may. */
        skip = (unsigned)(-(start + 1)) + 1u;
        if (skip >= length)
            return 0;
    }
    length -= skip;
    if (length > limit - first)
        length = limit - first;
    *skipped = skip;
    *at = first;
    return length;
}

static unsigned video_offset(unsigned line)
{
    return (line & 1u ? CGA_ODD_BANK : 0u) + (line >> 1) * CGA_LINE_BYTES;
}

static void copy_bytes(unsigned char *to, const unsigned char *from, unsigned n)
{
    while (n-- != 0)
        *to++ = *from++;
}

/* ---- Sprites ---- */

unsigned cga_sprite_data_size(const cga_sprite *s)
{
    unsigned bits;
    unsigned long total;

    if (s == 0 || s->data == 0 || s->width == 0 || s->height == 0 || s->frames == 0)
        return 0;
    if (s->shifts == 4)
        bits = 2;
    else if (s->shifts == 8)
        bits = 1;
    else
        return 0;
    /* Beyond 0xFFFF nothing can fit; the bound keeps the products below in
     * 32 bits where unsigned is wider than 16. */
    if (s->width > 0xFFFFu || s->height > 0xFFFFu || s->frames > 0xFFFFu)
        return 0;
    if ((unsigned long)s->bytes_per_row != ((unsigned long)s->width * bits + 7) / 8 + 1)
        return 0;
    total = 2ul * s->shifts * s->bytes_per_row;
    if (total > CGA_MAX_DATA_BYTES)
        return 0;
    total *= s->height;
    if (total > CGA_MAX_DATA_BYTES)
        return 0;
    total *= s->frames;
    if (total > CGA_MAX_DATA_BYTES)
        return 0;
    return (unsigned)total;
}

unsigned cga_sprite_save_size(const cga_sprite *s)
{
    /* A valid record's height * bytes_per_row is below its data size. */
    return cga_sprite_data_size(s) == 0 ? 0 : s->height * s->bytes_per_row;
}

/* Checks s and clips its rectangle (height rows of bytes_per_row bytes)
 * at (x, y). */
static int place_sprite(const cga_sprite *s, int x, int y, struct cga_place *p)
{
    int column;

    if (cga_sprite_data_size(s) == 0)
        return CGA_MALFORMED;
    /* shifts is the pixels a byte holds, a power of 2: the low bits of x,
     * taken as unsigned, are x modulo it even below 0, and x less them
     * divides exactly. */
    p->shift = (unsigned)x & (s->shifts - 1);
    column = (x - (int)p->shift) / (int)s->shifts;
    p->skip_rows = p->skip_bytes = p->line = p->column = 0;
    p->rows = clip_span(y, s->height, CGA_LINES, &p->skip_rows, &p->line);
    p->bytes = clip_span(column, s->bytes_per_row, CGA_LINE_BYTES, &p->skip_bytes,
                         &p->column);
    if (p->rows == 0 || p->bytes == 0)
        p->rows = p->bytes = 0;
    return CGA_OK;
}

/* The first pair drawn of frame's copy for p. Below the data size, which
 * fits an unsigned, so nothing here wraps. */
static const unsigned char CGA_FAR *first_pair(const cga_sprite *s, unsigned frame,
                                               const struct cga_place *p)
{
    unsigned row = (frame * s->shifts + p->shift) * s->height + p->skip_rows;
    return s->data + 2u * (row * s->bytes_per_row + p->skip_bytes);
}

/* The one inner loop of sprite drawing: each byte keeps what the mask lets
 * through and takes the sprite's pixels. */
static void mask_bytes(unsigned char *to, const unsigned char CGA_FAR *pairs, unsigned n)
{
    while (n-- != 0) {
        *to = (unsigned char)((*to & pairs[0]) | pairs[1]);
        ++to;
        pairs += 2;
    }
}

int cga_sprite_draw_linear(unsigned char *buffer, const cga_sprite *s, unsigned frame,
                           int x, int y)
{
    struct cga_place p;
    const unsigned char CGA_FAR *pairs;
    unsigned char *to;
    unsigned r;

    if (place_sprite(s, x, y, &p) != CGA_OK || frame >= s->frames)
        return CGA_MALFORMED;
    pairs = first_pair(s, frame, &p);
    to = buffer + p.line * CGA_LINE_BYTES + p.column;
    for (r = 0; r < p.rows; ++r) {
        mask_bytes(to, pairs, p.bytes);
        to += CGA_LINE_BYTES;
        pairs += 2u * s->bytes_per_row;
    }
    return CGA_OK;
}

int cga_sprite_draw(const cga_sprite *s, unsigned frame, int x, int y)
{
    struct cga_place p;
    const unsigned char CGA_FAR *pairs;
    unsigned char line[CGA_LINE_BYTES];
    unsigned offset;
    unsigned r;

    if (place_sprite(s, x, y, &p) != CGA_OK || frame >= s->frames)
        return CGA_MALFORMED;
    pairs = first_pair(s, frame, &p);
    for (r = 0; r < p.rows; ++r) {
        offset = video_offset(p.line + r) + p.column;
        cga_video_read(offset, line, p.bytes);
        mask_bytes(line, pairs, p.bytes);
        cga_video_copy(offset, line, p.bytes);
        pairs += 2u * s->bytes_per_row;
    }
    return CGA_OK;
}

int cga_sprite_save_linear(const unsigned char *buffer, const cga_sprite *s, int x, int y,
                           unsigned char *saved)
{
    struct cga_place p;
    unsigned r;

    if (place_sprite(s, x, y, &p) != CGA_OK)
        return CGA_MALFORMED;
    for (r = 0; r < p.rows; ++r)
        copy_bytes(saved + r * p.bytes, buffer + (p.line + r) * CGA_LINE_BYTES + p.column,
                   p.bytes);
    return CGA_OK;
}

int cga_sprite_restore_linear(unsigned char *buffer, const cga_sprite *s, int x, int y,
                              const unsigned char *saved)
{
    struct cga_place p;
    unsigned r;

    if (place_sprite(s, x, y, &p) != CGA_OK)
        return CGA_MALFORMED;
    for (r = 0; r < p.rows; ++r)
        copy_bytes(buffer + (p.line + r) * CGA_LINE_BYTES + p.column, saved + r * p.bytes,
                   p.bytes);
    return CGA_OK;
}

int cga_sprite_save(const cga_sprite *s, int x, int y, unsigned char *saved)
{
    struct cga_place p;
    unsigned r;

    if (place_sprite(s, x, y, &p) != CGA_OK)
        return CGA_MALFORMED;
    for (r = 0; r < p.rows; ++r)
        cga_video_read(video_offset(p.line + r) + p.column, saved + r * p.bytes, p.bytes);
    return CGA_OK;
}

int cga_sprite_restore(const cga_sprite *s, int x, int y, const unsigned char *saved)
{
    struct cga_place p;
    unsigned r;

    if (place_sprite(s, x, y, &p) != CGA_OK)
        return CGA_MALFORMED;
    for (r = 0; r < p.rows; ++r)
        cga_video_copy(video_offset(p.line + r) + p.column, saved + r * p.bytes, p.bytes);
    return CGA_OK;
}

/* ---- Tile maps ---- */

/* The bytes of one row of a tile, or 0 when the record's sizes do not
 * agree. */
static unsigned tile_row_bytes(const cga_tilemap *m)
{
    unsigned long row;
    unsigned long total;

    if (m == 0 || m->tile_data == 0 || m->map == 0)
        return 0;
    if (m->bits_per_pixel != 1 && m->bits_per_pixel != 2)
        return 0;
    if (m->tile_width == 0 || m->tile_height == 0 || m->tiles == 0 || m->columns == 0 ||
        m->rows == 0)
        return 0;
    if (m->tile_width > CGA_MAX_MAP_PIXELS || m->tile_height > CGA_MAX_MAP_PIXELS ||
        m->columns > CGA_MAX_MAP_ENTRIES || m->rows > CGA_MAX_MAP_ENTRIES ||
        m->tiles > CGA_MAX_DATA_BYTES)
        return 0;
    row = (unsigned long)m->tile_width * m->bits_per_pixel;
    if (row % 8 != 0)
        return 0;
    row /= 8;
    total = row * m->tile_height;
    if (total > CGA_MAX_DATA_BYTES)
        return 0;
    total *= m->tiles;
    if (total > CGA_MAX_DATA_BYTES)
        return 0;
    if ((unsigned long)m->columns * m->rows > CGA_MAX_MAP_ENTRIES ||
        (unsigned long)m->columns * m->tile_width > CGA_MAX_MAP_PIXELS ||
        (unsigned long)m->rows * m->tile_height > CGA_MAX_MAP_PIXELS)
        return 0;
    return (unsigned)row;
}

/* What a drawing of a map covers: the picture's pixels x0 <= x < x1 and
 * y0 <= y < y1 (none when x0 == x1), and the map's top left corner on the
 * picture, which may lie far outside it. */
struct cga_view {
    unsigned row_bytes, tile_bytes;
    unsigned bits, per_byte;
    long origin_x, origin_y;
    unsigned x0, x1, y0, y1;
    /* The map bytes of a line that hold the pixels drawn, and the screen
     * bytes they go to. */
    unsigned first_map_byte, last_map_byte;
    unsigned first_byte, bytes;
    unsigned char left_mask, right_mask; /* the pixels drawn of the edge bytes */
    /* The map's corner lies shift pixels into a picture byte; then a
     * picture byte takes the end of one map byte and the start of the
     * next, and the map bytes a line takes may begin (lead) and end (tail)
     * with one that holds no pixel drawn, masked off, and not read. */
    unsigned shift, lead, tail;
};

static long larger(long a, long b)
{
    return a > b ? a : b;
}

static long smaller(long a, long b)
{
    return a < b ? a : b;
}

/* Where the map's corner lies on the picture along one axis when the
 * window starts at window_at and shows map pixel map_at there. Returns 0
 * when the corner is more than 0x10000 pixels out, where a map of at most
 * 0x7FFF pixels cannot reach the picture, and so every sum made with the
 * corner later fits a long. window_at - map_at may overflow only where
 * int is as wide as long, and then only between numbers of unlike sign,
 * one of them that far out. */
static int map_corner(int window_at, int map_at, long *corner)
{
    if ((window_at >= 0) != (map_at >= 0) &&
        ((long)window_at > 0x10000L || (long)window_at < -0x10000L ||
         (long)map_at > 0x10000L || (long)map_at < -0x10000L))
        return 0;
    *corner = (long)window_at - (long)map_at;
    return *corner <= 0x10000L && *corner >= -0x10000L;
}

/* Checks m and sets v for window, the map's corner at (ox, oy) (none when
 * seen is 0), then checks the entries it will draw. */
static int make_view(const cga_tilemap *m, const cga_window *window, int seen, long ox,
                     long oy, struct cga_view *v)
{
    long x0, x1, y0, y1, corner_byte, first;
    unsigned row, column, last_row, last_column, left, right, skip, at, n;

    v->row_bytes = tile_row_bytes(m);
    if (v->row_bytes == 0)
        return CGA_MALFORMED;
    v->tile_bytes = v->row_bytes * m->tile_height;
    v->bits = m->bits_per_pixel;
    v->per_byte = 8 / v->bits;
    v->origin_x = ox;
    v->origin_y = oy;
    v->x0 = v->x1 = v->y0 = v->y1 = 0;

    /* The window and the map, each clipped to the picture, overlap here. */
    n = clip_span(window->x, window->width, v->per_byte * CGA_LINE_BYTES, &skip, &at);
    x0 = larger((long)at, ox);
    x1 = smaller((long)at + n, ox + (long)m->columns * (long)m->tile_width);
    n = clip_span(window->y, window->height, CGA_LINES, &skip, &at);
    y0 = larger((long)at, oy);
    y1 = smaller((long)at + n, oy + (long)m->rows * (long)m->tile_height);
    if (!seen || x0 >= x1 || y0 >= y1)
        return CGA_OK;
    v->x0 = (unsigned)x0;
    v->x1 = (unsigned)x1;
    v->y0 = (unsigned)y0;
    v->y1 = (unsigned)y1;

    /* Every entry drawn must be a tile, before anything is drawn. */
    column = (unsigned)(x0 - ox) / m->tile_width;
    last_column = (unsigned)(x1 - 1 - ox) / m->tile_width;
    last_row = (unsigned)(y1 - 1 - oy) / m->tile_height;
    for (row = (unsigned)(y0 - oy) / m->tile_height; row <= last_row; ++row) {
        const unsigned CGA_FAR *entry = m->map + row * m->columns + column;
        n = last_column - column + 1;
        while (n-- != 0)
            if (*entry++ >= m->tiles)
                return CGA_MALFORMED;
    }

    v->first_map_byte = (unsigned)(x0 - ox) / v->per_byte;
    v->last_map_byte = (unsigned)(x1 - 1 - ox) / v->per_byte;
    v->first_byte = v->x0 / v->per_byte;
    v->bytes = (v->x1 - 1) / v->per_byte - v->first_byte + 1;
    left = v->x0 % v->per_byte;
    right = (v->x1 - 1) % v->per_byte;
    v->left_mask = (unsigned char)(0xFFu >> (left * v->bits));
    v->right_mask = (unsigned char)(0xFFu << ((v->per_byte - 1 - right) * v->bits));
    if (v->bytes == 1) {
        v->left_mask &= v->right_mask;
        v->right_mask = 0xFF;
    }
    v->shift = (unsigned)((unsigned long)ox & (v->per_byte - 1));
    corner_byte = (ox - (long)v->shift) / (long)v->per_byte;
    first = (long)v->first_byte - corner_byte - (v->shift != 0 ? 1 : 0);
    v->lead = first < (long)v->first_map_byte ? 1 : 0;
    v->tail = v->bytes + (v->shift != 0 ? 1 : 0) - v->lead -
              (v->last_map_byte - v->first_map_byte + 1);
    return CGA_OK;
}

/* Copies the bytes of map line y (a line of the map, not the picture)
 * that a picture line takes into to, tile row by tile row. */
static void map_bytes(const cga_tilemap *m, const struct cga_view *v, unsigned y,
                      unsigned char *to)
{
    const unsigned CGA_FAR *entries = m->map + (y / m->tile_height) * m->columns;
    unsigned in_tile = (y % m->tile_height) * v->row_bytes;
    const unsigned char CGA_FAR *from;
    unsigned at = v->first_map_byte;
    unsigned count = v->last_map_byte - v->first_map_byte + 1;
    unsigned k, run;

    if (v->lead != 0)
        *to++ = 0;
    while (count != 0) {
        k = at % v->row_bytes;
        from = m->tile_data + entries[at / v->row_bytes] * v->tile_bytes + in_tile + k;
        run = v->row_bytes - k;
        if (run > count)
            run = count;
        at += run;
        count -= run;
        while (run-- != 0)
            *to++ = *from++;
    }
    if (v->tail != 0)
        *to = 0;
}

/* The bytes v->first_byte on of picture line y as the map gives them,
 * edge bytes whole; the caller keeps what the edge masks leave out. */
static void map_line(const cga_tilemap *m, const struct cga_view *v, unsigned y,
                     unsigned char *out)
{
    unsigned char from[CGA_LINE_BYTES + 1];
    unsigned map_y = (unsigned)((long)y - v->origin_y);
    unsigned low, high, i;

    if (v->shift == 0) {
        map_bytes(m, v, map_y, out);
        return;
    }
    map_bytes(m, v, map_y, from);
    low = v->shift * v->bits;
    high = 8 - low;
    for (i = 0; i < v->bytes; ++i)
        out[i] = (unsigned char)((from[i] << high) | (from[i + 1] >> low));
}

static unsigned char keep_masked(unsigned old, unsigned drawn, unsigned mask)
{
    return (unsigned char)((old & ~mask) | (drawn & mask));
}

static int draw_map_linear(unsigned char *buffer, const cga_tilemap *m,
                           const cga_window *window, int seen, long ox, long oy)
{
    struct cga_view v;
    unsigned char line[CGA_LINE_BYTES];
    unsigned char *to;
    unsigned y;
    int result = make_view(m, window, seen, ox, oy, &v);

    if (result != CGA_OK)
        return result;
    for (y = v.y0; y < v.y1; ++y) {
        to = buffer + y * CGA_LINE_BYTES + v.first_byte;
        map_line(m, &v, y, line);
        line[0] = keep_masked(to[0], line[0], v.left_mask);
        line[v.bytes - 1] = keep_masked(to[v.bytes - 1], line[v.bytes - 1], v.right_mask);
        copy_bytes(to, line, v.bytes);
    }
    return CGA_OK;
}

static int draw_map_screen(const cga_tilemap *m, const cga_window *window, int seen, long ox,
                           long oy)
{
    struct cga_view v;
    unsigned char line[CGA_LINE_BYTES];
    unsigned char old;
    unsigned offset;
    unsigned y;
    int result = make_view(m, window, seen, ox, oy, &v);

    if (result != CGA_OK)
        return result;
    for (y = v.y0; y < v.y1; ++y) {
        offset = video_offset(y) + v.first_byte;
        map_line(m, &v, y, line);
        /* Only a partly drawn edge byte needs what the screen holds. */
        if (v.left_mask != 0xFF) {
            cga_video_read(offset, &old, 1);
            line[0] = keep_masked(old, line[0], v.left_mask);
        }
        if (v.right_mask != 0xFF) {
            cga_video_read(offset + v.bytes - 1, &old, 1);
            line[v.bytes - 1] = keep_masked(old, line[v.bytes - 1], v.right_mask);
        }
        cga_video_copy(offset, line, v.bytes);
    }
    return CGA_OK;
}

int cga_tilemap_check(const cga_tilemap *m)
{
    const unsigned CGA_FAR *entry;
    unsigned n;

    if (tile_row_bytes(m) == 0)
        return CGA_MALFORMED;
    entry = m->map;
    for (n = m->columns * m->rows; n != 0; --n)
        if (*entry++ >= m->tiles)
            return CGA_MALFORMED;
    return CGA_OK;
}

/* The whole picture, in the widest mode; make_view clips it to the mode's
 * width. */
static const cga_window whole_picture = {0, 0, 8 * CGA_LINE_BYTES, CGA_LINES};

int cga_tilemap_draw_linear(unsigned char *buffer, const cga_tilemap *m, int x, int y)
{
    long ox = 0;
    long oy = 0;
    int seen = map_corner(x, 0, &ox) && map_corner(y, 0, &oy);
    return draw_map_linear(buffer, m, &whole_picture, seen, ox, oy);
}

int cga_tilemap_draw(const cga_tilemap *m, int x, int y)
{
    long ox = 0;
    long oy = 0;
    int seen = map_corner(x, 0, &ox) && map_corner(y, 0, &oy);
    return draw_map_screen(m, &whole_picture, seen, ox, oy);
}

int cga_tilemap_draw_window_linear(unsigned char *buffer, const cga_tilemap *m,
                                   const cga_window *window, int map_x, int map_y)
{
    long ox = 0;
    long oy = 0;
    int seen;

    if (window == 0)
        return CGA_MALFORMED;
    seen = map_corner(window->x, map_x, &ox) && map_corner(window->y, map_y, &oy);
    return draw_map_linear(buffer, m, window, seen, ox, oy);
}

int cga_tilemap_draw_window(const cga_tilemap *m, const cga_window *window, int map_x,
                            int map_y)
{
    long ox = 0;
    long oy = 0;
    int seen;

    if (window == 0)
        return CGA_MALFORMED;
    seen = map_corner(window->x, map_x, &ox) && map_corner(window->y, map_y, &oy);
    return draw_map_screen(m, window, seen, ox, oy);
}
