/* cga_sprite.h: sprites and tile maps drawn into a picture buffer or onto
 * the CGA screen.
 *
 *     cga_set_mode(CGA_MODE_320_4);
 *     cga_tilemap_draw(&level, 0, 0);
 *     for (;;) {
 *         cga_wait_retrace();
 *         cga_sprite_restore(&hero, old_x, old_y, under);
 *         cga_sprite_save(&hero, x, y, under);
 *         cga_sprite_draw(&hero, frame, x, y);
 *         ...
 *     }
 *
 * Plain C89 for any compiler, as cga_unpack.c is. The *_linear functions
 * work on a buffer of CGA_PICTURE_BYTES laid out as cga_unpack_linear()
 * writes it (200 lines of 80 bytes, no banks) and touch nothing else. The
 * screen functions reach video memory only through cga_video_read() and
 * cga_video_copy(), and the retrace wait is cga_wait_retrace(): all three
 * are in cga_bios.c, because a far address and a port differ from one
 * compiler to the next, and so that this file builds and is tested on the
 * host with those three replaced.
 *
 * Coordinates are pixels of the mode: 320 x 200 at 2 bits per pixel, 640 x
 * 200 at 1. Any x and y may be given, negative or past the edges: what falls
 * outside the picture is clipped, whole bytes at a time, and never written.
 *
 * Every function checks its record before it reads the data: a record whose
 * sizes do not agree with each other is refused with CGA_MALFORMED, nothing
 * drawn. The data itself must be as long as the sizes say, which is what
 * cga_sprite_data_size() gives.
 *
 * Copyright (c) 2026 the pcxarray developers. MIT licence: see LICENSE.
 */
#ifndef CGA_SPRITE_H
#define CGA_SPRITE_H

#include "cga.h"

/* The most bytes a sprite's or a tile set's data may take: one segment, so
 * that every offset into it fits a 16-bit unsigned. */
#define CGA_MAX_DATA_BYTES 0xFFFFu
/* The most entries of a tile map (two bytes each on DOS: one segment), and
 * the most pixels it may measure either way, so that its pixel positions fit
 * a 16-bit int. */
#define CGA_MAX_MAP_ENTRIES 0x7FFFu
#define CGA_MAX_MAP_PIXELS 0x7FFFu

/* A sprite: frames pictures of width x height pixels, each stored
 * pre-shifted, so that drawing at any x works on whole bytes.
 *
 * shifts says the mode: 4 for 2 bits per pixel (four pixels a byte, modes
 * 4 and 5), 8 for 1 bit per pixel (eight a byte, mode 6). Each frame is
 * kept once for every position its first pixel can take inside a byte.
 *
 * bytes_per_row = (width * bits + 7) / 8 + 1: the bytes of one row of a
 * shifted copy, one more than the unshifted row needs, as a shifted row
 * reaches into the next byte.
 *
 * data: for frame f (0 .. frames-1), copy s (0 .. shifts-1), row r
 * (0 .. height-1) and byte i (0 .. bytes_per_row-1), a pair of bytes,
 *
 *     k = ((f * shifts + s) * height + r) * bytes_per_row + i
 *     data[2 * k]       the mask
 *     data[2 * k + 1]   the pixels
 *
 * 2 * frames * shifts * height * bytes_per_row bytes in all, at most
 * CGA_MAX_DATA_BYTES. Copy s is what the screen takes when x modulo shifts
 * is s: the frame's pixel p (0 the leftmost) of a row lies at pixel
 * position s + p of the row's bytes, the leftmost in a byte in its highest
 * bits, as on the screen. The mask has a pixel's bits set where the
 * picture shows through (a transparent pixel, or a place the frame does
 * not reach); the pixels byte holds the sprite's values where it is
 * opaque and 0 elsewhere. A byte of the picture becomes
 * (byte & mask) | pixels. */
typedef struct cga_sprite {
    unsigned width, height, frames, shifts, bytes_per_row;
    const unsigned char CGA_FAR *data;
} cga_sprite;

