"""Shared helpers for the compatibility tests: tools that must be there,
pictures made as bytes, runs of the converter and a reader of its output that
shares no code with it."""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

# CTest reports a test that exits with this code as skipped.
SKIP = 77

HEADER_SIZE = 128


def in_ci():
    return os.environ.get("CI") == "true"


def need_tools(*tools):
    """Returns the full paths of the tools. A missing tool skips the test on a
    developer's machine, but fails it in CI, where .ci/run has installed them
    and a silent skip would hide a broken install."""
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        what = "missing tool(s): " + ", ".join(missing)
        if in_ci():
            sys.exit("FAIL: " + what + " (CI=true, so this is not skipped)")
        print("SKIP: " + what)
        sys.exit(SKIP)
    return {t: shutil.which(t) for t in tools}


class failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise failure(what)


def cga_header(bits_per_pixel=2, width=320, h_res=None, v_res=200):
    """A header that passes every rule: 320 or 640 by 200, one plane,
    80 bytes per line, the screen size in the resolution words."""
    raw = bytearray(HEADER_SIZE)
    raw[0] = 10
    raw[1] = 5
    raw[2] = 1
    raw[3] = bits_per_pixel
    struct.pack_into("<6H", raw, 4, 0, 0, width - 1, 199,
                     width if h_res is None else h_res, v_res)
    raw[65] = 1
    struct.pack_into("<H", raw, 66, 80)
    return bytes(raw)


def header_fields(raw):
    """The fields the converter looks at, decoded here on their own."""
    words = struct.unpack_from("<6H", raw, 4)
    return {
        "manufacturer": raw[0], "encoding": raw[2], "bits_per_pixel": raw[3],
        "x_min": words[0], "y_min": words[1], "x_max": words[2],
        "y_max": words[3], "h_res": words[4], "v_res": words[5],
        "planes": raw[65], "bytes_per_line": struct.unpack_from("<H", raw, 66)[0],
    }


def pattern(length, seed):
    """Deterministic bytes that are not a short cycle."""
    out = bytearray(length)
    x = seed & 0xFFFFFFFF or 1
    for i in range(length):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out[i] = x & 0xFF
    return bytes(out)


