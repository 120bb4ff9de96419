/* unpack_check: dos/cga_unpack.c on the host, with video memory as an
 * array. Built by host_unpack.py with gcc and clang as strict C89.
 *
 *   unpack_check cases        edge cases: runs across line and bank ends,
 *                             and data that is short, too long or malformed
 *   unpack_check pictures DIR each picture of the table that host_unpack.py
 *                             generates, unpacked into DIR/NAME.LIN (16000
 *                             bytes) and DIR/NAME.VID (the 16384 video bytes)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cga.h"
#include "unpack_pictures.h"

/* Bytes after each buffer that nothing may touch, and the value they hold. */
#define GUARD 512
#define GUARD_BYTE 0xA5

static unsigned char video[CGA_VIDEO_BYTES + GUARD];
static unsigned long video_copies_outside;

/* Video memory on the host. A copy must stay inside one bank's 8000 bytes
 * of lines; one that does not is counted and not made. */
void cga_video_copy(unsigned offset, const unsigned char *line, unsigned count)
{
    unsigned in_bank = offset & (CGA_ODD_BANK - 1);
    if (offset >= CGA_VIDEO_BYTES || in_bank + count > CGA_LINES / 2 * CGA_LINE_BYTES) {
        ++video_copies_outside;
        return;
    }
    memcpy(video + offset, line, count);
}

static void clear_video(void)
{
    memset(video, GUARD_BYTE, sizeof video);
    video_copies_outside = 0;
}

static int failures;

static void fail(const char *name, const char *what)
{
    printf("FAIL: %s: %s\n", name, what);
    ++failures;
}

/* The video offset of line y: even lines in the first bank, odd in the
 * second. Written out here apart from the routine. */
static unsigned line_offset(unsigned y)
{
    return (y % 2 == 0 ? 0u : 0x2000u) + y / 2 * 80u;
}

/* A data stream under construction. */
static unsigned char stream[3 * CGA_PICTURE_BYTES];
static unsigned stream_size;

static void put(unsigned char b)
{
    if (stream_size < sizeof stream)
        stream[stream_size++] = b;
}

/* A run of count (1 to 63) copies of value: one byte where that is
 * allowed, else a count code and the value. */
static void put_run(unsigned count, unsigned char value)
{
    if (count == 1 && value < 0xC0) {
        put(value);
    } else {
        put((unsigned char)(0xC0 | count));
        put(value);
    }
}

/* Encodes picture[0..n) with runs that ignore line ends, the run lengths
 * cut at most at max_run. */
static void encode(const unsigned char *picture, unsigned n, unsigned max_run)
{
    unsigned at = 0;
    unsigned run;
    while (at < n) {
        run = 1;
        while (at + run < n && run < max_run && picture[at + run] == picture[at])
            ++run;
        put_run(run, picture[at]);
        at += run;
    }
}

static unsigned char picture[CGA_PICTURE_BYTES];

/* Runs of every length from 1 to 63 in turn, so that they end at every
 * place in a line, with values that include every byte from 0xC0 up. */
static void make_runs_picture(void)
{
    unsigned at = 0;
    unsigned length = 1;
    unsigned value = 0;
    unsigned k;
    while (at < CGA_PICTURE_BYTES) {
        for (k = 0; k < length && at < CGA_PICTURE_BYTES; ++k)
            picture[at++] = (unsigned char)value;
        length = length % 63 + 1;
        value = (value * 7 + 0x31) & 0xFF;
    }
}

/* Unpacks stream[0..size) both ways, from a copy exactly size bytes long,
 * and checks the result, that nothing went past the buffers, and that the
 * screen holds the same lines as the buffer, bank by bank. want_lines is
 * how many lines must equal picture. */
