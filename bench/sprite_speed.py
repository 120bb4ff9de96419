#!/usr/bin/env python3
"""Measures a masked sprite against a plain copy in DOSBox, at a fixed
cycle count: the 16 x 16 frames of examples/game/art/sprites.png made into
a cga_sprite by cgapcx sprites, drawn by cga_sprite_draw() (which reads
what is under it, masks and writes, through cga_video_read() and
cga_video_copy()), against cga_video_copy() of as many bytes, the rows a
shifted frame covers, at the same places. bench/sprite_speed.c counts
BIOS timer ticks for each; this prints them and their ratio. It measures;
it is no test, and checks no figure.

usage: bench/sprite_speed.py [CGAPCX] [--cycles N]

CGAPCX is the built tool (default build/cgapcx). Needs bcc, as86, ld86,
dosbox and Xvfb."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "dos"))
import screenshot  # noqa: E402  (Xvfb and the helpers of the DOSBox tests)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cgapcx", nargs="?", default=os.path.join(ROOT, "build", "cgapcx"))
    parser.add_argument("--cycles", type=int, default=3000,
                        help="DOSBox's fixed cycle count (default 3000)")
    args = parser.parse_args()
    tools = {t: shutil.which(t) for t in ("bcc", "as86", "ld86", "dosbox", "Xvfb")}
    missing = [t for t, path in tools.items() if path is None]
    if missing:
        sys.exit("sprite_speed.py: missing " + ", ".join(missing))
    dos = os.path.join(ROOT, "dos")
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([args.cgapcx, "sprites",
                        os.path.join(ROOT, "examples", "game", "art", "sprites.png"),
                        os.path.join(work, "sprite_art.c"), "--cell", "16x16", "--name", "sprite",
                        "--palette", "1-high", "--background", "0"], check=True)
        subprocess.run([tools["bcc"], "-Md", "-ansi", "-I" + dos, "-I" + work, "-o",
                        os.path.join(work, "SPEED.COM"), os.path.join(HERE, "sprite_speed.c"),
                        os.path.join(work, "sprite_art.c"), os.path.join(dos, "cga_sprite.c"),
                        os.path.join(dos, "cga_bios.c")], check=True)
        conf = os.path.join(work, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(f"[sdl]\noutput=surface\n[dosbox]\nmachine=cga\n[cpu]\ncore=normal\n"
                    f"cputype=8086\ncycles=fixed {args.cycles}\n[mixer]\nnosound=true\n"
                    f"[autoexec]\nmount c \"{work}\"\nc:\nSPEED.COM\nexit\n")
        xvfb, display = screenshot.start_xvfb(tools)
        try:
            env = dict(os.environ, DISPLAY=display, HOME=work, SDL_AUDIODRIVER="dummy")
            subprocess.run([tools["dosbox"], "-conf", conf], env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=1800,
                           check=True)
        finally:
            screenshot.stop(xvfb)
        with open(os.path.join(work, "SPEED.TXT")) as f:
            rounds, drawn, copied, row = (int(v) for v in f.read().split())
    print(f"DOSBox, machine=cga, cycles=fixed {args.cycles}: {rounds} draws of a 16 x 16 "
          f"masked sprite, {drawn} ticks ({drawn / 18.2065:.2f} s); cga_video_copy of the same "
          f"{16 * row} bytes ({row} a row) as often, {copied} ticks ({copied / 18.2065:.2f} s); "
          f"ratio {drawn / copied:.2f}")


if __name__ == "__main__":
    main()
