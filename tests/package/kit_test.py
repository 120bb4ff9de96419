#!/usr/bin/env python3
"""The DOS user's road, from the Debian package alone: cpack makes the DEB,
dpkg -x lays it out in a fresh directory away from the sources, and with
its tools on the PATH a new user turns a PNG into a DOS program twice, by
Make (the README's pictures.mk, header rule and all) and by CMake
(find_package and pcxarray_add_pictures with HEADER), each with the
packaged DOS routines, the generated header's mode and colour-select value
and bcc. Each program, run in DOSBox, shows what `cgapcx show` shows of the
made picture, which is the PNG itself; and the two headers differ only in
the picture's name in its comment.

usage: kit_test.py CMAKE BUILD_DIR SOURCE_DIR SCREENSHOT_DIR"""

import glob
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos"))
import screenshot  # noqa: E402  (tests/dos/: Xvfb, DOSBox and Ctrl+F5)
from screenshot import cga_pictures, compat  # noqa: E402

# The user's program: the picture in its own mode and colours, from ART.h.
MAIN_C = r"""#include <stdio.h>

#include "cga.h"
#include "ART.h"

int main(void)
{
    FILE *ready;

    cga_set_mode(ART_CGA_MODE);
    cga_set_colour_select(ART_CGA_COLOUR_SELECT);
    if (cga_unpack_screen(ART, ART_SIZE) != CGA_OK)
        return 1;
    ready = fopen("DRAWN.TXT", "w");
    if (ready != NULL)
        fclose(ready);
    cga_wait_key();
    cga_set_mode(CGA_MODE_TEXT);
    return 0;
}
"""

MAKEFILE = """include pictures.mk
DOS = {dos}
ART.COM: main.c ART.c ART.h
\tbcc -Md -ansi -Dfar= -I$(DOS) -o $@ main.c ART.c $(DOS)/cga_unpack.c $(DOS)/cga_bios.c
"""

CMAKELISTS = """cmake_minimum_required(VERSION 3.25)
project(art LANGUAGES C)
find_package(pcxarray 1 REQUIRED)
add_executable(art main.c)
set_target_properties(art PROPERTIES OUTPUT_NAME ART)
target_link_libraries(art PRIVATE pcxarray::cga)
pcxarray_add_pictures(art HEADER ART.h art/ART.png PALETTE 1-high EXACT)
"""


def run(command, what, **options):
    done = subprocess.run(command, capture_output=True, text=True, timeout=600, **options)
    compat.check(done.returncode == 0,
                 f"{what}: exit {done.returncode}:\n{done.stdout}{done.stderr}")
    return done.stdout


