#!/usr/bin/env python3
"""The worked example in examples/game/, built as its CMakeLists.txt says:
its art is what draw_art.py draws, README.md quotes its call rightly; against the installed package and with
the bcc toolchain it builds GAME.COM, whose title screen, run in DOSBox and
taken as a screenshot (with the harness of tests/dos/), equals pixel for
pixel `cgapcx show` of the picture the build made, which equals the PNG in
the source tree.

usage: game_test.py CMAKE SOURCE_DIR BUILD_DIR SCREENSHOT_DIR"""

import filecmp
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos"))
import screenshot  # noqa: E402  (tests/dos/: Xvfb, DOSBox and Ctrl+F5)
from screenshot import cga_pictures, compat  # noqa: E402


class case:
    name = "game_title"


def run(command, what, **options):
    done = subprocess.run(command, capture_output=True, text=True, timeout=600, **options)
    compat.check(done.returncode == 0,
                 f"{what}: exit {done.returncode}:\n{done.stdout}{done.stderr}")
    return done.stdout


def test(work):
    cmake, source, build_dir, keep_dir = sys.argv[1:5]
    game = os.path.join(source, "examples", "game")

    # The art in the source tree is what its script draws.
    drawn = os.path.join(work, "drawn")
    run([sys.executable, os.path.join(game, "draw_art.py"), drawn], "draw_art.py")
    for name in ("title.png", "sprites.png"):
        compat.check(filecmp.cmp(os.path.join(drawn, name), os.path.join(game, "art", name),
                                 shallow=False),
                     f"examples/game/art/{name} is not what examples/game/draw_art.py draws")

    # README.md quotes the call that converts the art.
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    with open(os.path.join(game, "CMakeLists.txt"), encoding="utf-8") as f:
        listed = f.read()
    quoted = readme[readme.index("pcxarray_add_pictures(game HEADER art.h"):]
    quoted = quoted[:quoted.index(")\n") + 2]
    compat.check(quoted in listed,
                 f"README.md quotes\n{quoted}which examples/game/CMakeLists.txt lacks")

    tools = compat.need_tools("bcc", "as86", "ld86", "dosbox", "Xvfb", "xdotool")
    prefix = os.path.join(work, "prefix")
    run([cmake, "--install", build_dir, "--prefix", prefix], "cmake --install")
    build = os.path.join(work, "build-game")
    run([cmake, "-S", game, "-B", build,
         "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(game, "bcc-toolchain.cmake"),
         "-DCMAKE_PREFIX_PATH=" + prefix, "-DGAME_READY_FILE=DRAWN.TXT"], "configuring the game")
    run([cmake, "--build", build], "building the game")
    program = os.path.join(build, "GAME.COM")
    size = os.path.getsize(program)
    compat.check(size <= 65536 - 256, f"GAME.COM is {size} bytes, over the .COM limit")

    # What the picture the build made looks like on a CGA screen, and the
    # PNG it was made from.
    made = os.path.join(build, "pcxarray", "game", "title.pcx")
    expected_png = os.path.join(work, "expected.png")
    run([os.path.join(prefix, "bin", "cgapcx"), "show", made, expected_png], "cgapcx show")
    want = cga_pictures.read_png(expected_png)
    art = cga_pictures.read_png(os.path.join(game, "art", "title.png"))
    compat.check(want == art, "cgapcx show of the made title differs from art/title.png")

    # The harness runs SHOW.COM, which says when it is drawn in DRAWN.TXT.
    directory = os.path.join(work, "run")
    os.makedirs(directory)
    shutil.copyfile(program, os.path.join(directory, "SHOW.COM"))
    os.makedirs(keep_dir, exist_ok=True)
    xvfb, display = screenshot.start_xvfb(tools)
    try:
        png = screenshot.screenshot(tools, display, work, directory)
    finally:
        screenshot.stop(xvfb)
    shutil.copyfile(png, os.path.join(keep_dir, "game_title_screen.png"))
    got = cga_pictures.read_png(png)
    pixels = screenshot.compare(case, got, want, keep_dir)
    print(f"GAME.COM ({size} bytes): its title screen in DOSBox equals cgapcx show of the "
          f"made picture and art/title.png: {pixels} pixels; kept in {keep_dir}")


if __name__ == "__main__":
    compat.main_wrapper(test)
