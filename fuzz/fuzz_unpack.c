/* The DOS unpack routine (dos/cga_unpack.c) on any data: both forms must
 * agree with each other and with a plain decoder written here, and neither
 * may read past the data or write outside its buffer. The data, the buffer
 * and video memory are heap blocks of exactly their size, so that
 * AddressSanitizer sees a byte too far. */
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cga.h"

static unsigned char *video;

static void expect(int holds, const char *what)
{
    if (!holds) {
        fprintf(stderr, "fuzz_unpack: %s\n", what);
        abort();
    }
}

/* A copy must stay within one bank's 100 lines. */
void cga_video_copy(unsigned offset, const unsigned char *line, unsigned count)
{
    unsigned in_bank = offset & (CGA_ODD_BANK - 1);
    expect(offset < CGA_VIDEO_BYTES && in_bank + count <= 8000, "copy outside the banks");
    memcpy(video + offset, line, count);
}

/* The result the routine must give, read off the data in one pass: the
 * first code that cannot be decoded while the picture is not full, or
 * anything left once it is. want receives the picture's bytes. */
static int reference(const unsigned char *data, size_t size, unsigned char *want)
{
    size_t at = 0;
    size_t filled = 0;
    size_t count;
    unsigned char value;

    while (filled < CGA_PICTURE_BYTES) {
        if (at == size)
            return CGA_SHORT;
        value = data[at++];
        count = 1;
        if (value >= 0xC0) {
            count = value & 0x3Fu;
            if (count == 0)
                return CGA_MALFORMED;
            if (at == size)
                return CGA_SHORT;
            value = data[at++];
        }
        if (count > CGA_PICTURE_BYTES - filled) {
            memset(want + filled, value, CGA_PICTURE_BYTES - filled);
            return CGA_TOO_LONG;
        }
        memset(want + filled, value, count);
        filled += count;
    }
    return at == size ? CGA_OK : CGA_TOO_LONG;
}

int LLVMFuzzerTestOneInput(const unsigned char *input, size_t size)
{
    unsigned char *data;
    unsigned char *out;
    unsigned char *want;
    int linear_result;
    int screen_result;
    int want_result;
    unsigned y;
    unsigned offset;
    unsigned lines;

    if (size > 32767)
        return 0;
    data = (unsigned char *)malloc(size > 0 ? size : 1);
    out = (unsigned char *)malloc(CGA_PICTURE_BYTES);
    want = (unsigned char *)malloc(CGA_PICTURE_BYTES);
    video = (unsigned char *)malloc(CGA_VIDEO_BYTES);
    expect(data != NULL && out != NULL && want != NULL && video != NULL, "out of memory");
    if (size > 0)
        memcpy(data, input, size);
    memset(out, 0x5A, CGA_PICTURE_BYTES);
    memset(video, 0x5A, CGA_VIDEO_BYTES);

    want_result = reference(data, size, want);
    linear_result = cga_unpack_linear(data, (int)size, out);
    screen_result = cga_unpack_screen(data, (int)size);
    expect(linear_result == want_result, "the buffer form's result differs");
    expect(screen_result == want_result, "the screen form's result differs");

    /* A picture that was decoded to its end is all there, in both forms. */
    lines = want_result == CGA_OK || want_result == CGA_TOO_LONG ? CGA_LINES : 0;
    for (y = 0; y < lines; ++y) {
        offset = (y & 1 ? 0x2000u : 0u) + y / 2 * 80u;
        expect(memcmp(out + y * 80, want + y * 80, 80) == 0, "a line of the buffer differs");
        expect(memcmp(video + offset, want + y * 80, 80) == 0, "a line of the screen differs");
    }
    free(data);
    free(out);
    free(want);
    free(video);
    return 0;
}