def readme_rules(source):
    """The README's pictures.mk, the block after the line that names it."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        text = f.read()
    found = re.search(r"`pictures\.mk`:\n\n```make\n(.*?)```\n", text, re.S)
    compat.check(found, "README.md has no pictures.mk block")
    return found.group(1)


def unpack_deb(cmake, build_dir, work):
    out = os.path.join(work, "deb")
    run(["cpack", "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"),
         "-B", out], "cpack -G DEB")
    debs = glob.glob(os.path.join(out, "*.deb"))
    compat.check(len(debs) == 1, f"cpack made {debs}")
    root = os.path.join(work, "root")
    run(["dpkg-deb", "-x", debs[0], root], "dpkg-deb -x")
    return os.path.join(root, "usr")


def shoot(tools, display, work, program, name, keep_dir):
    directory = os.path.join(work, "run-" + name)
    os.makedirs(directory)
    shutil.copyfile(program, os.path.join(directory, "SHOW.COM"))
    png = screenshot.screenshot(tools, display, work, directory)
    shutil.copyfile(png, os.path.join(keep_dir, f"kit_{name}_screen.png"))
    return cga_pictures.read_png(png)


def test(work):
    cmake, build_dir, source, keep_dir = sys.argv[1:5]
    tools = compat.need_tools("cpack", "dpkg-deb", "make", "bcc", "as86", "ld86", "dosbox",
                              "Xvfb", "xdotool")
    os.makedirs(keep_dir, exist_ok=True)
    usr = unpack_deb(cmake, build_dir, work)
    dos = os.path.join(usr, "share", "pcxarray", "dos")
    env = dict(os.environ, PATH=os.path.join(usr, "bin") + os.pathsep + os.environ["PATH"])
    png = os.path.join(source, "examples", "pixelart.png")

    # By Make, with the README's rules and the packaged tools.
    by_make = os.path.join(work, "user-make")
    os.makedirs(by_make)
    shutil.copyfile(png, os.path.join(by_make, "ART.png"))
    for name, text in (("pictures.mk", readme_rules(source)), ("main.c", MAIN_C),
                       ("Makefile", MAKEFILE.format(dos=dos))):
        with open(os.path.join(by_make, name), "w") as f:
            f.write(text)
    tools_vars = ["PCXARRAY=" + os.path.join(usr, "bin", "pcxarray"),
                  "CGAPCX=" + os.path.join(usr, "bin", "cgapcx"), "CGAPCX_FLAGS=--exact"]
    run(["make", "ART.COM"] + tools_vars, "make ART.COM", cwd=by_make, env=env)

    # By CMake, with the packaged config, function and bcc toolchain file.
    by_cmake = os.path.join(work, "user-cmake")
    os.makedirs(os.path.join(by_cmake, "art"))
    shutil.copyfile(png, os.path.join(by_cmake, "art", "ART.png"))
    for name, text in (("CMakeLists.txt", CMAKELISTS), ("main.c", MAIN_C)):
        with open(os.path.join(by_cmake, name), "w") as f:
            f.write(text)
    build = os.path.join(by_cmake, "build")
    run([cmake, "-S", by_cmake, "-B", build, "-DCMAKE_PREFIX_PATH=" + usr,
         "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(dos, "bcc-toolchain.cmake")],
        "configuring by CMake", env=env)
    run([cmake, "--build", build], "building by CMake", env=env)

    with open(os.path.join(by_make, "ART.h")) as f:
        make_header = f.read()
    with open(os.path.join(build, "pcxarray", "art", "include", "ART.h")) as f:
        cmake_header = f.read()
    # One writer: the same text but for the picture's name as each was given it.
    compat.check(make_header.replace("/* ART.pcx */", "/* art/ART.png */") == cmake_header,
                 f"the headers differ:\n{make_header}\n{cmake_header}")
    compat.check("#define ART_CGA_COLOUR_SELECT 0x30\n" in make_header,
                 f"ART.h does not give palette 1 high on black:\n{make_header}")

    # What the screen must show: cgapcx show of the picture Make made, which
    # is the PNG itself.
    shown_png = os.path.join(work, "shown.png")
    run([os.path.join(usr, "bin", "cgapcx"), "show", os.path.join(by_make, "ART.pcx"),
         shown_png], "cgapcx show", env=env)
    want = cga_pictures.read_png(shown_png)
    compat.check(want == cga_pictures.read_png(png), "cgapcx show of ART.pcx is not the PNG")

    xvfb, display = screenshot.start_xvfb(tools)
    pixels = 0
    try:
        for name, program in (("make", os.path.join(by_make, "ART.COM")),
                              ("cmake", os.path.join(build, "ART.COM"))):
            got = shoot(tools, display, work, program, name, keep_dir)
            pixels += screenshot.compare(screenshot.case("kit_" + name, "", 4, 0x30, ""), got,
                                         want, keep_dir)
    finally:
        screenshot.stop(xvfb)
    print(f"from the DEB alone, by Make and by CMake: ART.COM in DOSBox shows the PNG, "
          f"{pixels} pixels; kept in {keep_dir}")


if __name__ == "__main__":
    compat.main_wrapper(test)