def every_byte(length):
    """length bytes that hold every value 0..255 at least once (length >= 256)."""
    return bytes((i * 167 + i // 256) & 0xFF for i in range(length))


def convert(tool, directory, picture_name):
    """Runs the converter on directory/picture_name and requires a silent run
    with exit status 0."""
    run = subprocess.run([tool, picture_name], cwd=directory,
                         capture_output=True, timeout=120)
    check(run.returncode == 0,
          f"{picture_name}: exit {run.returncode}: {run.stderr!r}")
    check(run.stdout == b"" and run.stderr == b"",
          f"{picture_name}: not silent: {run.stdout!r} {run.stderr!r}")


_DECLARATIONS = re.compile(
    rb"int ([A-Za-z_][A-Za-z0-9_]*)_SIZE = (0|[1-9][0-9]*) ;\r\n\r\n"
    rb"unsigned char far ([A-Za-z_][A-Za-z0-9_]*)\[(0|[1-9][0-9]*)\]=\{\r\n")


def parse_listing(text):
    """Reads generated source back into (symbol, size, data), checking the
    layout on the way: 17 values a line, CR LF line ends, "};" after the last
    value and at most one CR LF after it, only when its line is full."""
    m = _DECLARATIONS.match(text)
    check(m is not None, f"declarations not as expected: {text[:120]!r}")
    symbol, size = m.group(1).decode(), int(m.group(2))
    check(m.group(3).decode() == symbol, "array and size names differ")
    check(int(m.group(4)) == size, "array length and SIZE differ")
    rest = text[m.end():]
    if size == 0:
        check(rest == b"};", f"empty listing ends with {rest!r}")
        return symbol, size, b""
    data = bytearray()
    at = 0
    for i in range(size):
        cell = rest[at:at + 3]
        check(len(cell) == 3 and re.fullmatch(rb" *[0-9]+", cell) is not None
              and not (len(cell.strip()) > 1 and cell.strip()[:1] == b"0"),
              f"value {i}: bad cell {cell!r}")
        value = int(cell)
        check(value < 256, f"value {i}: {value} is not a byte")
        data.append(value)
        at += 3
        last = i + 1 == size
        sep = rest[at:at + 2]
        check(sep == (b"};" if last else b", "), f"value {i}: followed by {sep!r}")
        at += 2
        if (i + 1) % 17 == 0:
            check(rest[at:at + 2] == b"\r\n", f"no CR LF after value {i}")
            at += 2
    check(at == len(rest), f"text after the listing: {rest[at:at + 40]!r}")
    return symbol, size, bytes(data)


def dump_main(symbols, file_names):
    """C89 source of a main that writes each array to its own file and every
    SIZE, one a line, to SIZES.TXT. It builds with bcc for DOS too, where
    "wb" keeps the bytes as they are."""
    lines = ["#include <stdio.h>", ""]
    for s in symbols:
        lines.append(f"extern int {s}_SIZE;")
        lines.append(f"extern unsigned char far {s}[];")
    lines += [
        "",
        "static int dump(const char *name, const unsigned char far *data, int size)",
        "{",
        "    FILE *f = fopen(name, \"wb\");",
        "    if (f == NULL) return 1;",
        "    if (size > 0 && fwrite(data, 1, (size_t)size, f) != (size_t)size) {",
        "        fclose(f);",
        "        return 1;",
        "    }",
        "    return fclose(f) != 0;",
        "}",
        "",
        "int main(void)",
        "{",
        "    int failed = 0;",
        "    FILE *sizes = fopen(\"SIZES.TXT\", \"w\");",
        "    if (sizes == NULL) return 1;",
    ]
    for s, f in zip(symbols, file_names):
        lines.append(f"    failed |= dump(\"{f}\", {s}, {s}_SIZE);")
        lines.append(f"    fprintf(sizes, \"%d\\n\", {s}_SIZE);")
    lines += [
        "    failed |= fclose(sizes) != 0;",
        "    return failed;",
        "}",
        "",
    ]
    return "\n".join(lines)


def read_sizes(path):
    with open(path, "rb") as f:
        return [int(x) for x in f.read().split()]


def main_wrapper(body):
    """Runs body(work_dir) in a fresh temporary directory that is removed
    afterwards, and turns a failure into exit status 1."""
    work = tempfile.mkdtemp(prefix="pcxarray-compat-")
    try:
        body(work)
    except failure as e:
        print("FAIL:", e)
        sys.exit(1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


class picture:
    def __init__(self, name, output, symbol, data, bits_per_pixel=2):
        self.name = name          # the argument given to the converter
        self.output = output      # the file it must write
        self.symbol = symbol      # the C name it must use
        self.data = data          # the bytes after the header
        self.bits_per_pixel = bits_per_pixel


def array_pictures():
    """Data lengths at the line edges (a short line, a full line, one past it),
    every byte value, and a whole 32000-byte CGA screen."""
    return [
        picture("THREE.PCX", "THREE.c", "THREE", bytes([10, 193, 255])),
        picture("line17.pcx", "line17.c", "line17", pattern(17, 17), 1),
        picture("line18.pcx", "line18.c", "line18", pattern(18, 18)),
        picture("ALLBYTES.PCX", "ALLBYTES.c", "ALLBYTES", every_byte(512)),
        picture("SCREEN.PCX", "SCREEN.c", "SCREEN", pattern(32000, 32000), 1),
    ]


def mended_pictures():
    """Names whose C symbols must be mended: a leading digit, dashes, dots and
    spaces (the output name is cut at the first dot or space)."""
    return [
        picture("9lives.pcx", "9lives.c", "_9lives", pattern(20, 9)),
        picture("my-pic.pcx", "my-pic.c", "my_pic", pattern(34, 34)),
        picture(".dot-s.pcx", ".dot-s.c", "_dot_s", bytes([0])),
        picture(" lead sp.pcx", " lead.c", "_lead", pattern(16, 16)),
        picture("x.y z.PCX", "x.c", "x", every_byte(256) + pattern(35, 35)),
    ]


def convert_pictures(tool, work, pictures):
    """Writes each picture into work, converts it, checks the source it gives
    and returns the sources' paths."""
    sources = []
    for p in pictures:
        with open(os.path.join(work, p.name), "wb") as f:
            f.write(cga_header(p.bits_per_pixel, 320 if p.bits_per_pixel == 2 else 640))
            f.write(p.data)
        convert(tool, work, p.name)
        path = os.path.join(work, p.output)
        check(os.path.isfile(path), f"{p.name}: no {p.output} written")
        with open(path, "rb") as f:
            symbol, size, data = parse_listing(f.read())
        check(symbol == p.symbol, f"{p.name}: symbol {symbol}, want {p.symbol}")
        check(size == len(p.data), f"{p.name}: SIZE {size}, want {len(p.data)}")
        check(data == p.data, f"{p.name}: the listing does not hold the data")
        sources.append(path)
    return sources


def compare_dumps(directory, pictures, dump_names, sizes_file="SIZES.TXT"):
    """Checks the files a dump main wrote against the pictures' data."""
    sizes_path = os.path.join(directory, sizes_file)
    check(os.path.isfile(sizes_path), f"the program wrote no {sizes_file}")
    sizes = read_sizes(sizes_path)
    check(sizes == [len(p.data) for p in pictures], f"SIZE values {sizes}")
    for p, dump in zip(pictures, dump_names):
        path = os.path.join(directory, dump)
        check(os.path.isfile(path), f"{p.name}: the program wrote no {dump}")
        with open(path, "rb") as f:
            back = f.read()
        check(back == p.data,
              f"{p.name}: {len(back)} bytes written back differ from the {len(p.data)} data bytes")
