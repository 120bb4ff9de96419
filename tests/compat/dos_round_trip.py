#!/usr/bin/env python3
"""The generated source compiles with bcc, the 16-bit 8086 C compiler, into
DOS .COM programs, and those programs, run in DOSBox, write back exactly the
picture's data bytes and SIZE values.

usage: dos_round_trip.py PCXARRAY_BINARY"""

import os
import shutil
import subprocess
import sys

import compat

# A .COM program is one 64 KiB segment, less the 256-byte program prefix.
COM_LIMIT = 65536 - 256


def build_program(tools, directory, sources, pictures):
    """Compiles the sources with a dump main into directory/PROG.COM."""
    os.makedirs(directory)
    names = []
    for i, source in enumerate(sources):
        # bcc takes only lower-case .c names as C, and the DOS side wants
        # short names, so each source gets a plain copy.
        names.append(f"a{i}.c")
        shutil.copyfile(source, os.path.join(directory, names[-1]))
    dumps = [f"A{i}.BIN" for i in range(len(pictures))]
    with open(os.path.join(directory, "main.c"), "w") as f:
        f.write(compat.dump_main([p.symbol for p in pictures], dumps))
    # The compiler knows no far keyword; the array is small enough for the
    # program's one segment anyway.
    run = subprocess.run([tools["bcc"], "-Md", "-ansi", "-Dfar=", "-o", "PROG.COM",
                          "main.c"] + names, cwd=directory, capture_output=True,
                         text=True, timeout=300)
    compat.check(run.returncode == 0, f"bcc failed:\n{run.stdout}{run.stderr}")
    size = os.path.getsize(os.path.join(directory, "PROG.COM"))
    compat.check(size <= COM_LIMIT, f"PROG.COM is {size} bytes, over the .COM limit")
    return dumps, size


def run_in_dosbox(tools, work, directory):
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    run = subprocess.run([tools["dosbox"], "-noconsole", "-c", f"mount c {directory}",
                          "-c", "c:", "-c", "PROG.COM", "-c", "exit"],
                         env=env, stdin=subprocess.DEVNULL, capture_output=True,
                         text=True, timeout=300)
    compat.check(run.returncode == 0,
                 f"dosbox exit {run.returncode}:\n{run.stdout}{run.stderr}")
    return run


def test(work):
    tools = compat.need_tools("bcc", "as86", "ld86", "dosbox")
    tool = sys.argv[1]
    pictures_dir = os.path.join(work, "pictures")
    os.makedirs(pictures_dir)

    # The screen fills half a segment by itself, so it gets its own program.
    small = [p for p in compat.array_pictures() + compat.mended_pictures()
             if len(p.data) < 32000]
    screen = [p for p in compat.array_pictures() if len(p.data) == 32000]
    proven = 0
    for n, group in enumerate([small, screen]):
        sources = compat.convert_pictures(tool, pictures_dir, group)
        directory = os.path.join(work, f"prog{n}")
        dumps, size = build_program(tools, directory, sources, group)
        run = run_in_dosbox(tools, work, directory)
        try:
            compat.compare_dumps(directory, group, dumps)
        except compat.failure:
            print(run.stdout, run.stderr)
            raise
        proven += len(group)
        print(f"PROG{n}.COM ({size} bytes): {len(group)} arrays written back in DOSBox: "
              + ", ".join(f"{p.symbol}[{len(p.data)}]" for p in group))
    print(f"arrays proven in DOSBox: {proven}")


if __name__ == "__main__":
    compat.main_wrapper(test)
