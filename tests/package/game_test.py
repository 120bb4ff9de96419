#!/usr/bin/env python3
"""The worked example in examples/game/, built as its CMakeLists.txt says:
its art is what draw_art.py draws, and docs/dos-routines.md quotes its call
rightly; copied out of the sources, against the installed package alone
(its pictures, its DOS routines through pcxarray::cga and its bcc toolchain
file) it builds GAME.COM, whose title screen, run in DOSBox and taken as a screenshot (with
the helpers of tests/dos/screenshot.py), equals pixel for pixel `cgapcx
show` of the picture the build made, which equals the PNG in the source
tree; and so does its next screen, with the sheet's sprites drawn over it.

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
    def __init__(self, name):
        self.name = name


# Where main.c draws sprite n of the sheet's top row: (96 + 32 n, 80).
SPRITES = 4
SPRITE_SIZE = 16


def with_sprites(title, sheet):
    """The title screen with the sheet's sprites drawn over it, as RGB."""
    width, height, rgb = title
    out = bytearray(rgb)
    for n in range(SPRITES):
        for y in range(SPRITE_SIZE):
            for x in range(SPRITE_SIZE):
                src = 3 * (y * width + n * SPRITE_SIZE + x)
                dst = 3 * ((80 + y) * width + 96 + 32 * n + x)
                out[dst:dst + 3] = sheet[2][src:src + 3]
    return width, height, bytes(out)


