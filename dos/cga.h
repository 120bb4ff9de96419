/* cga.h: show a picture that pcxarray converted on the CGA screen.
 *
 * pcxarray writes a picture as
 *
 *     int NAME_SIZE = N ;
 *     unsigned char far NAME[N]={ ... };
 *
 * holding the PCX file's bytes after its 128-byte header, still run-length
 * encoded. cga_unpack_screen() decodes them straight into video memory,
 * cga_unpack_linear() into a buffer of 16000 bytes; cga_set_mode() and
 * cga_set_colour_select() pick the mode and the colours.
 *
 *     extern int NAME_SIZE;
 *     extern unsigned char CGA_FAR NAME[];
 *
 *     cga_set_mode(CGA_MODE_320_4);
 *     cga_set_colour_select(CGA_PALETTE_1 | CGA_INTENSE);
 *     if (cga_unpack_screen(NAME, NAME_SIZE) != CGA_OK) ...
 *     cga_wait_key();
 *     cga_set_mode(CGA_MODE_TEXT);
 *
 * Plain C89, as 16-bit DOS compilers take it. cga_unpack.c is the same for
 * every compiler; cga_bios.c holds the few lines that talk to the BIOS and
 * the hardware, which differ from one compiler to the next.
 *
 * Copyright (c) 2026 the pcxarray developers. MIT licence: see LICENSE.
 */
#ifndef CGA_H
#define CGA_H

/* CGA_FAR qualifies pointers to the picture data. It is "far" on the 16-bit
 * DOS compilers that know the keyword (Turbo C and Borland C, Microsoft C
 * for the 8086, Open Watcom for the 8086), so that the array may sit in a
 * segment of its own, and empty everywhere else: on bcc, whose programs
 * have one data segment (build the generated source with -Dfar=), and on
 * host compilers. Define CGA_FAR yourself to override the choice. */
/* bcc takes const in few places and not in pointer declarations, so there
 * it is defined away, as far is. */
#if defined(__BCC__) && !defined(const)
#define const
#endif

#ifndef CGA_FAR
#if defined(__TURBOC__) || defined(__BORLANDC__) || \
    (defined(_MSC_VER) && defined(M_I86)) || \
    (defined(__WATCOMC__) && defined(__I86__))
#define CGA_FAR far
#else
#define CGA_FAR
#endif
#endif

/* The picture as the graphics modes hold it: 200 lines of 80 bytes, either
 * 320 pixels of 2 bits (modes 4 and 5) or 640 pixels of 1 bit (mode 6),
 * the leftmost pixel in the highest bits. */
#define CGA_LINE_BYTES 80
#define CGA_LINES 200
#define CGA_PICTURE_BYTES 16000

/* Video memory at B800:0000 is two banks: even lines from offset 0, odd
 * lines from offset 0x2000, 80 bytes a line in each. */
#define CGA_VIDEO_SEGMENT 0xB800
#define CGA_ODD_BANK 0x2000
#define CGA_VIDEO_BYTES 16384

/* Results of the unpack routines. */
#define CGA_OK 0
#define CGA_SHORT (-1)     /* the data ends before the picture does */
#define CGA_TOO_LONG (-2)  /* data is left after the last line; the whole
                              picture was still written */
#define CGA_MALFORMED (-3) /* a run of length 0 (byte 0xC0), or a size
                              below 0 */
#define CGA_FILE_ERROR (-4) /* cga_load_screen(): the file could not be
                               opened or read */

/* Decodes size bytes of run-length encoded data (the bytes after a PCX
 * header, as pcxarray's NAME and NAME_SIZE give them) into CGA video memory
 * in its real layout. Runs may go on across line ends. Returns CGA_OK or
 * one of the errors above; after an error the lines decoded before it may
 * be on the screen, and nothing is ever written outside the 16384 bytes of
 * video memory. */
int cga_unpack_screen(const unsigned char CGA_FAR *data, int size);

/* The same into out, a buffer of CGA_PICTURE_BYTES bytes, line after line
 * with no banks, for a program that draws the picture later. Nothing is
 * written past the 16000 bytes. */
int cga_unpack_linear(const unsigned char CGA_FAR *data, int size,
                      unsigned char *out);

/* Puts line y (0 to 199) of a picture, CGA_LINE_BYTES bytes, into video
 * memory, in the bank that holds it. */
void cga_put_line(int y, const unsigned char *line);

/* Reads a screen saved as `cgapcx unpack PICTURE FILE` writes it (the
 * 16000 bytes that cga_unpack_linear() gives) into video memory, line by
 * line, for a program that keeps its pictures on disk rather than in its
 * data. Returns CGA_OK, CGA_FILE_ERROR, CGA_SHORT for a file of fewer than
 * 16000 bytes (the lines before its end are shown) or CGA_TOO_LONG for a
 * longer one (the whole screen is shown). In cga_load.c, which uses stdio. */
int cga_load_screen(const char *path);

/* The BIOS video modes. */
#define CGA_MODE_TEXT 3     /* 80 x 25 colour text */
#define CGA_MODE_320_4 4    /* 320 x 200, four colours */
#define CGA_MODE_320_4_ALT 5 /* 320 x 200, four colours: cyan, red, white */
#define CGA_MODE_640_2 6    /* 640 x 200, two colours */

/* Sets a video mode through the BIOS (int 10h, function 0); this clears the
 * screen and sets the colour-select register to the mode's default, so set
 * the colours after it. */
void cga_set_mode(int mode);

/* Writes the colour-select register, port 0x3D9:
 *   bits 0-3  modes 4 and 5: the colour of pixel value 0 (the background);
 *             mode 6: the colour of pixel value 1 (the foreground)
 *   bit 4     the intense form of the palette (colours 8-15)
 *   bit 5     mode 4's palette: 0 green, red, brown; 1 cyan, magenta, white
 * Mode 5 shows cyan, red and white whatever bit 5 says. */
#define CGA_INTENSE 0x10
#define CGA_PALETTE_1 0x20
void cga_set_colour_select(unsigned char value);

/* Waits for a key press and returns it as the BIOS gives it (int 16h,
 * function 0): the scan code in the high byte, the character in the low. */
unsigned cga_wait_key(void);

/* Copies count bytes from line to video memory at B800:offset. It is what
 * cga_unpack_screen() writes through, and the one place that needs a far
 * address; cga_bios.c has it for each compiler. */
void cga_video_copy(unsigned offset, const unsigned char *line, unsigned count);

/* The other way: copies count bytes of video memory at B800:offset into
 * line, for the sprite routines (cga_sprite.h), which draw over what the
 * screen shows. */
void cga_video_read(unsigned offset, unsigned char *line, unsigned count);

/* Waits until the next vertical retrace begins (bit 3 of the status port,
 * 0x3DA): drawing then, while the beam goes back to the top, keeps a
 * moving sprite from being shown half drawn. */
void cga_wait_retrace(void);

#endif
