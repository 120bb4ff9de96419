#!/usr/bin/env python3
"""Runs the Windows build of pcxarray (and of cgapcx) through wine and the
Linux build on the same pictures and arguments, each in a fresh directory
laid out the same way, and checks that they agree: exit status, standard
output and error, and every file left behind, byte for byte. Pictures whose data or header hold
0x1A, CR, LF and CR LF catch a file read or written in text mode.

Then the rules that only Windows has: '\\' and a drive's ':' cut names as '/'
does, and names differing only in case are one file.

This script runs on the host; only the tool runs through wine, so that a
crash of the tool shows as a crash and not as a pass. wine runs in a prefix
of the script's own, made in a fresh temporary directory, with one
persistent server for all the runs (see wine_server.py), stopped at the end
whatever the outcome.

usage: same_as_linux.py WINDOWS_BUILD LINUX_BUILD WINE [ARGUMENT...]

with the wine server program in WINESERVER, or on the path; the tools are
at the top of each build directory. cgapcx is compared where the Windows
build has it."""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "compat"))
import compat  # noqa: E402
import wine_server  # noqa: E402

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def pcx(data, header=None):
    return (header or compat.cga_header()) + data


def awkward_header():
    """A header that passes, with 0x1A, CR and LF in the colour map, which
    the check does not look at: a text-mode read of it refuses the picture
    or reads the fields after the colour map from the wrong place."""
    raw = bytearray(compat.cga_header())
    raw[16:64] = (b"\x1a\r\n\r\x1a\n" * 8)[:48]
    raw[70:128] = (b"\n\r\x1a" * 20)[:58]
    return bytes(raw)


def png(width, height, pixel):
    """A truecolour PNG, made with zlib alone. Its signature holds CR LF, 0x1A
    and LF, as a trap for a file read in text mode."""
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y))
                    for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def photo():
    """Smooth colours over the whole screen, which make has to map or dither."""
    return png(320, 200, lambda x, y: ((x * 4 + y) % 256, (y * 5) % 256, (x ^ y) % 256))


def large_photo():
    """A photo of 1400 x 1000, shrunk by --fit: fitting averages it, its
    data is inflated on a thread of its own and its colours are counted on
    another."""
    return png(1400, 1000, lambda x, y: ((x * 3 + y) % 256, (y * 7 ^ x) % 256, (x * y >> 4) % 256))


def example(name):
    with open(os.path.join(SOURCE_DIR, "examples", name), "rb") as f:
        return f.read()


def sample():
    return example("testcard.pcx")


# Each case: a name, the files to lay out (relative path: bytes, or None for
# a directory), the arguments for Linux and, where they differ, for Windows,
# and whether the tool runs twice (the second run replaces the output).
# A first argument "check", "make", "show", "sprites" or "tiles" runs
# cgapcx, others pcxarray.
# "{dir}" in an argument is the directory's absolute path, written the
# system's way.
CGAPCX_COMMANDS = (["check"], ["make"], ["show"], ["sprites"], ["tiles"])

