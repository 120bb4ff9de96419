/* The DOS sprite and tile map routines (dos/cga_sprite.c) on any record and
 * any position: a record is refused exactly when a plain check written here
 * says it is damaged, and then nothing is drawn and its data not read; a
 * record that is drawn must give the picture a plain per-pixel drawing here
 * gives, in the buffer and on the screen alike; save and restore must put
 * back what was there.
 *
 * Guard bytes around the picture buffer catch a write outside it; the data,
 * the map, the save area and video memory are heap blocks of exactly their
 * size, so that AddressSanitizer sees a byte too far. The data of a record
 * that must be refused is a block already freed: any read of it at all is
 * caught.
 *
 * Input: a kind byte (bit 0: a tile map rather than a sprite; bit 1: 1 bit
 * per pixel rather than 2; bits 2-7: which damage, if any), then the sizes,
 * positions and data bytes, read in turn (0 once the input ends). */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cga_sprite.h"

#define GUARD 64
#define GUARD_BYTE 0xA5

static unsigned char *video;

static void expect(int holds, const char *what)
{
    if (!holds) {
        fprintf(stderr, "fuzz_sprite: %s\n", what);
        abort();
    }
}

static int in_banks(unsigned offset, unsigned count)
{
    unsigned in_bank = offset & (CGA_ODD_BANK - 1);
    return count != 0 && offset < CGA_VIDEO_BYTES && in_bank + count <= 8000;
}

void cga_video_copy(unsigned offset, const unsigned char *line, unsigned count)
{
    expect(in_banks(offset, count), "a copy outside the banks");
    memcpy(video + offset, line, count);
}

void cga_video_read(unsigned offset, unsigned char *line, unsigned count)
{
    expect(in_banks(offset, count), "a read outside the banks");
    memcpy(line, video + offset, count);
}

/* ---- The input ---- */

struct input {
    const uint8_t *at;
    size_t left;
};

static unsigned take8(struct input *in)
{
    if (in->left == 0)
        return 0;
    --in->left;
    return *in->at++;
}

static unsigned take16(struct input *in)
{
    unsigned low = take8(in);
    return low | take8(in) << 8;
}

/* A position: mostly near the picture, now and then anywhere an int goes. */
static int take_position(struct input *in)
{
    unsigned how = take8(in);
    int16_t near = (int16_t)take16(in);
    if (how < 200)
        return near % 700;
    if (how < 250)
        return near;
    return how & 1 ? (int)(0x7FFFFFFF - (near & 0xFF)) : (int)(-0x7FFFFFFF - 1 + (near & 0xFF));
}

/* Fills n bytes from the input, and once it ends, from a counter. */
static void take_bytes(struct input *in, unsigned char *to, size_t n)
{
    size_t i;
    for (i = 0; i < n; ++i)
        to[i] = in->left != 0 ? (unsigned char)take8(in) : (unsigned char)(i * 37 + 11);
}

/* ---- Pictures, a pixel at a time ---- */

static int get_pixel(const unsigned char *p, int bits, long x, long y)
{
    long bit = x * bits;
    return p[y * 80 + bit / 8] >> (8 - bits - bit % 8) & ((1 << bits) - 1);
}

static void set_pixel(unsigned char *p, int bits, long x, long y, int value)
{
    long bit = x * bits;
    int shift = (int)(8 - bits - bit % 8);
    unsigned char *b = &p[y * 80 + bit / 8];
    *b = (unsigned char)((*b & ~(((1 << bits) - 1) << shift)) | value << shift);
}

static int on_picture(int bits, long x, long y)
{
    return x >= 0 && x < 640 / bits && y >= 0 && y < 200;
}

static void linear_to_video(const unsigned char *linear)
{
    unsigned y;
    memset(video, 0x5A, CGA_VIDEO_BYTES);
    for (y = 0; y < 200; ++y)
        memcpy(video + (y & 1 ? 0x2000u : 0u) + y / 2 * 80, linear + y * 80, 80);
}

