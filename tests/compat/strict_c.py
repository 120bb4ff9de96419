#!/usr/bin/env python3
"""The generated source is strict C89, C99 and C11 for gcc and clang with
every warning an error, and a program linked from it writes back exactly the
picture's data bytes and SIZE values.

usage: strict_c.py PCXARRAY_BINARY"""

import os
import shutil
import subprocess
import sys

import compat

STANDARDS = ["c89", "c99", "c11"]
FLAGS = ["-pedantic", "-Wall", "-Wextra", "-Werror", "-Dfar="]
# The layout ends the file right after "};", which clang would warn about.
EXTRA_FLAGS = {"gcc": [], "clang": ["-Wno-newline-eof"]}


def test(work):
    tools = compat.need_tools("gcc", "clang")
    tool = sys.argv[1]
    pictures_dir = os.path.join(work, "pictures")
    os.makedirs(pictures_dir)
    pictures = compat.array_pictures() + compat.mended_pictures()
    sources = compat.convert_pictures(tool, pictures_dir, pictures)
    dumps = [f"A{i}.BIN" for i in range(len(pictures))]
    main_source = os.path.join(work, "main.c")
    with open(main_source, "w") as f:
        f.write(compat.dump_main([p.symbol for p in pictures], dumps))

    combinations = 0
    for compiler in ["gcc", "clang"]:
        for standard in STANDARDS:
            directory = os.path.join(work, f"{compiler}-{standard}")
            os.makedirs(directory)
            program = os.path.join(directory, "dump")
            command = ([tools[compiler], f"-std={standard}"] + FLAGS + EXTRA_FLAGS[compiler]
                       + ["-o", program, main_source] + sources)
            run = subprocess.run(command, capture_output=True, text=True, timeout=300)
            compat.check(run.returncode == 0 and run.stderr == "",
                         f"{compiler} -std={standard}:\n{run.stdout}{run.stderr}")
            run = subprocess.run([program], cwd=directory, capture_output=True, timeout=60)
            compat.check(run.returncode == 0, f"{compiler} -std={standard}: dump failed")
            compat.compare_dumps(directory, pictures, dumps)
            shutil.rmtree(directory)
            combinations += 1
            print(f"{compiler} -std={standard}: {len(pictures)} arrays compiled and written back")
    print(f"compiler/standard combinations: {combinations}")


if __name__ == "__main__":
    compat.main_wrapper(test)