CASES = [
    ("sample", {"testcard.pcx": sample()}, ["testcard.pcx"]),
    ("0x1A", {"0x1a.pcx": pcx(b"\x1a")}, ["0x1a.pcx"]),
    ("cr", {"cr.pcx": pcx(b"\r")}, ["cr.pcx"]),
    ("lf", {"lf.pcx": pcx(b"\n")}, ["lf.pcx"]),
    ("cr_lf", {"crlf.pcx": pcx(b"\r\n")}, ["crlf.pcx"]),
    ("mixed", {"MIX.PCX": pcx(b"\n\r\n\x1aA\r\r\n\n\x1a\x1a" * 40)}, ["MIX.PCX"]),
    ("awkward header", {"HEAD.PCX": pcx(b"\x1a\r\n", awkward_header())}, ["HEAD.PCX"]),
    ("every byte, wide", {"ALL.PCX": pcx(compat.every_byte(4096),
                                         compat.cga_header(1, 640))}, ["ALL.PCX"]),
    ("full screen", {"SCREEN.PCX": pcx(compat.pattern(32000, 7))}, ["SCREEN.PCX"]),
    ("over a block", {"BIG.PCX": pcx(compat.pattern(3 * 65536 + 17, 3))}, ["BIG.PCX"]),
    ("no data", {"BARE.PCX": compat.cga_header()}, ["BARE.PCX"]),
    ("short header", {"SHORT.PCX": compat.cga_header()[:68]}, ["SHORT.PCX"]),
    ("replaces the older output",
     {"LOGO.PCX": pcx(b"\x1a\r\n"), "LOGO.c": b"older\r\noutput\x1a" * 500}, ["LOGO.PCX"], None, 2),
    ("names", {"A.B.PCX": pcx(b"\r\n")}, ["A.B.PCX"]),
    ("no extension", {"LOGO": pcx(b"\x1a")}, ["LOGO"]),
    ("hidden", {".hidden.pcx": pcx(b"\n")}, [".hidden.pcx"]),
    ("space", {"MY PIC.PCX": pcx(b"\r")}, ["MY PIC.PCX"]),
    ("mended symbol", {"9lives-x.pcx": pcx(b"9")}, ["9lives-x.pcx"]),
    ("non-ASCII name", {"caf\u00e9.pcx": pcx(b"\xe9")}, ["caf\u00e9.pcx"]),
    ("name outside the code page", {"\u043a\u0430\u0440\u0442\u0430.pcx": pcx(b"\r\n")},
     ["\u043a\u0430\u0440\u0442\u0430.pcx"]),
    ("directory part", {"sub/dir.d/LOGO.PCX": pcx(b"\x1a\n")}, ["sub/dir.d/LOGO.PCX"],
     ["sub\\dir.d\\LOGO.PCX"]),
    ("mixed separators", {"sub/dir.d/LOGO.PCX": pcx(b"\x1a\n")}, ["./sub/dir.d/LOGO.PCX"],
     [".\\sub/dir.d\\LOGO.PCX"]),
    ("absolute path", {"my.art/TITLE.PCX": pcx(b"\r\n\x1a")}, ["{dir}/my.art/TITLE.PCX"],
     ["{dir}\\my.art\\TITLE.PCX"]),
    ("long path", {"d" * 150 + "/" + "n" * 150 + ".pcx": pcx(b"\r\n")},
     ["{dir}/" + "d" * 150 + "/" + "n" * 150 + ".pcx"],
     ["{dir}\\" + "d" * 150 + "\\" + "n" * 150 + ".pcx"]),
    ("drive-relative path", {"TITLE.PCX": pcx(b"\r\n")}, ["TITLE.PCX"], ["Z:TITLE.PCX"]),
    ("refused", {"PLANES.PCX": pcx(b"\x1a", compat.cga_header()[:65] + b"\x04" +
                                   compat.cga_header()[66:]),
                 "PLANES.c": b"older output"}, ["PLANES.PCX"]),
    ("missing", {}, ["MISSING.PCX"]),
    ("missing directory", {"FILE": b"x"}, ["FILE/LOGO.PCX"], ["FILE\\LOGO.PCX"]),
    ("a directory", {"DIR.PCX": None}, ["DIR.PCX"]),
    ("the current directory", {}, ["."]),
    ("empty", {"EMPTY.PCX": b""}, ["EMPTY.PCX"]),
    ("no argument", {"LOGO.PCX": pcx(b"\r")}, []),
    ("two arguments", {"LOGO.PCX": pcx(b"\r")}, ["LOGO.PCX", "LOGO.PCX"]),
    ("output is the picture", {"X.c": pcx(b"\x1a")}, ["X.c"]),
    ("output is a directory", {"LOGO.PCX": pcx(b"\n"), "LOGO.c": None}, ["LOGO.PCX"]),
    ("cgapcx check", {"testcard.pcx": sample(), "HEAD.PCX": pcx(b"\x1a\r\n", awkward_header()),
                      "DPI.PCX": compat.cga_header(h_res=300, v_res=300) + b"\x1a\r\n",
                      "SHORT.PCX": compat.cga_header()[:68], "EMPTY.PCX": b""},
     ["check", "testcard.pcx", "HEAD.PCX", "DPI.PCX", "MISSING.PCX", "SHORT.PCX", "EMPTY.PCX"]),
    ("cgapcx check, names",
     {"caf\u00e9.pcx": sample(), "\u043a\u0430\u0440\u0442\u0430.pcx": b"\n"},
     ["check", "caf\u00e9.pcx", "\u043a\u0430\u0440\u0442\u0430.pcx"]),
    ("cgapcx make", {"in.png": photo()}, ["make", "in.png", "OUT.PCX"], None, 2),
    ("cgapcx make, dithered", {"in.png": photo()},
     ["make", "--dither", "floyd-steinberg", "in.png", "DITHER.PCX"]),
    ("cgapcx make, 640 x 200", {"in.png": png(640, 200, lambda x, y: (x % 256,) * 3)},
     ["make", "--mode", "640", "--dither", "ordered", "in.png", "WIDE.PCX"]),
    ("cgapcx make, a photo fitted and dithered", {"astronaut.png": example("astronaut.png")},
     ["make", "--fit", "--dither", "atkinson", "astronaut.png", "ASTRO.PCX"]),
    ("cgapcx make, a photo at 640 x 200", {"astronaut.png": example("astronaut.png")},
     ["make", "--fit", "--mode", "640", "--dither", "floyd-steinberg", "astronaut.png", "A.PCX"]),
    ("cgapcx make, a photo by the search", {"astronaut.png": example("astronaut.png")},
     ["make", "--fit", "--dither", "best", "astronaut.png", "BEST.PCX"]),
    ("cgapcx make, a photo by the search at 640 x 200", {"astronaut.png": example("astronaut.png")},
     ["make", "--fit", "--mode", "640", "--dither", "best", "astronaut.png", "BESTW.PCX"]),
    ("cgapcx make, a large photo fitted", {"big.png": large_photo()},
     ["make", "--fit", "--dither", "floyd-steinberg", "big.png", "BIG.PCX"]),
    ("cgapcx make from a PCX", {"testcard.pcx": sample()}, ["make", "testcard.pcx", "COPY.PCX"]),
    ("cgapcx make over its input", {"in.png": photo()}, ["make", "in.png", "in.png"]),
    ("cgapcx show", {"testcard.pcx": sample()}, ["show", "testcard.pcx", "card.png"], None, 2),
    ("cgapcx show, scaled", {"testcard.pcx": sample()},
     ["show", "--scale", "2", "--aspect", "testcard.pcx", "big.png"]),
    ("cgapcx show, data with 0x1A, CR and LF",
     {"MIX.PCX": pcx(b"\n\r\n\x1aA\r\r\n\n\x1a\x1a" * 1500)}, ["show", "MIX.PCX", "mix.png"]),
    ("cgapcx make, awkward header",
     {"HEAD.PCX": pcx(b"\x1a\r\n" * 5400, awkward_header())},
     ["make", "HEAD.PCX", "OUT.PCX"]),
    ("cgapcx show, awkward header",
     {"HEAD.PCX": pcx(b"\x1a\r\n" * 5400, awkward_header())},
     ["show", "--palette", "1", "--background", "0", "HEAD.PCX", "head.png"]),
    ("cgapcx make, names", {"caf\u00e9.png": photo()},
     ["make", "caf\u00e9.png", "\u043a\u0430\u0440\u0442\u0430.pcx"]),
    ("cgapcx show, names", {"\u043a\u0430\u0440\u0442\u0430.pcx": sample()},
     ["show", "\u043a\u0430\u0440\u0442\u0430.pcx", "caf\u00e9.png"]),
    ("cgapcx make, directory parts", {"in dir/in.png": photo(), "out.d/sub": None},
     ["make", "in dir/in.png", "{dir}/out.d/sub/OUT.PCX"],
     ["make", "in dir\\in.png", "{dir}\\out.d/sub\\OUT.PCX"]),
    ("cgapcx show replaces the older output",
     {"testcard.pcx": sample(), "card.png": b"older\r\noutput\x1a" * 500},
     ["show", "testcard.pcx", "card.png"]),
    ("cgapcx make over its input, named otherwise", {"sub/in.png": photo()},
     ["make", "sub/in.png", "sub/../sub/in.png"], ["make", "sub\\in.png", "sub/../sub\\in.png"]),
    ("cgapcx make, output is a directory", {"in.png": photo(), "OUT.PCX": None},
     ["make", "in.png", "OUT.PCX"]),
    ("cgapcx make, missing directory", {"in.png": photo()}, ["make", "in.png", "none/OUT.PCX"],
     ["make", "in.png", "none\\OUT.PCX"]),
    ("cgapcx make, a directory as input", {"in.png": None}, ["make", "in.png", "OUT.PCX"]),
    ("cgapcx show, missing picture", {}, ["show", "MISSING.PCX", "out.png"]),
    ("cgapcx make, empty", {"EMPTY.PNG": b""}, ["make", "EMPTY.PNG", "OUT.PCX"]),
    ("cgapcx make, cut PNG", {"CUT.PNG": photo()[:300]}, ["make", "CUT.PNG", "OUT.PCX"]),
    ("cgapcx sprites", {"sheet.png": example("game/art/sprites.png")},
     ["sprites", "sheet.png", "hero.c", "--cell", "16x16", "--preview", "hero.png"], None, 2),
    ("cgapcx tiles, 640 x 200", {"map.png": example("game/art/level640.png")},
     ["tiles", "map.png", "level.c", "--tile", "16x8", "--mode", "640", "--preview", "level.png"]),
    ("cgapcx sprites, broken cells", {"sheet.png": example("game/art/sprites.png")},
     ["sprites", "sheet.png", "hero.c", "--cell", "15x16"]),
]

