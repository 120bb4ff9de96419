#!/usr/bin/env python3
"""On the target, the 16-bit build tells damaged data apart: the example,
built with bcc from pictures whose data is short, too long or malformed,
runs in DOSBox, prints which error cga_unpack_screen returned and exits
with status 1, and the DOS batch file records both.

usage: damaged.py PCXARRAY_BINARY"""

import os
import subprocess
import sys

import cga_pictures
from cga_pictures import compat

HERE = os.path.dirname(os.path.abspath(__file__))
MAKEFILE = os.path.join(HERE, "..", "..", "dos", "example", "Makefile")


def whole_picture(value):
    """16000 bytes of value in runs of 63 that go on across line ends."""
    return bytes([0xC0 | 63, value]) * (16000 // 63) + bytes([0xC0 | 16000 % 63, value])


# Directory (a DOS name), data after the header, the error cga.h gives.
# The last run of a whole picture is 61 bytes long.
CASES = [
    ("SHORT", whole_picture(0x55)[:-2] + bytes([0xC0 | 60, 0x55]), -1),
    ("HALF", whole_picture(0x55)[:254], -1),
    ("LONG", whole_picture(0x55) + bytes([0x00]), -2),
    ("OVERRUN", whole_picture(0x55)[:-2] + bytes([0xC0 | 62, 0x55]), -2),
    ("NOVALUE", whole_picture(0x55)[:-1], -1),
    ("ZERORUN", whole_picture(0x55)[:100] + bytes([0xC0, 0x55]) + whole_picture(0x55)[100:],
     -3),
]


def test(work):
    tools = compat.need_tools("bcc", "as86", "ld86", "dosbox", "make")
    tool = os.path.abspath(sys.argv[1])
    batch = []
    for name, data, _ in CASES:
        directory = os.path.join(work, name)
        os.makedirs(directory)
        with open(os.path.join(directory, "damaged.pcx"), "wb") as f:
            f.write(compat.cga_header(2, 320) + data)
        run = subprocess.run(["make", "-s", "-f", MAKEFILE, "PICTURE=damaged.pcx",
                              f"PCXARRAY={tool}", f"BCC={tools['bcc']}"],
                             cwd=directory, capture_output=True, text=True, timeout=300)
        compat.check(run.returncode == 0, f"{name}: make failed:\n{run.stdout}{run.stderr}")
        batch += [f"cd \\{name}", "SHOW.COM > OUT.TXT", "if errorlevel 1 echo 1 > STATUS.TXT"]
    # DOS does not come back from a batch file to the commands after it, so
    # the batch file ends DOSBox itself.
    with open(os.path.join(work, "RUN.BAT"), "w") as f:
        f.write("\r\n".join(batch + ["exit"]) + "\r\n")

    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    try:
        # A program that took damaged data for a picture would wait for a key.
        run = subprocess.run([tools["dosbox"], "-noconsole", "-c", f"mount c {work}",
                              "-c", "c:", "-c", "RUN.BAT"],
                             env=env, stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=120)
    except subprocess.TimeoutExpired:
        raise compat.failure("DOSBox did not finish in 120 s: a program waits for a key?")
    compat.check(run.returncode == 0, f"dosbox exit {run.returncode}:\n{run.stdout}{run.stderr}")

    for name, data, error in CASES:
        directory = os.path.join(work, name)
        out_path = os.path.join(directory, "OUT.TXT")
        compat.check(os.path.isfile(out_path), f"{name}: the program wrote nothing")
        with open(out_path, "rb") as f:
            said = f.read().decode(errors="replace").strip()
        compat.check(said == f"show: the picture's data is damaged (error {error})",
                     f"{name}: the program said {said!r}, want error {error}")
        compat.check(os.path.isfile(os.path.join(directory, "STATUS.TXT")),
                     f"{name}: the program did not exit with status 1")
        print(f"{name}: {len(data)} data bytes: error {error} in DOSBox, exit status 1")
    print(f"damaged pictures refused on the target: {len(CASES)}")


if __name__ == "__main__":
    compat.main_wrapper(test)