static void run_case(const char *name, int size, int want, unsigned want_lines)
{
    unsigned char *data = (unsigned char *)malloc(size > 0 ? (size_t)size : 1);
    unsigned char *out = (unsigned char *)malloc(CGA_PICTURE_BYTES + GUARD);
    int linear_result;
    int screen_result;
    unsigned i;
    unsigned y;
    char what[120];

    if (data == NULL || out == NULL) {
        fail(name, "out of memory");
        exit(2);
    }
    if (size > 0)
        memcpy(data, stream, (size_t)size);
    memset(out, GUARD_BYTE, CGA_PICTURE_BYTES + GUARD);
    clear_video();
    linear_result = cga_unpack_linear(data, size, out);
    screen_result = cga_unpack_screen(data, size);

    if (linear_result != want || screen_result != want) {
        sprintf(what, "results %d (linear) and %d (screen), want %d", linear_result,
                screen_result, want);
        fail(name, what);
    }
    for (i = CGA_PICTURE_BYTES; i < CGA_PICTURE_BYTES + GUARD; ++i)
        if (out[i] != GUARD_BYTE) {
            fail(name, "written past the 16000-byte buffer");
            break;
        }
    if (video_copies_outside != 0)
        fail(name, "copied outside the lines of video memory");
    for (i = 8000; i < CGA_ODD_BANK; ++i)
        if (video[i] != GUARD_BYTE || video[CGA_ODD_BANK + i] != GUARD_BYTE) {
            fail(name, "written between or after the banks");
            break;
        }
    for (i = CGA_VIDEO_BYTES; i < CGA_VIDEO_BYTES + GUARD; ++i)
        if (video[i] != GUARD_BYTE) {
            fail(name, "written past video memory");
            break;
        }
    for (y = 0; y < want_lines; ++y) {
        if (memcmp(out + y * 80, picture + y * 80, 80) != 0) {
            sprintf(what, "buffer line %u differs from the picture", y);
            fail(name, what);
            break;
        }
        if (memcmp(video + line_offset(y), picture + y * 80, 80) != 0) {
            sprintf(what, "screen line %u (offset %#x) differs from the picture", y,
                    line_offset(y));
            fail(name, what);
            break;
        }
    }
    free(data);
    free(out);
}

/* Where a run of length 0 comes in the middle tests: after 100 lines, and
 * before the last line. */
static const unsigned ZERO_RUN_AT[] = {8000, 15920};

