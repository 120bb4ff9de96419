/* cga_bios.c: the calls that differ from one 16-bit DOS compiler to the
 * next: setting the video mode, writing the colour-select register, copying
 * a line into video memory and waiting for a key.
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
#endasm

#elif defined(__TURBOC__) || defined(__BORLANDC__)

#include <bios.h>
#include <dos.h>
#include <string.h>

void cga_set_mode(int mode)
{
    union REGS r;
    r.h.ah = 0;
    r.h.al = (unsigned char)mode;
    int86(0x10, &r, &r);
}

void cga_set_colour_select(unsigned char value)
{
    outportb(0x3D9, value);
}

unsigned cga_wait_key(void)
{
    return (unsigned)bioskey(0);
}

void cga_video_copy(unsigned offset, const unsigned char *line, unsigned count)
{
    const unsigned char far *from = line;
    movedata(FP_SEG(from), FP_OFF(from), CGA_VIDEO_SEGMENT, offset, count);
}

#elif defined(_MSC_VER) || defined(__WATCOMC__)

#include <bios.h>
#include <conio.h>
#include <dos.h>
#include <string.h>

void cga_set_mode(int mode)
{
    union REGS r;
    r.h.ah = 0;
    r.h.al = (unsigned char)mode;
    int86(0x10, &r, &r);
}

void cga_set_colour_select(unsigned char value)
{
    outp(0x3D9, value);
}

unsigned cga_wait_key(void)
{
    return _bios_keybrd(_KEYBRD_READ);
}

void cga_video_copy(unsigned offset, const unsigned char *line, unsigned count)
{
    const unsigned char far *from = line;
    movedata(FP_SEG(from), FP_OFF(from), CGA_VIDEO_SEGMENT, offset, count);
}

#else
#error "cga_bios.c knows bcc, Turbo C / Borland C, Microsoft C and Open Watcom"
#endif
