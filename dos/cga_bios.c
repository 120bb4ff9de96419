/* cga_bios.c: the calls that differ from one 16-bit DOS compiler to the
 * next: setting the video mode, writing the colour-select register, copying
 * a line into video memory and back, waiting for the vertical retrace and
 * waiting for a key.
 *
 * bcc (Bruce's C compiler, bcc -Md for DOS .COM programs) is the compiler
 * the project builds and tests this with. The Turbo C / Borland C and the
 * Microsoft C / Open Watcom branches below show how the same calls look
 * there, written from those compilers' library documentation; they are not
 * built or tested here.
 *
 * Copyright (c) 2026 the pcxarray developers. MIT licence: see LICENSE.
 */
#include "cga.h"

#if defined(__BCC__)

/* bcc passes arguments on the stack, the first at [bp+4] after the usual
 * prologue, returns in ax, and expects si, di, bp and es (equal to ds in a
 * .COM program) kept. The BIOS is not trusted to keep them either. The
 * block starts in the code segment, as bcc puts it where it stands. */
#asm
        .text

        export  _cga_set_mode
_cga_set_mode:
        push    bp
        mov     bp,sp
        push    si
        push    di
        push    es
        mov     al,[bp+4]
        xor     ah,ah
        int     $10
        pop     es
        pop     di
        pop     si
        pop     bp
        ret

        export  _cga_set_colour_select
_cga_set_colour_select:
        push    bp
        mov     bp,sp
        mov     al,[bp+4]
        mov     dx,#$3D9
        out     dx,al
        pop     bp
        ret

        export  _cga_wait_key
_cga_wait_key:
        push    bp
        mov     bp,sp
        push    si
        push    di
        push    es
        xor     ah,ah
        int     $16
        pop     es
        pop     di
        pop     si
        pop     bp
        ret

        export  _cga_video_copy
_cga_video_copy:
        push    bp
        mov     bp,sp
        push    si
        push    di
        push    es
        mov     ax,#$B800
        mov     es,ax
        mov     di,[bp+4]
        mov     si,[bp+6]
        mov     cx,[bp+8]
        cld
        rep
        movsb
        pop     es
        pop     di
        pop     si
        pop     bp
        ret

        export  _cga_video_read
_cga_video_read:
        push    bp
        mov     bp,sp
        push    si
        push    di
        push    ds
        mov     si,[bp+4]
        mov     di,[bp+6]
        mov     cx,[bp+8]
        mov     ax,#$B800
        mov     ds,ax
        cld
        rep
        movsb
        pop     ds
        pop     di
        pop     si
        pop     bp
        ret

; Bit 3 of the status port is set during the vertical retrace: a retrace
; already under way is let go by, so that drawing starts at the beginning
; of one.
        export  _cga_wait_retrace
_cga_wait_retrace:
        mov     dx,#$3DA
cga_in_retrace:
        in      al,dx
        test    al,#8
        jnz     cga_in_retrace
cga_before_retrace:
        in      al,dx
        test    al,#8
        jz      cga_before_retrace
        ret
#endasm

#else

/* The other compilers share int86 and movedata, and differ only in the
 * names of the port write and the keyboard read. */
#include <bios.h>
#include <dos.h>
#include <string.h>

#if defined(__TURBOC__) || defined(__BORLANDC__)
#define CGA_PORT_WRITE(port, value) outportb((port), (value))
#define CGA_PORT_READ(port) inportb(port)
#define CGA_READ_KEY() ((unsigned)bioskey(0))
#elif defined(_MSC_VER) || defined(__WATCOMC__)
#include <conio.h>
#define CGA_PORT_WRITE(port, value) outp((port), (value))
#define CGA_PORT_READ(port) inp(port)
#define CGA_READ_KEY() ((unsigned)_bios_keybrd(_KEYBRD_READ))
#else
#error "cga_bios.c knows bcc, Turbo C / Borland C, Microsoft C and Open Watcom"
#endif

void cga_set_mode(int mode)
{
    union REGS r;
    r.h.ah = 0;
    r.h.al = (unsigned char)mode;
    int86(0x10, &r, &r);
}

void cga_set_colour_select(unsigned char value)
{
    CGA_PORT_WRITE(0x3D9, value);
}

unsigned cga_wait_key(void)
{
    return CGA_READ_KEY();
}

void cga_video_copy(unsigned offset, const unsigned char *line, unsigned count)
{
    const unsigned char far *from = line;
    movedata(FP_SEG(from), FP_OFF(from), CGA_VIDEO_SEGMENT, offset, count);
}

void cga_video_read(unsigned offset, unsigned char *line, unsigned count)
{
    unsigned char far *to = line;
    movedata(CGA_VIDEO_SEGMENT, offset, FP_SEG(to), FP_OFF(to), count);
}

/* A retrace already under way is let go by, so that drawing starts at the
 * beginning of one. */
void cga_wait_retrace(void)
{
    while (CGA_PORT_READ(0x3DA) & 8)
        ;
    while (!(CGA_PORT_READ(0x3DA) & 8))
        ;
}

#endif