static void expect_video_is(const unsigned char *linear, const char *what)
{
    unsigned y;
    for (y = 0; y < 200; ++y)
        expect(memcmp(video + (y & 1 ? 0x2000u : 0u) + y / 2 * 80, linear + y * 80, 80) == 0,
               what);
}

static void expect_guards(const unsigned char *all)
{
    size_t i;
    for (i = 0; i < GUARD; ++i)
        expect(all[i] == GUARD_BYTE && all[GUARD + CGA_PICTURE_BYTES + i] == GUARD_BYTE,
               "written outside the picture buffer");
}

/* ---- Sprites ---- */

/* The record's data size by its definition, or 0 when it is damaged. */
static unsigned long long sprite_size(const cga_sprite *s)
{
    unsigned bits = s->shifts == 4 ? 2 : s->shifts == 8 ? 1 : 0;
    unsigned long long total;
    if (bits == 0 || s->width == 0 || s->height == 0 || s->frames == 0 || s->data == NULL)
        return 0;
    if (s->bytes_per_row != ((unsigned long long)s->width * bits + 7) / 8 + 1)
        return 0;
    total = 2ull * s->frames * s->shifts * s->height * s->bytes_per_row;
    return total > 0xFFFF ? 0 : total;
}

/* Draws frame at (x, y) a pixel at a time: each pixel position of each
 * byte of the row of copy x mod shifts, its mask and pixel bits as the
 * layout says, (old & mask) | pixels. */
static void reference_sprite(unsigned char *p, const cga_sprite *s, const unsigned char *data,
                             unsigned frame, long x, long y)
{
    int bits = s->shifts == 4 ? 2 : 1;
    long per_byte = s->shifts;
    long shift = ((x % per_byte) + per_byte) % per_byte;
    long first = x - shift; /* the screen pixel of the row's first position */
    unsigned r, i;
    long q;
    for (r = 0; r < s->height; ++r)
        for (i = 0; i < s->bytes_per_row; ++i) {
            size_t k = (((size_t)frame * s->shifts + (size_t)shift) * s->height + r) *
                           s->bytes_per_row + i;
            for (q = 0; q < per_byte; ++q) {
                long px = first + (long)i * per_byte + q;
                int m = data[2 * k] >> (8 - bits - q * bits) & ((1 << bits) - 1);
                int v = data[2 * k + 1] >> (8 - bits - q * bits) & ((1 << bits) - 1);
                if (on_picture(bits, px, y + (long)r))
                    set_pixel(p, bits, px, y + (long)r,
                              (get_pixel(p, bits, px, y + (long)r) & m) | v);
            }
        }
}

