#!/usr/bin/env python3
"""The DOS example, built with bcc from a picture that pcxarray converted,
shows that picture on DOSBox's CGA screen: for each case the program runs
in DOSBox (machine=cga) under Xvfb, says when the picture is drawn by
writing a file, DOSBox takes a screenshot on Ctrl+F5, and the screenshot
must equal, pixel for pixel, the picture as pcxtoppm decodes it, in the
colours that the mode and colour-select value show. Each screenshot and the
expected image are kept in SCREENSHOT_DIR.

usage: screenshot.py PCXARRAY_BINARY SCREENSHOT_DIR"""

import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

import cga_pictures
from cga_pictures import compat

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))
MAKEFILE = os.path.join(SOURCE_DIR, "dos", "example", "Makefile")
TESTCARD = os.path.join(SOURCE_DIR, "examples", "testcard.pcx")

# Each is a bound on one wait, so that a stuck emulator fails the test.
STARTUP_SECONDS = 60
SCREENSHOT_SECONDS = 5
SCREENSHOT_TRIES = 5
EXIT_SECONDS = 5
EXIT_TRIES = 5


class case:
    def __init__(self, name, picture, mode, colours, what):
        self.name = name
        self.picture = picture   # a file name in the work directory
        self.mode = mode
        self.colours = colours
        self.what = what


CASES = [
    case("testcard_mode4_palette1", "TESTCARD.PCX", 4, 0x30,
         "the test card in its own colours: palette 1 intense, black background"),
    case("testcard_mode4_palette0", "TESTCARD.PCX", 4, 0x01,
         "palette 0 (green, red, brown) on a blue background"),
    case("testcard_mode5", "TESTCARD.PCX", 5, 0x14,
         "mode 5 (cyan, red, white) intense on a red background"),
    case("wide_mode6", "WIDE.PCX", 6, 0x0E, "640 x 200 in yellow on black"),
]


def expected_screen(tools, picture_path, mode, colours):
    """(width, height, RGB) of the screen DOSBox must show: 320 x 200 for
    modes 4 and 5, 640 x 400 for mode 6, whose lines it saves twice."""
    width, values = cga_pictures.decode_with_pcxtoppm(tools["pcxtoppm"], picture_path)
    rgb_of = [cga_pictures.RGBI[c] for c in cga_pictures.shown_colours(mode, colours)]
    rows = [b"".join(rgb_of[v] for v in values[y * width:(y + 1) * width])
            for y in range(200)]
    if mode == 6:
        return width, 400, b"".join(r + r for r in rows)
    return width, 200, b"".join(rows)


