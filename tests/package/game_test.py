#!/usr/bin/env python3
"""The worked example in examples/game/, built as its CMakeLists.txt says:
its art is what draw_art.py draws, and docs/dos-routines.md quotes its calls
rightly; copied out of the sources, against the installed package alone
(its functions for pictures, sprites and tile maps, its DOS routines
through pcxarray::cga and its bcc toolchain file) it builds GAME.COM. Run in
DOSBox and taken as screenshots (with the helpers of tests/dos/screenshot.py),
its title screen equals pixel for pixel `cgapcx show` of the picture the
build made, which equals the PNG in the source tree; and its two game
screens, a tile map with masked sprites at every shift and clipped at the
edges, at 320 x 200 and 640 x 200, equal the same scene drawn on the host
by tests/package/game_scene.c with the routines of dos/cga_sprite.c and the
records the build made.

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
    def __init__(self, name, mode=4, colours=0x30):
        self.name, self.mode, self.colours = name, mode, colours


ART = ("title.png", "sprites.png", "level.png", "sprites640.png", "level640.png")
# What GAME.COM adds to DRAWN.TXT as each screen is up.
SCREENS = ("title", "game 320", "game 640")


def buffer_rgb(buffer, mode, colours):
    """A picture buffer of 200 lines of 80 bytes as DOSBox saves the screen:
    in the colours of the mode, mode 6's lines each twice."""
    bits = 2 if mode != 6 else 1
    rgb_of = [cga_pictures.RGBI[i] for i in cga_pictures.shown_colours(mode, colours)]
    rows = []
    for y in range(200):
        row = bytearray()
        for byte in buffer[y * 80:(y + 1) * 80]:
            for k in range(8 // bits):
                row += rgb_of[byte >> (8 - bits * (k + 1)) & ((1 << bits) - 1)]
        rows += [bytes(row)] * (2 if mode == 6 else 1)
    return len(rows[0]) // 3, len(rows), b"".join(rows)


def host_scenes(tools, work, prefix, game_copy, build):
    """The two game screens drawn on the host, as RGB."""
    dos = os.path.join(prefix, "share", "pcxarray", "dos")
    made = os.path.join(build, "pcxarray", "game", "include")
    program = os.path.join(work, "game_scene")
    here = os.path.dirname(os.path.abspath(__file__))
    run([tools["cc"], "-std=c89", "-pedantic", "-Wall", "-Wextra", "-Werror", "-I" + dos,
         "-I" + made, "-I" + game_copy, "-o", program, os.path.join(here, "game_scene.c")]
        + [os.path.join(made, n + ".c") for n in ("level", "sprites", "level640", "sprites640")]
        + [os.path.join(dos, "cga_sprite.c")], "compiling game_scene.c")
    raws = [os.path.join(work, n) for n in ("scene_320.raw", "scene_640.raw")]
    run([program] + raws, "game_scene")
    scenes = []
    for raw, header in zip(raws, ("level.h", "level640.h")):
        with open(os.path.join(made, header)) as f:
            text = f.read()
        mode = int(text.split("_CGA_MODE ")[1].split()[0])
        colours = int(text.split("_CGA_COLOUR_SELECT ")[1].split()[0], 16)
        with open(raw, "rb") as f:
            scenes.append((mode, colours, buffer_rgb(f.read(), mode, colours)))
    return scenes


def screenshots(tools, display, work, directory):
    """Runs SHOW.COM in DOSBox as the harness of tests/dos/ does, and takes
    a screenshot of each screen, pressing a key for the next; returns the
    PNGs' paths."""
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

    ready = os.path.join(directory, "DRAWN.TXT")

    def drawn(what):
        def said():
            if not os.path.exists(ready):
                return False
            with open(ready) as f:
                return what + "\n" in f.read()
        return said

    try:
        compat.check(screenshot.wait_for(
            lambda: drawn(SCREENS[0])() or dosbox.poll() is not None,
            screenshot.STARTUP_SECONDS) and drawn(SCREENS[0])(),
            f"GAME.COM did not say the title was drawn (DOSBox exit {dosbox.poll()})")
        screenshot.focus_dosbox(tools, display)
        take(1)
        # The program adds a line to DRAWN.TXT as each screen is drawn.
        for n, what in enumerate(SCREENS[1:], 2):
            for _ in range(screenshot.EXIT_TRIES):
                screenshot.xdotool(tools, display, "key", "space")
                if screenshot.wait_for(drawn(what), screenshot.EXIT_SECONDS):
                    break
            compat.check(drawn(what)(), f"GAME.COM did not say {what} was drawn")
            take(n)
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
    for name in ART:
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

    tools = compat.need_tools("bcc", "as86", "ld86", "cc", "dosbox", "Xvfb", "xdotool")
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

    # What the title the build made looks like on a CGA screen, and the PNG
    # it was made from; the game screens drawn on the host.
    made = os.path.join(build, "pcxarray", "game", "title.pcx")
    expected_png = os.path.join(work, "title_shown.png")
    run([os.path.join(prefix, "bin", "cgapcx"), "show", made, expected_png], "cgapcx show")
    title = cga_pictures.read_png(expected_png)
    compat.check(title == cga_pictures.read_png(os.path.join(game_copy, "art", "title.png")),
                 "cgapcx show of the made title.pcx differs from art/title.png")
    scenes = host_scenes(tools, work, prefix, game_copy, build)

    # The harness runs SHOW.COM, which says when each screen is drawn in
    # DRAWN.TXT.
    directory = os.path.join(work, "run")
    os.makedirs(directory)
    shutil.copyfile(program, os.path.join(directory, "SHOW.COM"))
    os.makedirs(keep_dir, exist_ok=True)
    xvfb, display = screenshot.start_xvfb(tools)
    try:
        pngs = screenshots(tools, display, work, directory)
    finally:
        screenshot.stop(xvfb)
    compat.check(len(pngs) == len(SCREENS), f"{len(pngs)} screenshots, want {len(SCREENS)}")
    wants = [(case("game_title"), title)] + [
        (case(name, mode, colours), rgb)
        for name, (mode, colours, rgb) in zip(("game_320", "game_640"), scenes)]
    counts = []
    for png, (c, want) in zip(pngs, wants):
        shutil.copyfile(png, os.path.join(keep_dir, c.name + "_screen.png"))
        counts.append(screenshot.compare(c, cga_pictures.read_png(png), want, keep_dir))
    print(f"GAME.COM ({size} bytes): in DOSBox, its title screen equals cgapcx show of the "
          f"made picture and art/title.png ({counts[0]} pixels), and its game screens the "
          f"scene drawn on the host by dos/cga_sprite.c: {counts[1]} pixels at 320 x 200, "
          f"{counts[2]} at 640 x 200 (saved 640 x 400); kept in {keep_dir}")


if __name__ == "__main__":
    compat.main_wrapper(test)