/* A tile map: columns x rows entries, row after row, each the number of a
 * tile of tile_width x tile_height pixels.
 *
 * tile_data holds tiles tiles one after another, each tile_height rows of
 * tile_width * bits_per_pixel / 8 bytes, the leftmost pixel in the highest
 * bits: tile t's row r starts at byte
 * (t * tile_height + r) * (tile_width * bits_per_pixel / 8). tile_width
 * must make a whole number of bytes: a multiple of 4 pixels at 2 bits per
 * pixel, of 8 at 1. Tiles are opaque.
 *
 * bits_per_pixel is 2 (modes 4 and 5) or 1 (mode 6). At most
 * CGA_MAX_DATA_BYTES of tile data, CGA_MAX_MAP_ENTRIES entries, and
 * CGA_MAX_MAP_PIXELS pixels across and down. */
typedef struct cga_tilemap {
    unsigned tile_width, tile_height, tiles, columns, rows;
    const unsigned char CGA_FAR *tile_data;
    const unsigned CGA_FAR *map;
    unsigned bits_per_pixel;
} cga_tilemap;

/* A rectangle of the screen, in pixels; it may reach past the edges. */
typedef struct cga_window {
    int x, y;
    unsigned width, height;
} cga_window;

/* The bytes s->data must hold, or 0 when the record is malformed: a size of
 * 0, shifts other than 4 and 8, bytes_per_row not (width * bits + 7) / 8 + 1,
 * a null data pointer, or more than CGA_MAX_DATA_BYTES. */
unsigned cga_sprite_data_size(const cga_sprite *s);

/* Draws frame of s with its top left corner at (x, y) into buffer, a
 * picture of CGA_PICTURE_BYTES as cga_unpack_linear() writes it: the
 * sprite's transparent pixels leave what is there, the rest replaces it.
 * Clipped at all four edges. Returns CGA_OK, or CGA_MALFORMED for a
 * malformed record or a frame that does not exist, with nothing drawn. */
int cga_sprite_draw_linear(unsigned char *buffer, const cga_sprite *s, unsigned frame,
                           int x, int y);

/* The same onto the screen, both banks, through cga_video_read() and
 * cga_video_copy(); it does not wait for the retrace itself, so that a
 * program may draw several sprites after one cga_wait_retrace(). */
int cga_sprite_draw(const cga_sprite *s, unsigned frame, int x, int y);

/* The bytes a save under s takes: height * bytes_per_row, the rectangle
 * any frame of s at any x may touch; 0 for a malformed record. */
unsigned cga_sprite_save_size(const cga_sprite *s);

/* Copies the bytes under s at (x, y), the part of the rectangle inside the
 * picture, into saved (cga_sprite_save_size() bytes at most); restore puts
 * them back. Give restore the same s, x and y as the save. Both return
 * CGA_OK or CGA_MALFORMED, and neither touches anything outside the
 * picture. */
int cga_sprite_save_linear(const unsigned char *buffer, const cga_sprite *s, int x, int y,
                           unsigned char *saved);
int cga_sprite_restore_linear(unsigned char *buffer, const cga_sprite *s, int x, int y,
                              const unsigned char *saved);
int cga_sprite_save(const cga_sprite *s, int x, int y, unsigned char *saved);
int cga_sprite_restore(const cga_sprite *s, int x, int y, const unsigned char *saved);

/* CGA_OK when the record's sizes agree (see cga_tilemap) and every entry of
 * the map is a tile that exists; CGA_MALFORMED otherwise. The draw
 * functions check the sizes, and the entries they are about to draw, on
 * every call; this checks all entries once, for a program that loads a
 * map. */
int cga_tilemap_check(const cga_tilemap *m);

/* Draws the map with its top left corner at (x, y), clipped at the edges
 * of the picture; what the map does not cover is left as it is. Returns
 * CGA_OK, or CGA_MALFORMED, with nothing drawn, for a malformed record or
 * an entry of the drawn part that is not a tile (entries that would not be
 * seen are not read). */
int cga_tilemap_draw_linear(unsigned char *buffer, const cga_tilemap *m, int x, int y);
int cga_tilemap_draw(const cga_tilemap *m, int x, int y);

/* Draws the part of the map seen through window, map pixel (map_x, map_y)
 * at the window's top left corner: a view of a map larger than the screen,
 * scrolled to any pixel. Only pixels inside the window and the picture are
 * written; where the window shows past the map's edges nothing is drawn.
 * Results as cga_tilemap_draw_linear(); a null window is malformed. */
int cga_tilemap_draw_window_linear(unsigned char *buffer, const cga_tilemap *m,
                                   const cga_window *window, int map_x, int map_y);
int cga_tilemap_draw_window(const cga_tilemap *m, const cga_window *window, int map_x,
                            int map_y);

#endif