static void fuzz_sprite(struct input *in, unsigned kind)
{
    unsigned bits = kind & 2 ? 1 : 2;
    unsigned damage = kind >> 2;
    cga_sprite s;
    unsigned frame;
    int x, y, result;
    unsigned long long size;
    unsigned char *data = NULL;
    unsigned char *all = (unsigned char *)malloc(CGA_PICTURE_BYTES + 2 * GUARD);
    unsigned char *buffer = all + GUARD;
    unsigned char *before = (unsigned char *)malloc(CGA_PICTURE_BYTES);
    unsigned char *want = (unsigned char *)malloc(CGA_PICTURE_BYTES);
    unsigned char *saved;
    unsigned save_size;

    expect(all != NULL && before != NULL && want != NULL, "out of memory");
    s.width = 1 + take8(in) % 48;
    s.height = 1 + take8(in) % 40;
    s.frames = 1 + take8(in) % 4;
    s.shifts = 8 / bits;
    s.bytes_per_row = (s.width * bits + 7) / 8 + 1;
    s.data = (const unsigned char *)"";
    switch (damage) {
    case 1: s.width = 0; break;
    case 2: s.height = 0; break;
    case 3: s.frames = 0; break;
    case 4: s.shifts = take8(in); break;
    case 5: s.bytes_per_row += take8(in) % 3 - 1u; break;
    case 6: s.data = NULL; break;
    case 7: s.height = take16(in); break;
    case 8: s.frames = take16(in); break;
    case 9: s.width = take16(in); s.bytes_per_row = (s.width * bits + 7) / 8 + 1; break;
    case 10: s.width = take16(in) | (unsigned)take8(in) << 16; break;
    default: break;
    }
    frame = take8(in) % (s.frames + 1u);
    if (frame == s.frames && take8(in) % 2 == 0)
        frame = 0;
    x = take_position(in);
    y = take_position(in);

    size = sprite_size(&s);
    if (size != 0) {
        data = (unsigned char *)malloc((size_t)size);
        expect(data != NULL, "out of memory");
        take_bytes(in, data, (size_t)size);
        s.data = data;
    } else if (s.data != NULL) {
        /* Damaged: any read of this is a use after free. */
        data = (unsigned char *)malloc(1);
        free(data);
        s.data = data;
        data = NULL;
    }
    take_bytes(in, before, CGA_PICTURE_BYTES);
    memset(all, GUARD_BYTE, CGA_PICTURE_BYTES + 2 * GUARD);
    memcpy(buffer, before, CGA_PICTURE_BYTES);
    linear_to_video(before);

    expect(cga_sprite_data_size(&s) == size, "the data size differs from the definition");
    result = cga_sprite_draw_linear(buffer, &s, frame, x, y);
    expect(result == (size != 0 && frame < s.frames ? CGA_OK : CGA_MALFORMED),
           "the buffer form's result is wrong");
    expect(cga_sprite_draw(&s, frame, x, y) == result, "the screen form's result differs");
    expect_guards(all);
    memcpy(want, before, CGA_PICTURE_BYTES);
    if (result == CGA_OK)
        reference_sprite(want, &s, data, frame, x, y);
    expect(memcmp(buffer, want, CGA_PICTURE_BYTES) == 0, "the buffer differs from the reference");
    expect_video_is(want, "the screen differs from the reference");

    /* Save under, draw, restore: as before. */
    save_size = cga_sprite_save_size(&s);
    expect(save_size == (size != 0 ? s.height * s.bytes_per_row : 0), "the save size is wrong");
    if (size != 0) {
        saved = (unsigned char *)malloc(save_size);
        expect(saved != NULL, "out of memory");
        memcpy(buffer, before, CGA_PICTURE_BYTES);
        linear_to_video(before);
        expect(cga_sprite_save_linear(buffer, &s, x, y, saved) == CGA_OK, "save refused");
        expect(cga_sprite_draw_linear(buffer, &s, 0, x, y) == CGA_OK, "draw refused");
        expect(cga_sprite_restore_linear(buffer, &s, x, y, saved) == CGA_OK, "restore refused");
        expect(memcmp(buffer, before, CGA_PICTURE_BYTES) == 0, "restore left the sprite");
        expect(cga_sprite_save(&s, x, y, saved) == CGA_OK, "screen save refused");
        expect(cga_sprite_draw(&s, 0, x, y) == CGA_OK, "screen draw refused");
        expect(cga_sprite_restore(&s, x, y, saved) == CGA_OK, "screen restore refused");
        expect_video_is(before, "the screen's restore left the sprite");
        expect_guards(all);
        free(saved);
    } else {
        expect(cga_sprite_save_linear(buffer, &s, x, y, NULL) == CGA_MALFORMED &&
                   cga_sprite_restore_linear(buffer, &s, x, y, NULL) == CGA_MALFORMED &&
                   cga_sprite_save(&s, x, y, NULL) == CGA_MALFORMED &&
                   cga_sprite_restore(&s, x, y, NULL) == CGA_MALFORMED,
               "save or restore took a damaged record");
    }
    free(data);
    free(all);
    free(before);
    free(want);
}

/* ---- Tile maps ---- */

static int tilemap_sizes_valid(const cga_tilemap *m)
{
    unsigned long long row, data;
    if (m->tile_data == NULL || m->map == NULL ||
        (m->bits_per_pixel != 1 && m->bits_per_pixel != 2))
        return 0;
    if (m->tile_width == 0 || m->tile_height == 0 || m->tiles == 0 || m->columns == 0 ||
        m->rows == 0)
        return 0;
    row = (unsigned long long)m->tile_width * m->bits_per_pixel;
    if (row % 8 != 0)
        return 0;
    data = row / 8 * m->tile_height * m->tiles;
    return data <= 0xFFFF && (unsigned long long)m->columns * m->rows <= 0x7FFF &&
           (unsigned long long)m->columns * m->tile_width <= 0x7FFF &&
           (unsigned long long)m->rows * m->tile_height <= 0x7FFF;
}