def start_xvfb(tools):
    """Starts Xvfb on a display number it picks itself, so that runs side by
    side do not meet; returns (process, display). It must not reset when its
    last client leaves, or the next DOSBox may find no display."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen([tools["Xvfb"], "-displayfd", str(write_end), "-screen", "0",
                             "800x600x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    os.close(write_end)
    got = b""
    deadline = time.monotonic() + STARTUP_SECONDS
    while not got.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], 1)
        if ready:
            chunk = os.read(read_end, 64)
            if not chunk:
                break
            got += chunk
    os.close(read_end)
    if not got.strip().isdigit():
        stop(xvfb)
        raise compat.failure(f"Xvfb gave no display number: {got!r}")
    return xvfb, ":" + got.strip().decode()


def stop(process):
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGKILL)
    process.wait()


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def xdotool(tools, display, *arguments):
    return subprocess.run([tools["xdotool"]] + list(arguments),
                          env=dict(os.environ, DISPLAY=display), capture_output=True,
                          text=True, timeout=30)


def focus_dosbox(tools, display):
    """Gives DOSBox's window the keyboard; there is no window manager to ask,
    so the focus is set directly."""
    windows = []

    def found():
        windows[:] = xdotool(tools, display, "search", "--class", "dosbox").stdout.split()
        return bool(windows)
    compat.check(wait_for(found, STARTUP_SECONDS), "no DOSBox window appeared")
    for window in windows:
        if xdotool(tools, display, "windowfocus", "--sync", window).returncode == 0:
            return
    raise compat.failure("could not focus DOSBox's window")


def complete_png(path):
    """Whether DOSBox has finished writing the file."""
    try:
        cga_pictures.read_png(path)
        return True
    except (compat.failure, OSError, zlib.error, struct.error, KeyError):
        return False


def build_show(tools, tool, directory, c, picture):
    run = subprocess.run(["make", "-s", "-f", MAKEFILE, f"PICTURE={picture}",
                          f"MODE={c.mode}", f"COLOURS={c.colours:#04x}",
                          f"PCXARRAY={tool}", f"BCC={tools['bcc']}", "READY=DRAWN.TXT"],
                         cwd=directory, capture_output=True, text=True, timeout=300)
    compat.check(run.returncode == 0, f"{c.name}: make failed:\n{run.stdout}{run.stderr}")
    return os.path.getsize(os.path.join(directory, "SHOW.COM"))


def code_sizes(tools, directory):
    """The bytes of code that the decoder (cga_unpack.c) and the BIOS calls
    (cga_bios.c) put into the .COM, as bcc compiles them for it."""
    sizes = {}
    for name in ("cga_unpack", "cga_bios"):
        obj = os.path.join(directory, name + ".o")
        run = subprocess.run([tools["bcc"], "-Md", "-ansi", "-c", "-o", obj,
                              os.path.join(SOURCE_DIR, "dos", name + ".c")],
                             capture_output=True, text=True, timeout=120)
        compat.check(run.returncode == 0, f"bcc {name}.c:\n{run.stdout}{run.stderr}")
        run = subprocess.run([tools["size86"], obj], capture_output=True, text=True,
                             timeout=60)
        compat.check(run.returncode == 0, f"size86 {name}.o: {run.stderr}")
        text, data, bss = (int(v) for v in run.stdout.splitlines()[1].split()[:3])
        compat.check(data == 0 and bss == 0, f"{name}.o has data or bss")
        sizes[name] = text
    return sizes


def dosbox_setup(display, work, directory):
    """The captures directory, DOSBox configuration, environment and log
    path for a run of SHOW.COM in directory, on a CGA machine whose
    screenshots are the screen's own pixels."""
    captures = os.path.join(directory, "captures")
    os.makedirs(captures)
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    conf = os.path.join(directory, "dosbox.conf")
    with open(conf, "w") as f:
        f.write("[sdl]\noutput=surface\n[render]\nscaler=none\naspect=false\nframeskip=0\n"
                f"[dosbox]\nmachine=cga\ncaptures={captures}\n[mixer]\nnosound=true\n"
                f"[autoexec]\nmount c \"{directory}\"\nc:\nSHOW.COM\nexit\n")
    env = dict(os.environ, DISPLAY=display, HOME=home, SDL_AUDIODRIVER="dummy")
    return captures, conf, env, os.path.join(directory, "dosbox.log")


def screenshot(tools, display, work, directory):
    """Runs SHOW.COM in DOSBox, takes the screenshot once the picture is
    drawn, ends the program with a key and returns the PNG's path."""
    captures, conf, env, log_path = dosbox_setup(display, work, directory)
    with open(log_path, "wb") as log:
        dosbox = subprocess.Popen([tools["dosbox"], "-conf", conf], env=env,
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                  start_new_session=True)
    try:
        ready = os.path.join(directory, "DRAWN.TXT")
        compat.check(wait_for(lambda: os.path.exists(ready) or dosbox.poll() is not None,
                              STARTUP_SECONDS) and os.path.exists(ready),
                     f"the program did not say the picture was drawn (DOSBox exit "
                     f"{dosbox.poll()})")
        focus_dosbox(tools, display)

        def shots():
            return sorted(n for n in os.listdir(captures) if n.endswith(".png"))
        for _ in range(SCREENSHOT_TRIES):
            xdotool(tools, display, "keydown", "ctrl", "keydown", "F5")
            xdotool(tools, display, "keyup", "F5", "keyup", "ctrl")
            if wait_for(lambda: shots() and complete_png(os.path.join(captures, shots()[0])),
                        SCREENSHOT_SECONDS):
                break
        compat.check(shots(), f"no screenshot after {SCREENSHOT_TRIES} tries of Ctrl+F5")
        for _ in range(EXIT_TRIES):
            xdotool(tools, display, "key", "space")
            if wait_for(lambda: dosbox.poll() is not None, EXIT_SECONDS):
                break
        compat.check(dosbox.poll() is not None,
                     f"DOSBox still runs after {EXIT_TRIES} key presses")
        compat.check(dosbox.returncode == 0, f"DOSBox exit {dosbox.returncode}")
        return os.path.join(captures, shots()[0])
    except compat.failure:
        with open(log_path, "rb") as f:
            print(f.read().decode(errors="replace")[-2000:])
        raise
    finally:
        stop(dosbox)