# Only Windows: what the run must leave, and its exit status and message; the
# tool is chosen as in CASES.
WINDOWS_ONLY = [
    # One file whatever the case of its name.
    ("case of the name", {"x.C": pcx(b"\r\n")}, ["x.C"],
     1, b"pcxarray: x.c: output would overwrite the picture\n", {"x.C": pcx(b"\r\n")}),
    # A '\\' in a message's name is escaped, as on Linux.
    ("separator in a message", {"sub/X.c": pcx(b"\x1a")}, ["sub\\X.c"],
     1, b"pcxarray: sub\\\\X.c: output would overwrite the picture\n",
     {"sub": None, "sub/X.c": pcx(b"\x1a")}),
    ("cgapcx make over its input in another case", {"in.png": photo()},
     ["make", "in.png", "IN.PNG"],
     1, b"cgapcx: IN.PNG: output would overwrite the input\n", {"in.png": photo()}),
]


def lay_out(root, files):
    for path, content in files.items():
        full = os.path.join(root, *path.split("/"))
        if content is None:
            os.makedirs(full, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(content)


def snapshot(root):
    """Every file and directory under root, with the files' bytes."""
    found = {}
    for top, dirs, files in os.walk(root):
        for d in dirs:
            found[os.path.relpath(os.path.join(top, d), root)] = None
        for name in files:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


def run(command, root, args, env=None):
    """Exit status, standard output and error of one run. They go to files
    beside root, not to pipes: the helper processes that wine starts would
    hold a pipe open, and each run would wait for them to end."""
    with open(root + ".out", "w+b") as out, open(root + ".err", "w+b") as err:
        status = subprocess.run(command + args, cwd=root, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=err, env=env, timeout=120).returncode
        out.seek(0)
        err.seek(0)
        return status, out.read(), err.read()


# A run that wine itself failed, as what it printed shows
# (wine_server.WINE_FAILURE), is made again, so many times in all at most.
# Anything else the tool does stands, a silent exit status 1 included.
ATTEMPTS = 3


def note_wine_failure(err):
    line = next((l for l in err.splitlines() if wine_server.wine_failed(l)), err[:200])
    print(f"note: wine failed a run ({line.decode(errors='replace')}); it is made again",
          flush=True)


def run_in_fresh_root(command, root, files, args, runs, env=None, retry=False):
    """Lays files out in a fresh directory root and runs the tool there runs
    times; returns the last run's status, output and error. With retry, a
    run that wine itself failed starts over in a fresh root."""
    for _ in range(ATTEMPTS if retry else 1):
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root)
        lay_out(root, files)
        for _ in range(runs):
            result = run(command, root, args, env)
            if retry and wine_server.wine_failed(result[2]):
                note_wine_failure(result[2])
                break
        else:
            return result
    return result