/* Draws the map with its corner at (ox, oy) into the part of the window
 * (wx, wy, ww, wh) on the picture a pixel at a time; returns CGA_MALFORMED,
 * drawing nothing, when a pixel to draw comes from an entry that is no
 * tile. */
static int reference_map(unsigned char *p, const cga_tilemap *m, const unsigned char *tiles,
                         const unsigned *map, long wx, long wy, long ww, long wh, long ox, long oy)
{
    int bits = (int)m->bits_per_pixel;
    long row_bytes = (long)m->tile_width * bits / 8;
    long map_width = (long)m->columns * (long)m->tile_width;
    long map_height = (long)m->rows * (long)m->tile_height;
    long x, y;
    int pass;
    for (pass = 0; pass < 2; ++pass)
        for (y = wy < 0 ? 0 : wy; y < wy + wh && y < 200; ++y)
            for (x = wx < 0 ? 0 : wx; x < wx + ww && x < 640 / bits; ++x) {
                long mx = x - ox, my = y - oy;
                unsigned t;
                long tx, ty, bit;
                if (mx < 0 || my < 0 || mx >= map_width || my >= map_height) {
                    /* Straight on to where the map starts, or to the next line. */
                    if (mx < 0 && my >= 0 && my < map_height)
                        x = ox - 1;
                    else
                        break;
                    continue;
                }
                t = map[my / m->tile_height * m->columns + mx / m->tile_width];
                if (pass == 0) {
                    if (t >= m->tiles)
                        return CGA_MALFORMED;
                    continue;
                }
                tx = mx % m->tile_width;
                ty = my % m->tile_height;
                bit = tx * bits;
                set_pixel(p, bits, x, y,
                          tiles[((long)t * m->tile_height + ty) * row_bytes + bit / 8] >>
                                  (8 - bits - bit % 8) &
                              ((1 << bits) - 1));
            }
    return CGA_OK;
}