static int cases(void)
{
    unsigned n;
    unsigned max_run;
    int kinds = 0;

    /* Whole pictures with runs across line and bank ends, cut short at
     * every run length. */
    make_runs_picture();
    for (max_run = 1; max_run <= 63; ++max_run) {
        stream_size = 0;
        encode(picture, CGA_PICTURE_BYTES, max_run);
        run_case("runs across line ends", (int)stream_size, CGA_OK, CGA_LINES);
    }
    ++kinds;

    /* One run from byte 50 of line 0 to byte 32 of line 1: line 1 is at
     * 0x2000, the first line of the odd bank. Then line 1 to line 2, back
     * in the even bank, and line 198 into line 199, the last. */
    memset(picture, 0x11, sizeof picture);
    memset(picture + 50, 0xEE, 63);
    memset(picture + 2 * 80 - 20, 0x77, 40);
    memset(picture + 199 * 80 - 1, 0xC5, 2);
    stream_size = 0;
    encode(picture, CGA_PICTURE_BYTES, 63);
    run_case("a run from the even bank into the odd and back", (int)stream_size, CGA_OK,
             CGA_LINES);
    if (video[0x2000] != 0xEE || video[0x2000 + 32] != 0xEE || video[0x2000 + 33] != 0x11 ||
        video[80] != 0x77 || video[0x2000 + 79] != 0x77 || video[0x2000 + 99 * 80] != 0xC5)
        fail("a run from the even bank into the odd and back", "bytes not where they belong");
    ++kinds;

    /* Short data: none, a line short, a byte short, a count code whose
     * value is missing. */
    make_runs_picture();
    stream_size = 0;
    run_case("no data", 0, CGA_SHORT, 0);
    encode(picture, CGA_PICTURE_BYTES - 80, 63);
    run_case("a line short", (int)stream_size, CGA_SHORT, CGA_LINES - 1);
    stream_size = 0;
    encode(picture, CGA_PICTURE_BYTES - 1, 63);
    run_case("one byte short", (int)stream_size, CGA_SHORT, CGA_LINES - 1);
    put(0xC1);
    run_case("a count code without its value", (int)stream_size, CGA_SHORT, CGA_LINES - 1);
    ++kinds;

    /* Too long: a byte after the picture, a run one past its end, a run of
     * 63 past it, and twice the data a picture needs. The whole picture is
     * still written, and nothing after it. */
    stream_size = 0;
    encode(picture, CGA_PICTURE_BYTES, 63);
    put(0x00);
    run_case("a byte after the picture", (int)stream_size, CGA_TOO_LONG, CGA_LINES);
    stream_size = 0;
    encode(picture, CGA_PICTURE_BYTES - 1, 63);
    put_run(2, picture[CGA_PICTURE_BYTES - 1]);
    run_case("a run one past the end", (int)stream_size, CGA_TOO_LONG, CGA_LINES);
    stream_size = 0;
    encode(picture, CGA_PICTURE_BYTES - 1, 63);
    put_run(63, picture[CGA_PICTURE_BYTES - 1]);
    run_case("a run of 63 at the last byte", (int)stream_size, CGA_TOO_LONG, CGA_LINES);
    memset(picture, 0xFF, sizeof picture);
    stream_size = 0;
    for (n = 0; n < 2 * CGA_PICTURE_BYTES / 63 + 1; ++n)
        put_run(63, 0xFF);
    run_case("twice the data a picture needs", (int)stream_size, CGA_TOO_LONG, CGA_LINES);
    ++kinds;

    /* Malformed: a run of length 0 at the start, in the middle and just
     * before the end, and a size below 0. */
    make_runs_picture();
    stream_size = 0;
    put(0xC0);
    put(0x12);
    run_case("a run of length 0 first", (int)stream_size, CGA_MALFORMED, 0);
    for (n = 0; n < sizeof ZERO_RUN_AT / sizeof ZERO_RUN_AT[0]; ++n) {
        stream_size = 0;
        encode(picture, ZERO_RUN_AT[n], 63);
        put(0xC0);
        put(0x12);
        encode(picture + ZERO_RUN_AT[n], CGA_PICTURE_BYTES - ZERO_RUN_AT[n], 63);
        run_case("a run of length 0 after whole lines", (int)stream_size, CGA_MALFORMED,
                 ZERO_RUN_AT[n] / 80);
    }
    stream_size = 0;
    encode(picture, CGA_PICTURE_BYTES, 63);
    run_case("a size below 0", -1, CGA_MALFORMED, 0);
    run_case("the lowest size", -32767 - 1, CGA_MALFORMED, 0);
    ++kinds;

    printf("edge case groups: %d; failures: %d\n", kinds, failures);
    return failures == 0 ? 0 : 1;
}

static int write_file(const char *dir, const char *name, const char *suffix,
                      const unsigned char *bytes, size_t n)
{
    char path[1024];
    FILE *f;
    int bad;
    sprintf(path, "%.900s/%.64s%s", dir, name, suffix);
    f = fopen(path, "wb");
    if (f == NULL)
        return 1;
    bad = fwrite(bytes, 1, n, f) != n;
    return fclose(f) != 0 || bad;
}

static int pictures(const char *dir)
{
    static unsigned char out[CGA_PICTURE_BYTES];
    int i;
    int linear_result;
    int screen_result;

    for (i = 0; i < UNPACK_PICTURE_COUNT; ++i) {
        const struct unpack_picture *p = &UNPACK_PICTURES[i];
        clear_video();
        linear_result = cga_unpack_linear(p->data, *p->size, out);
        screen_result = cga_unpack_screen(p->data, *p->size);
        if (linear_result != CGA_OK || screen_result != CGA_OK || video_copies_outside != 0) {
            printf("FAIL: %s: results %d (linear) and %d (screen)\n", p->name,
                   linear_result, screen_result);
            return 1;
        }
        if (write_file(dir, p->name, ".LIN", out, sizeof out) != 0 ||
            write_file(dir, p->name, ".VID", video, CGA_VIDEO_BYTES) != 0) {
            printf("FAIL: %s: cannot write its files in %s\n", p->name, dir);
            return 1;
        }
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "cases") == 0)
        return cases();
    if (argc == 3 && strcmp(argv[1], "pictures") == 0)
        return pictures(argv[2]);
    fprintf(stderr, "usage: unpack_check cases | unpack_check pictures DIR\n");
    return 2;
}