def interrupted_run(emulator, windows_tool, root, env):
    """Starts a run on a sparse picture of over 4 GiB in a subdirectory, which
    takes a minute to list, checks that its temporary file is beside the
    output and the declarations at its head (a size cut to 32 bits shows
    there), interrupts it with Ctrl+C (wine turns SIGINT into that) and
    returns what is wrong, if anything, and what the run printed."""
    length = (1 << 32) + 1000
    sub = os.path.join(root, "sub")
    os.makedirs(sub)
    with open(os.path.join(sub, "BIG.PCX"), "wb") as f:
        f.write(compat.cga_header())
        f.truncate(length)
    n = length - compat.HEADER_SIZE
    head = f"int BIG_SIZE = {n} ;\r\n\r\nunsigned char far BIG[{n}]={{\r\n".encode()
    with open(root + ".out", "wb") as out:
        tool = subprocess.Popen(emulator + [windows_tool, "sub\\BIG.PCX"], cwd=root,
                                stdin=subprocess.DEVNULL, stdout=out, stderr=out, env=env)
    seen = b""
    misplaced = []
    try:
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and tool.poll() is None and not misplaced:
            misplaced = [e for e in os.listdir(root) if e.startswith(".pcxarray-")]
            temp = [e for e in os.listdir(sub) if e.startswith(".pcxarray-")]
            if temp:
                with open(os.path.join(sub, temp[0]), "rb") as f:
                    seen = f.read(len(head))
                if len(seen) == len(head):
                    break
            time.sleep(0.005)
        tool.send_signal(signal.SIGINT)
        status = tool.wait(timeout=60)
    finally:
        if tool.poll() is None:
            tool.kill()
            tool.wait()
    with open(root + ".out", "rb") as f:
        said = f.read()
    problems = []
    if misplaced:
        problems.append("the temporary file was made in the current directory")
    if seen != head:
        problems.append(f"the temporary file began {seen!r}, not {head!r}; the run ended "
                        f"with status {status}, after printing {said[-500:]!r}")
    if status == 0:
        problems.append("the interrupted run exited 0")
    left = sorted(os.listdir(root)) + sorted(os.listdir(sub))
    if left != ["sub", "BIG.PCX"]:
        problems.append(f"left {left}")
    return problems, said


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    windows_build, linux_build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    emulator = sys.argv[3:]
    windows_tool = os.path.join(windows_build, "pcxarray.exe")
    tools = {"pcxarray": (os.path.join(linux_build, "pcxarray"), windows_tool)}
    if os.path.exists(os.path.join(windows_build, "cgapcx.exe")):
        tools["cgapcx"] = (os.path.join(linux_build, "cgapcx"),
                           os.path.join(windows_build, "cgapcx.exe"))
    missing = [linux for linux, _ in tools.values() if not os.access(linux, os.X_OK)]
    if missing:
        what = f"no Linux build at {', '.join(missing)} to compare with"
        if compat.in_ci():
            sys.exit("FAIL: " + what + " (CI=true, so this is not skipped)")
        print("SKIP: " + what)
        sys.exit(compat.SKIP)

    failures = []
    work = tempfile.mkdtemp(prefix="pcxarray-windows-")
    prefix = os.path.join(work, "wine")
    os.makedirs(prefix)
    # wine's error messages on, so that wine's own failures say so; a run
    # of the tools prints none.
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all,err+all")
    # CTest ends a test that runs too long with SIGTERM first: the server is
    # stopped then too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("FAIL: terminated"))
    server_log = open(os.path.join(work, "wineserver.log"), "w+b")
    try:
        wine_server.start(env, server_log)
        # wine would make the prefix on the first run; made here, its
        # output stays out of the comparison. No Mono or Gecko is asked for.
        status, _, err = run(emulator + ["wineboot", "-i"], prefix, [],
                             dict(env, WINEDLLOVERRIDES="mscoree,mshtml="))
        if status != 0:
            sys.exit(f"FAIL: wineboot -i exited with status {status}: {err[-500:]!r}")
        for number, case in enumerate(CASES):
            name, files, linux_args = case[:3]
            windows_args = case[3] if len(case) > 3 and case[3] is not None else linux_args
            runs = case[4] if len(case) > 4 else 1
            tool = "cgapcx" if linux_args[:1] in CGAPCX_COMMANDS else "pcxarray"
            if tool not in tools:
                continue
            linux_tool, windows_tool_of_case = tools[tool]
            results = {}
            given = {}
            for side, command, args, fix in (
                    ("linux", [linux_tool], linux_args, lambda p: p),
                    ("windows", emulator + [windows_tool_of_case], windows_args, windows_path)):
                root = os.path.join(work, f"{number}-{side}")
                args = given[side] = [a.replace("{dir}", fix(root)) for a in args]
                status, out, err = run_in_fresh_root(command, root, files, args, runs,
                                                     env, retry=side == "windows")
                # Windows writes its console text with CR LF line ends; the
                # files are what must be the same, byte for byte.
                out, err = out.replace(b"\r\n", b"\n"), err.replace(b"\r\n", b"\n")
                if side == "windows" and tool == "cgapcx":
                    # cgapcx names a file as it was given, its backslashes
                    # escaped, so the Windows way of writing a name stands
                    # for the Linux way there.
                    for windows_arg, linux_arg in sorted(zip(args, given["linux"]),
                                                         key=lambda a: -len(a[0])):
                        shown = windows_arg.replace("\\", "\\\\").encode()
                        out = out.replace(shown, linux_arg.encode())
                        err = err.replace(shown, linux_arg.encode())
                results[side] = (status, out, err, snapshot(root))
            if results["linux"] != results["windows"]:
                failures.append(f"{name}: Linux {results['linux'][:3]}, "
                                f"Windows {results['windows'][:3]}"
                                + ("" if results["linux"][3] == results["windows"][3]
                                   else ", the files differ"))
            elif results["linux"][0] not in (0, 1):
                failures.append(f"{name}: exit status {results['linux'][0]}")
        for number, (name, files, args, status, err, left) in enumerate(WINDOWS_ONLY):
            root = os.path.join(work, f"windows-only-{number}")
            tool = "cgapcx" if args[:1] in CGAPCX_COMMANDS else "pcxarray"
            if tool not in tools:
                continue
            got = run_in_fresh_root(emulator + [tools[tool][1]], root, files, args, 1, env,
                                    retry=True)
            got = (got[0], got[2].replace(b"\r\n", b"\n"), snapshot(root))
            if got != (status, err, left):
                failures.append(f"{name}: {got[:2]}, files {sorted(got[2])}")
        # Made again only when wine itself failed it, as the runs above.
        for attempt in range(ATTEMPTS):
            root = os.path.join(work, f"interrupted-{attempt}")
            os.makedirs(root)
            problems, said = interrupted_run(emulator, windows_tool, root, env)
            if not (problems and wine_server.wine_failed(said)):
                break
            note_wine_failure(said)
        failures += ["an interrupted run: " + p for p in problems]
    finally:
        try:
            wine_server.stop(env)
        finally:
            server_log.seek(0)
            said = server_log.read()
            server_log.close()
            shutil.rmtree(work, ignore_errors=True)
            if said:
                print("the wine server said:", said.decode(errors="replace"))

    for f in failures:
        print("FAIL:", f)
    print(f"{len(CASES)} cases compared with {' and '.join(tools)}, {len(WINDOWS_ONLY)} "
          f"Windows-only cases and an interrupted run, {len(failures)} failed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