static void fuzz_tilemap(struct input *in, unsigned kind)
{
    unsigned bits = kind & 2 ? 1 : 2;
    unsigned damage = kind >> 2;
    cga_tilemap m;
    cga_window window;
    int whole, map_x, map_y, result, want_result = CGA_MALFORMED;
    unsigned char *tiles = NULL;
    unsigned *map = NULL;
    unsigned char *all = (unsigned char *)malloc(CGA_PICTURE_BYTES + 2 * GUARD);
    unsigned char *buffer = all + GUARD;
    unsigned char *before = (unsigned char *)malloc(CGA_PICTURE_BYTES);
    unsigned char *want = (unsigned char *)malloc(CGA_PICTURE_BYTES);
    static const unsigned bad_entries = 4; /* in 256: how often an entry is no tile */
    unsigned bad_odds;
    int any_bad = 0;
    size_t i, entries;

    expect(all != NULL && before != NULL && want != NULL, "out of memory");
    m.bits_per_pixel = bits;
    m.tile_width = (1 + take8(in) % 4) * (8 / bits);
    m.tile_height = 1 + take8(in) % 9;
    m.tiles = 1 + take8(in) % 6;
    m.columns = 1 + take8(in) % 50;
    m.rows = 1 + take8(in) % 30;
    m.tile_data = (const unsigned char *)"";
    m.map = (const unsigned *)(const void *)"";
    bad_odds = take8(in) < 32 ? bad_entries : 0;
    switch (damage) {
    case 1: m.tile_width = take8(in); break;
    case 2: m.tile_height = 0; break;
    case 3: m.tiles = 0; break;
    case 4: m.columns = take16(in); break;
    case 5: m.rows = take16(in); break;
    case 6: m.tile_data = NULL; break;
    case 7: m.map = NULL; break;
    case 8: m.bits_per_pixel = take8(in) % 4; break;
    case 9: m.tiles = take16(in); m.tile_height = 1 + take8(in); break;
    case 10: m.tile_width = take16(in); break;
    default: break;
    }
    whole = take8(in) % 2;
    window.x = take_position(in);
    window.y = take_position(in);
    window.width = take8(in) < 250 ? take16(in) % 700 : take16(in) | (unsigned)take8(in) << 16;
    window.height = take8(in) < 250 ? take16(in) % 250 : take16(in) | (unsigned)take8(in) << 16;
    map_x = take_position(in);
    map_y = take_position(in);

    if (tilemap_sizes_valid(&m)) {
        size_t tile_bytes =
            (size_t)m.tile_width * m.bits_per_pixel / 8 * m.tile_height * m.tiles;
        entries = (size_t)m.columns * m.rows;
        tiles = (unsigned char *)malloc(tile_bytes);
        map = (unsigned *)malloc(entries * sizeof *map);
        expect(tiles != NULL && map != NULL, "out of memory");
        for (i = 0; i < entries; ++i) {
            unsigned r = take8(in);
            map[i] = r < bad_odds ? m.tiles + take8(in) : r % m.tiles;
            any_bad |= map[i] >= m.tiles;
        }
        take_bytes(in, tiles, tile_bytes);
        m.tile_data = tiles;
        m.map = map;
    } else {
        /* Damaged: any read of these is a use after free. */
        if (m.tile_data != NULL) {
            void *gone = malloc(1);
            free(gone);
            m.tile_data = (const unsigned char *)gone;
        }
        if (m.map != NULL) {
            void *gone = malloc(sizeof(unsigned));
            free(gone);
            m.map = (const unsigned *)gone;
        }
    }
    take_bytes(in, before, CGA_PICTURE_BYTES);
    memset(all, GUARD_BYTE, CGA_PICTURE_BYTES + 2 * GUARD);
    memcpy(buffer, before, CGA_PICTURE_BYTES);
    linear_to_video(before);
    memcpy(want, before, CGA_PICTURE_BYTES);

    if (tiles != NULL) {
        long wx = whole ? 0 : window.x, wy = whole ? 0 : window.y;
        long ww = whole ? 640 : (long)window.width, wh = whole ? 200 : (long)window.height;
        long ox = whole ? map_x : (long)window.x - map_x;
        long oy = whole ? map_y : (long)window.y - map_y;
        want_result = reference_map(want, &m, tiles, map, wx, wy, ww, wh, ox, oy);
        if (want_result == CGA_OK)
            reference_map(want, &m, tiles, map, wx, wy, ww, wh, ox, oy);
        else
            memcpy(want, before, CGA_PICTURE_BYTES);
    }
    if (whole) {
        result = cga_tilemap_draw_linear(buffer, &m, map_x, map_y);
        expect(cga_tilemap_draw(&m, map_x, map_y) == result, "the screen form's result differs");
    } else {
        result = cga_tilemap_draw_window_linear(buffer, &m, &window, map_x, map_y);
        expect(cga_tilemap_draw_window(&m, &window, map_x, map_y) == result,
               "the screen form's result differs");
    }
    expect(result == want_result, "the result differs from the reference");
    expect_guards(all);
    expect(memcmp(buffer, want, CGA_PICTURE_BYTES) == 0, "the buffer differs from the reference");
    expect_video_is(want, "the screen differs from the reference");
    expect(cga_tilemap_check(&m) == (tiles != NULL && !any_bad ? CGA_OK : CGA_MALFORMED),
           "check is wrong");
    free(tiles);
    free(map);
    free(all);
    free(before);
    free(want);
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    struct input in;
    unsigned kind;

    in.at = data;
    in.left = size;
    kind = take8(&in);
    video = (unsigned char *)malloc(CGA_VIDEO_BYTES);
    expect(video != NULL, "out of memory");
    if (kind & 1)
        fuzz_tilemap(&in, kind);
    else
        fuzz_sprite(&in, kind);
    free(video);
    return 0;
}