def two_screenshots(tools, display, work, directory):
    """Runs SHOW.COM in DOSBox as the harness of tests/dos/ does, and takes
    a screenshot of the title screen and, after a key, of the sprites over
    it; returns the two PNGs' paths."""
    captures, conf, env, log_path = screenshot.dosbox_setup(display, work, directory)
    with open(log_path, "wb") as log:
        dosbox = subprocess.Popen([tools["dosbox"], "-conf", conf], env=env,
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                  start_new_session=True)

    def shots():
        return sorted(n for n in os.listdir(captures) if n.endswith(".png"))

    def take(count):
        for _ in range(screenshot.SCREENSHOT_TRIES):
            screenshot.xdotool(tools, display, "keydown", "ctrl", "keydown", "F5")
            screenshot.xdotool(tools, display, "keyup", "F5", "keyup", "ctrl")
            if screenshot.wait_for(lambda: len(shots()) == count and screenshot.complete_png(
                    os.path.join(captures, shots()[-1])), screenshot.SCREENSHOT_SECONDS):
                return
        raise compat.failure(f"no screenshot {count} after {screenshot.SCREENSHOT_TRIES} "
                             "tries of Ctrl+F5")

    try:
        ready = os.path.join(directory, "DRAWN.TXT")
        compat.check(screenshot.wait_for(
            lambda: os.path.exists(ready) or dosbox.poll() is not None,
            screenshot.STARTUP_SECONDS) and os.path.exists(ready),
            f"GAME.COM did not say the title was drawn (DOSBox exit {dosbox.poll()})")
        screenshot.focus_dosbox(tools, display)
        take(1)
        # The program adds a line to DRAWN.TXT once the sprites are drawn.
        def sprites_drawn():
            with open(ready) as f:
                return "sprites" in f.read()
        for _ in range(screenshot.EXIT_TRIES):
            screenshot.xdotool(tools, display, "key", "space")
            if screenshot.wait_for(sprites_drawn, screenshot.EXIT_SECONDS):
                break
        compat.check(sprites_drawn(), "GAME.COM did not say the sprites were drawn")
        take(2)
        for _ in range(screenshot.EXIT_TRIES):
            screenshot.xdotool(tools, display, "key", "space")
            if screenshot.wait_for(lambda: dosbox.poll() is not None, screenshot.EXIT_SECONDS):
                break
        compat.check(dosbox.poll() is not None, "DOSBox still runs after the last key")
        compat.check(dosbox.returncode == 0, f"DOSBox exit {dosbox.returncode}")
        return [os.path.join(captures, n) for n in shots()]
    except compat.failure:
        with open(log_path, "rb") as f:
            print(f.read().decode(errors="replace")[-2000:])
        raise
    finally:
        screenshot.stop(dosbox)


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

    # docs/dos-routines.md quotes the call that converts the art.
    page = os.path.join("docs", "dos-routines.md")
    with open(os.path.join(source, page), encoding="utf-8") as f:
        doc = f.read()
    with open(os.path.join(game, "CMakeLists.txt"), encoding="utf-8") as f:
        listed = f.read()
    compat.check("pcxarray_add_pictures(game HEADER art.h" in doc,
                 f"{page} does not quote the call of examples/game/CMakeLists.txt")
    quoted = doc[doc.index("pcxarray_add_pictures(game HEADER art.h"):]
    quoted = quoted[:quoted.index(")\n") + 2]
    compat.check(quoted in listed,
                 f"{page} quotes\n{quoted}which examples/game/CMakeLists.txt lacks")

    tools = compat.need_tools("bcc", "as86", "ld86", "dosbox", "Xvfb", "xdotool")
    prefix = os.path.join(work, "prefix")
    run([cmake, "--install", build_dir, "--prefix", prefix], "cmake --install")
    # The game's own files only, away from the sources: the DOS routines
    # and the toolchain file must come from the package.
    game_copy = os.path.join(work, "game")
    shutil.copytree(game, game_copy)
    toolchain = os.path.join(prefix, "share", "pcxarray", "dos", "bcc-toolchain.cmake")
    build = os.path.join(work, "build-game")
    run([cmake, "-S", game_copy, "-B", build, "-DCMAKE_TOOLCHAIN_FILE=" + toolchain,
         "-DCMAKE_PREFIX_PATH=" + prefix, "-DGAME_READY_FILE=DRAWN.TXT"], "configuring the game")
    run([cmake, "--build", build], "building the game")
    program = os.path.join(build, "GAME.COM")
    size = os.path.getsize(program)
    compat.check(size <= 65536 - 256, f"GAME.COM is {size} bytes, over the .COM limit")

    # What the pictures the build made look like on a CGA screen, and the
    # PNGs they were made from.
    shown = {}
    for name in ("title", "sprites"):
        made = os.path.join(build, "pcxarray", "game", name + ".pcx")
        expected_png = os.path.join(work, name + "_shown.png")
        run([os.path.join(prefix, "bin", "cgapcx"), "show", made, expected_png], "cgapcx show")
        shown[name] = cga_pictures.read_png(expected_png)
        art = cga_pictures.read_png(os.path.join(game_copy, "art", name + ".png"))
        compat.check(shown[name] == art,
                     f"cgapcx show of the made {name}.pcx differs from art/{name}.png")

    # The harness runs SHOW.COM, which says when it is drawn in DRAWN.TXT.
    directory = os.path.join(work, "run")
    os.makedirs(directory)
    shutil.copyfile(program, os.path.join(directory, "SHOW.COM"))
    os.makedirs(keep_dir, exist_ok=True)
    xvfb, display = screenshot.start_xvfb(tools)
    try:
        pngs = two_screenshots(tools, display, work, directory)
    finally:
        screenshot.stop(xvfb)
    pixels = 0
    for png, name, want in zip(pngs, ("game_title", "game_sprites"),
                               (shown["title"], with_sprites(shown["title"], shown["sprites"]))):
        shutil.copyfile(png, os.path.join(keep_dir, name + "_screen.png"))
        pixels += screenshot.compare(case(name), cga_pictures.read_png(png), want, keep_dir)
    print(f"GAME.COM ({size} bytes): in DOSBox, its title screen equals cgapcx show of the "
          f"made picture and art/title.png, and its sprites those of art/sprites.png: "
          f"{pixels} pixels; kept in {keep_dir}")


if __name__ == "__main__":
    compat.main_wrapper(test)