def compare(c, got, want, keep_dir):
    gw, gh, grgb = got
    ww, wh, wrgb = want
    cga_pictures.write_png(os.path.join(keep_dir, c.name + "_expected.png"), ww, wh, wrgb)
    compat.check((gw, gh) == (ww, wh), f"{c.name}: screenshot {gw} x {gh}, want {ww} x {wh}")
    wrong = [i for i in range(0, len(wrgb), 3) if grgb[i:i + 3] != wrgb[i:i + 3]]
    if wrong:
        first = wrong[0] // 3
        raise compat.failure(
            f"{c.name}: {len(wrong)} of {ww * wh} pixels differ; the first at "
            f"({first % ww}, {first // ww}): {grgb[wrong[0]:wrong[0] + 3].hex()}, want "
            f"{wrgb[wrong[0]:wrong[0] + 3].hex()}; see {keep_dir}")
    return ww * wh


def test(work):
    tools = compat.need_tools("bcc", "as86", "ld86", "size86", "dosbox", "Xvfb", "xdotool",
                              "make", "pcxtoppm", "ppmtopcx")
    tool = os.path.abspath(sys.argv[1])
    keep_dir = sys.argv[2]
    os.makedirs(keep_dir, exist_ok=True)
    for name in os.listdir(keep_dir):
        if name.endswith(".png"):
            os.remove(os.path.join(keep_dir, name))

    pictures = os.path.join(work, "pictures")
    os.makedirs(pictures)
    shutil.copyfile(TESTCARD, os.path.join(pictures, "TESTCARD.PCX"))
    with open(os.path.join(pictures, "WIDE.PBM"), "wb") as f:
        f.write(cga_pictures.wide_picture())
    with open(os.path.join(pictures, "WIDE.PBM"), "rb") as i, \
            open(os.path.join(pictures, "WIDE.PCX"), "wb") as o:
        run = subprocess.run([tools["ppmtopcx"]], stdin=i, stdout=o, stderr=subprocess.PIPE,
                             timeout=60)
    compat.check(run.returncode == 0, f"ppmtopcx: {run.stderr!r}")

    xvfb, display = start_xvfb(tools)
    proven, pixels = [], 0
    try:
        for c in CASES:
            directory = os.path.join(work, c.name)
            os.makedirs(directory)
            picture = os.path.join(pictures, c.picture)
            size = build_show(tools, tool, directory, c, picture)
            png = screenshot(tools, display, work, directory)
            kept = os.path.join(keep_dir, c.name + "_screen.png")
            shutil.copyfile(png, kept)
            got = cga_pictures.read_png(png)
            want = expected_screen(tools, picture, c.mode, c.colours)
            pixels += compare(c, got, want, keep_dir)
            proven.append(c.name)
            print(f"{c.name}: SHOW.COM {size} bytes, mode {c.mode}, colours {c.colours:#04x} "
                  f"({c.what}): {got[0]} x {got[1]} screenshot equals the picture")
    finally:
        stop(xvfb)
    print(f"screenshots equal to their pictures: {len(proven)}, of "
          f"{len(set(c.picture for c in CASES))} pictures; pixels compared: {pixels}; "
          f"kept in {keep_dir}")
    sizes = code_sizes(tools, work)
    print(f"code in the .COM: the decoder {sizes['cga_unpack']} bytes, "
          f"the BIOS calls {sizes['cga_bios']} bytes")


if __name__ == "__main__":
    compat.main_wrapper(test)
