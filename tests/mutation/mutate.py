#!/usr/bin/env python3
"""Mutation testing of the tools' sources: which small faults does the suite miss?

usage: tests/mutation/mutate.py [--jobs N] [--sample N] [--per-file N] [--seed S] [--cgapcx]
                                [--dos] [--files F ...] [--work DIR] [--full] [--sanitize]

Each mutant is one simple change to one line of pcxarray's sources (FILES:
src/tools/pcxarray, the parts of src/sys it uses, src/pcx/pcx_header.cpp
and src/listing), or with --cgapcx of cgapcx's (CGAPCX_FILES: src/tools/cgapcx,
src/cga, src/image, the rest of src/pcx and src/sys/files.cpp): a relational
operator changed (== !=, < <=, > >=), a constant moved by one, + and -
swapped, && and || swapped, a ! dropped, a statement deleted, a returned
true, false or 0 changed. Each is built and run against the tests, in
--jobs parallel copies of the sources under --work (default
build-mutation/), and is killed when a test fails, times out or the build's
tests crash; one that does not compile is not counted.

The tests run for each mutant are the unit and tool tests of the build
(build/tests: pcx_tests, listing_tests, listing_portable_tests, sys_tests,
tool_tests, and with --cgapcx first cga_tests, sprite_data_tests, colour_space_tests
and names_tests) and the qemu test (qemu_check.py).
With --full a mutant that survives them is run against the whole CTest suite
as well (the package and compatibility tests), so that the figure is the
whole suite's.

With --dos (or --files naming them) the DOS routines are mutated
(DOS_FILES: dos/cga_unpack.c, cga_load.c, cga_sprite.c and cga_bios.c),
each against the tests that reach it (DOS_TESTS), one at a time, the
cheapest first, until one fails: the host-built GoogleTest programs that
link the routine compiled as strict C89 by gcc and by clang
(dos_screen_tests_* for cga_unpack.c and cga_load.c, sprite_draw_tests_*
for cga_sprite.c), then the CTest tests that compile it themselves:
dos.host_unpack (gcc and clang under the sanitizers) and the ones built
with bcc and run in DOSBox, a few seconds each (dos.damaged, dos.screenshot,
dos.load_screen, dos.sprite_screen). cga_bios.c is built for bcc alone
(its half for the other DOS compilers is built nowhere here and not
mutated), so only the DOSBox tests reach it; its inline assembly is
mutated too: a number moved by one, jz and jnz swapped, an instruction
deleted. A mutant that bcc, gcc or clang (strict C89, warnings as errors)
refuses does not compile. A DOS file's mutant takes some 5 to 30 seconds, a
minute or two when it hangs a DOS program.

With --sanitize the copies are built with AddressSanitizer and
UndefinedBehaviorSanitizer, so that a mutant that reads or writes a byte
outside an array is killed where the tests' results would not show it
(an extra entry written past a small array on the stack, say); the qemu
test is left out then (qemu-user does not run the sanitizers' shadow
memory), and each copy must pass the tests unmutated first. Give it a
--work of its own: the build directories are kept between runs.

A survivor that cannot change behaviour (equivalent) is listed, with why,
in tests/mutation/equivalent.txt by its key; the figure is killed / (compiled
- equivalent). Not run by CI: a full run takes some ten minutes on 15 cores.
"""

import argparse
import glob
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FILES = ["src/tools/pcxarray/main.cpp", "src/tools/pcxarray/convert.cpp",
         "src/tools/pcxarray/picture_file.cpp", "src/tools/pcxarray/listing_stream.cpp",
         "src/sys/platform_posix.cpp", "src/sys/temp_name.cpp", "src/sys/message.cpp",
         "src/pcx/pcx_header.cpp", "src/listing/c_writer.cpp"]
CGAPCX_FILES = ["src/tools/cgapcx/main.cpp", "src/tools/cgapcx/check.cpp",
                "src/tools/cgapcx/make.cpp", "src/tools/cgapcx/show.cpp",
                "src/tools/cgapcx/picture_input.cpp", "src/sys/files.cpp",
                "src/pcx/pcx_reader.cpp", "src/pcx/pcx_writer.cpp", "src/pcx/rle.cpp",
                "src/image/png.cpp"] + sorted(
    os.path.relpath(p, ROOT) for p in glob.glob(os.path.join(ROOT, "src", "cga", "*.cpp")))
# The DOS routines; each is run against the tests that reach it (DOS_TESTS).
DOS_FILES = ["dos/cga_unpack.c", "dos/cga_load.c", "dos/cga_sprite.c", "dos/cga_bios.c"]
EQUIVALENT = os.path.join(ROOT, "tests", "mutation", "equivalent.txt")
TARGETS = ["pcxarray", "pcxarray_dynamic", "pcxarray_fault_shim", "pcx_tests", "listing_tests",
           "listing_portable_tests", "sys_tests", "tool_tests", "cpu_has_avx2"]
CGAPCX_TARGETS = ["cgapcx", "cga_tests", "colour_space_tests", "names_tests", "sprite_data_tests"]
QUICK_TESTS = ["pcx_tests", "listing_tests", "listing_portable_tests", "sys_tests", "tool_tests"]
DOS_TARGETS = ["sprite_draw_tests_gcc", "sprite_draw_tests_clang",
               "dos_screen_tests_gcc", "dos_screen_tests_clang"]
# For each file of dos/: the host-built GoogleTest programs that reach it,
# then the CTest tests that compile it themselves (with gcc and clang, or
# with bcc and run it in DOSBox), cheapest first; the first failure kills.
DOS_TESTS = {
    "dos/cga_unpack.c": (["dos_screen_tests_gcc", "dos_screen_tests_clang"],
                         ["dos.host_unpack", "dos.damaged", "dos.screenshot"]),
    "dos/cga_load.c": (["dos_screen_tests_gcc", "dos_screen_tests_clang"], ["dos.load_screen"]),
    "dos/cga_sprite.c": (["sprite_draw_tests_gcc", "sprite_draw_tests_clang"],
                         ["dos.sprite_screen"]),
    # dos.sprite_screen calls every routine of cga_bios.c; a program that
    # hangs costs a screenshot test a minute, dos.damaged two.
    "dos/cga_bios.c": ([], ["dos.sprite_screen", "dos.load_screen", "dos.screenshot",
                            "dos.damaged"]),
}
# The strict C89 that the tests compile a routine with, on the host and for
# DOS: a mutant that one of them refuses does not compile.
HOST_C89 = ["-std=c89", "-pedantic", "-Wall", "-Wextra", "-Werror", "-Dfar=", "-O1",
            "-fsanitize=address,undefined"]
BCC_C89 = ["-Md", "-ansi"]
TEST_TIMEOUT = 180
SANITIZE_FLAGS = "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"


def masked(line):
    """The line with its comment cut and string and character literals
    blanked, so that operators are looked for in code only."""
    out = []
    i = 0
    quote = None
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                out.append("  ")
                i += 2
                continue
            if c == quote:
                quote = None
                out.append(c)
            else:
                out.append(" ")
        elif c in "\"'":
            quote = c
            out.append(c)
        elif line.startswith("//", i):
            break
        else:
            out.append(c)
        i += 1
    return "".join(out).ljust(len(line))


BINARY = [(" == ", " != "), (" != ", " == "), (" < ", " <= "), (" <= ", " < "),
          (" > ", " >= "), (" >= ", " > "), (" + ", " - "), (" - ", " + "),
          (" && ", " || "), (" || ", " && "), (" += ", " -= "), (" -= ", " += "),
          (" & ", " | "), (" | ", " & ")]
NUMBER = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|\d+)(?![\w.])")
RETURNS = [("return true;", "return false;"), ("return false;", "return true;"),
           ("return 0;", "return 1;"), ("return -1;", "return 0;")]
NOT_DELETABLE = re.compile(r"^\s*(return\b|case\b|default\b|}|{|#|const\b|constexpr\b|static\b|"
                           r"struct\b|class\b|using\b|namespace\b|extern\b|template\b|enum\b|"
                           r"std::\w+[<\s]|int\b|char\b|bool\b|auto\b|unsigned\b|long\b|"
                           r"[A-Za-z_:]+\s*[&*]?\s+[A-Za-z_]\w*(\[.*\])?\s*[;={(])")


ASM_NUMBER = re.compile(r"(?<![\w.$])(\$[0-9A-Fa-f]+|\d+)(?![\w.])")
ASM_JUMPS = {"jz": "jnz", "jnz": "jz"}
ASM_NOT_INSTRUCTION = re.compile(r"^\s*(\w+:|export\b|\.\w+|$)")


def asm_mutants(path, line):
    """(key, new line) for each mutant of a line of bcc's inline assembly
    (#asm ... #endasm), whose comments start with ';' and whose hex numbers
    with '$': a number moved by one, a conditional jump reversed, an
    instruction deleted."""
    code = line.split(";", 1)[0]
    stripped = line.strip()
    found = []
    for m in ASM_NUMBER.finditer(code):
        text_value = m.group(1)
        hexadecimal = text_value.startswith("$")
        value = int(text_value[1:], 16) if hexadecimal else int(text_value)
        for other in sorted({value + 1, value - 1} if value > 0 else {1}):
            found.append((m.start(), text_value, f"${other:X}" if hexadecimal else str(other)))
    jump = re.match(r"\s*(\w+)", code)
    if jump and jump.group(1) in ASM_JUMPS:
        found.append((jump.start(1), jump.group(1), ASM_JUMPS[jump.group(1)]))
    for start, old, new in found:
        yield f"{path}|{stripped}|{start}|{old}->{new}", line[:start] + new + line[start + len(old):]
    if not ASM_NOT_INSTRUCTION.match(code):
        yield f"{path}|{stripped}|0|delete", ""


def mutants_of(path, text):
    """(key, line number, new line) for every mutant of the file."""
    lines = text.split("\n")
    in_block_comment = False
    in_asm = False
    # The Windows half of an #ifdef _WIN32 ... #else ... #endif is not built
    # here (the Windows build's tests run under wine), nor is the half of
    # cga_bios.c's #if defined(__BCC__) for the other DOS compilers, so
    # their mutants would all survive for nothing. For each level of #if:
    # whether it is not built now, and whether its #else will not be.
    not_built = []
    after_else = []
    for n, line in enumerate(lines):
        stripped = line.strip()
        directive = re.match(r"#\s*(\w+)\s*(.*)", stripped)
        if directive and not in_block_comment:
            word, rest = directive.groups()
            if word in ("if", "ifdef", "ifndef"):
                not_built.append((word, rest.strip()) == ("ifdef", "_WIN32"))
                after_else.append((word, rest.strip()) in (("ifndef", "_WIN32"),
                                                           ("if", "defined(__BCC__)")))
            elif word in ("else", "elif") and not_built:
                not_built[-1] = after_else[-1] and word == "else"
            elif word == "endif" and not_built:
                not_built.pop()
                after_else.pop()
            elif word in ("asm", "endasm"):
                in_asm = word == "asm"
            continue
        if any(not_built):
            continue
        if in_asm:
            yield from ((key, n, new) for key, new in asm_mutants(path, line))
            continue
        if in_block_comment:
            in_block_comment = "*/" not in line
            continue
        if stripped.startswith("/*"):
            in_block_comment = "*/" not in line
            continue
        if (not stripped or stripped.startswith("//") or stripped.startswith("#")
                or "static_assert" in line or "alignas" in line):
            continue
        code = masked(line)
        found = []
        for old, new in BINARY:
            for m in re.finditer(re.escape(old), code):
                found.append((m.start(), old, new))
        for m in NUMBER.finditer(code):
            text_value = m.group(1)
            octal = len(text_value) > 1 and text_value[0] == "0" and text_value[1] not in "xX"
            value = int(text_value, 8 if octal else 0)
            for other in sorted({value + 1, value - 1} if value > 0 else {1}):
                found.append((m.start(), text_value, f"0{other:o}" if octal else str(other)))
        for m in re.finditer(r"!(?!=)", code):
            found.append((m.start(), "!", ""))
        for old, new in RETURNS:
            at = code.find(old)
            if at >= 0:
                found.append((at, old, new))
        for start, old, new in found:
            mutated = line[:start] + new + line[start + len(old):]
            yield f"{path}|{stripped}|{start}|{old.strip()}->{new.strip()}", n, mutated
        if stripped.endswith(";") and not NOT_DELETABLE.match(line):
            # C is built with warnings as errors, where "if (c) ;" is one.
            empty = "{}" if path.endswith(".c") else ";"
            yield f"{path}|{stripped}|0|delete", n, line[:len(line) - len(line.lstrip())] + empty


def load_equivalent():
    keys = {}
    if os.path.exists(EQUIVALENT):
        with open(EQUIVALENT) as f:
            for raw in f:
                raw = raw.rstrip("\n")
                if not raw or raw.startswith("#"):
                    continue
                key, _, why = raw.partition("\t#")
                keys[key.strip()] = why.strip()
    return keys


class worker:
    def __init__(self, base, index, cgapcx, dos=False, sanitize=False):
        self.cgapcx = cgapcx
        self.sanitize = sanitize
        # A sanitized build has no cpu_has_avx2 (its qemu test is left out).
        self.targets = ([t for t in TARGETS if not (sanitize and t == "cpu_has_avx2")]
                        + (CGAPCX_TARGETS if cgapcx else []) + (DOS_TARGETS if dos else []))
        # cgapcx's unit tests first: they take seconds and kill most of its
        # mutants, where the tool tests take most of a minute.
        self.tests = (["cga_tests", "sprite_data_tests", "colour_space_tests", "names_tests"]
                      if cgapcx else []) + QUICK_TESTS
        self.src = os.path.join(base, f"w{index}", "src")
        self.build = os.path.join(base, f"w{index}", "build")
        if os.path.exists(self.src):
            shutil.rmtree(self.src)
        # Copied with fresh times, so that a build directory kept from an
        # earlier run, which holds the last mutant it built, is rebuilt.
        shutil.copytree(ROOT, self.src, copy_function=shutil.copy,
                        ignore=shutil.ignore_patterns("build*", ".git", "__pycache__"))
        flags = ["-DCMAKE_CXX_FLAGS=" + SANITIZE_FLAGS] if sanitize else []
        subprocess.run(["cmake", "-S", self.src, "-B", self.build, "-DCMAKE_BUILD_TYPE=Release",
                        "-DPCXARRAY_CGAPCX=" + ("ON" if self.cgapcx else "OFF"), *flags],
                       check=True, capture_output=True)
        # Once more if the first build of every target at once fails (it did
        # once under a heavy load), so that a baseline is not judged unbuilt.
        built = self.make() or self.make()
        # A test that the sanitizers alone fail would kill every mutant.
        if sanitize and not dos and (not built or self.quick_tests()):
            sys.exit(f"the unmutated sources fail the tests under the sanitizers in {self.build}")

    def make(self):
        return subprocess.run(["cmake", "--build", self.build, "-j2", "--target", *self.targets],
                              capture_output=True).returncode == 0

    def c89_compiles(self, path):
        """Whether the DOS routine at path compiles as the tests compile it:
        with bcc (cga_bios.c for bcc alone) and with gcc and clang."""
        source = os.path.join(self.src, path)
        out = os.path.join(self.build, "c89_check.o")
        commands = [["bcc", *BCC_C89, "-I" + os.path.dirname(source), "-c", "-o", out, source]]
        if path != "dos/cga_bios.c":
            commands += [[cc, *HOST_C89, "-I", os.path.dirname(source), "-c", "-o", out, source]
                         for cc in ("gcc", "clang")]
        for command in commands:
            done = subprocess.run(command, capture_output=True, text=True)
            if done.returncode != 0 or done.stderr:
                return False
        return True

    def dos_tests(self, path):
        programs, ctests = DOS_TESTS[path]
        tests = os.path.join(self.build, "tests", "dos")
        commands = [[os.path.join(tests, name), "--gtest_brief=1", "--gtest_fail_fast"]
                    for name in programs]
        # One at a time, in this order, so that a cheap test that fails
        # spares the dearer ones.
        commands += [["ctest", "--test-dir", self.build, "--no-tests=error",
                      "-R", "^" + re.escape(name) + "$"]
                     for name in ctests]
        for command in commands:
            # In a session of its own, so that a hung emulator under ctest
            # is stopped with it.
            with subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  cwd=tests, start_new_session=True) as test:
                try:
                    if test.wait(timeout=TEST_TIMEOUT) != 0:
                        return True
                except subprocess.TimeoutExpired:
                    os.killpg(test.pid, 9)
                    return True
        return False

    def quick_tests(self):
        tests = os.path.join(self.build, "tests")
        # The exhaustive cube-root check takes seconds on all cores; the root
        # is inline in a header, which is not mutated.
        commands = [[os.path.join(tests, name), "--gtest_brief=1", "--gtest_fail_fast",
                     "--gtest_filter=-colour_reference_exhaustive.*"] for name in self.tests]
        if not self.sanitize:
            commands.append([sys.executable, os.path.join(self.src, "tests", "qemu_check.py"),
                             os.path.join(self.build, "pcxarray"),
                             os.path.join(tests, "listing_tests"),
                             os.path.join(tests, "cpu_has_avx2")])
        for command in commands:
            try:
                done = subprocess.run(command, capture_output=True, timeout=TEST_TIMEOUT,
                                      cwd=tests)
            except subprocess.TimeoutExpired:
                return True
            if done.returncode not in (0, 77):
                return True
        return False

    def full_tests(self):
        subprocess.run(["cmake", "--build", self.build, "-j2"], capture_output=True)
        try:
            done = subprocess.run(["ctest", "--test-dir", self.build, "-j4"],
                                  capture_output=True, timeout=1200)
        except subprocess.TimeoutExpired:
            return True
        return done.returncode != 0

    def run(self, path, number, new_line, full):
        target = os.path.join(self.src, path)
        with open(target) as f:
            original = f.read()
        lines = original.split("\n")
        lines[number] = new_line
        try:
            with open(target, "w") as f:
                f.write("\n".join(lines))
            if not self.make() or (path in DOS_TESTS and not self.c89_compiles(path)):
                return "uncompiled"
            if self.dos_tests(path) if path in DOS_TESTS else self.quick_tests():
                return "killed"
            if full and self.full_tests():
                return "killed"
            return "survived"
        finally:
            with open(target, "w") as f:
                f.write(original)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    parser.add_argument("--sample", type=int, help="run only this many mutants, at random")
    parser.add_argument("--per-file", type=int, help="run at most this many mutants of each file")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--cgapcx", action="store_true",
                        help="mutate cgapcx's sources (and build it) instead of pcxarray's")
    parser.add_argument("--dos", action="store_true",
                        help="mutate the DOS routines of dos/ (and build their tests)")
    parser.add_argument("--files", nargs="*")
    parser.add_argument("--work", default=os.path.join(ROOT, "build-mutation"))
    parser.add_argument("--full", action="store_true",
                        help="run survivors against the whole CTest suite too")
    parser.add_argument("--sanitize", action="store_true",
                        help="build with AddressSanitizer and UndefinedBehaviorSanitizer")
    parser.add_argument("--keys", help="run only the mutants whose keys this file lists "
                                       "(one a line, as in equivalent.txt)")
    args = parser.parse_args()
    # The tests run from their own directory.
    args.work = os.path.abspath(args.work)
    if not args.files:
        args.files = DOS_FILES if args.dos else CGAPCX_FILES if args.cgapcx else FILES
    # A file of cgapcx's is only built with cgapcx, and dos.load_screen needs it.
    args.cgapcx = args.cgapcx or any(f not in FILES for f in args.files)
    args.dos = args.dos or any(f in DOS_TESTS for f in args.files)

    mutants = []
    for path in args.files:
        with open(os.path.join(ROOT, path)) as f:
            mutants.extend((path, *m) for m in mutants_of(path, f.read()))
    # One key can come twice (the same change on two equal lines); the first
    # stands for both.
    seen = set()
    mutants = [m for m in mutants if not (m[1] in seen or seen.add(m[1]))]
    if args.keys:
        with open(args.keys) as f:
            wanted = {line.split("\t#")[0].strip() for line in f if line.strip()
                      and not line.startswith("#")}
        mutants = [m for m in mutants if m[1] in wanted]
    if args.per_file:
        # A figure for every file needs mutants of every file, small or large.
        chosen = []
        for path in args.files:
            mine = [m for m in mutants if m[0] == path]
            if len(mine) > args.per_file:
                mine = random.Random(args.seed).sample(mine, args.per_file)
            chosen.extend(mine)
        mutants = chosen
    if args.sample and args.sample < len(mutants):
        mutants = random.Random(args.seed).sample(mutants, args.sample)
    print(f"{len(mutants)} mutants of {', '.join(args.files)}; {args.jobs} jobs", flush=True)

    os.makedirs(args.work, exist_ok=True)
    open(os.path.join(args.work, "progress.tsv"), "w").close()
    workers = []
    with ThreadPoolExecutor(args.jobs) as pool:
        workers = list(pool.map(lambda i: worker(args.work, i, args.cgapcx, args.dos,
                                                         args.sanitize),
                                range(args.jobs)))
    free = list(workers)
    lock = threading.Lock()
    results = {}

    def one(mutant):
        path, key, number, new_line = mutant
        with lock:
            w = free.pop()
        try:
            outcome = w.run(path, number, new_line, args.full)
        finally:
            with lock:
                free.append(w)
        with lock:
            results[key] = (outcome, number, new_line)
            # As it goes, so that a run stopped early still says what it found.
            with open(os.path.join(args.work, "progress.tsv"), "a") as f:
                f.write(f"{outcome}\t{key}\n")
            if len(results) % 50 == 0:
                print(f"  {len(results)} done", flush=True)
        return outcome

    with ThreadPoolExecutor(args.jobs) as pool:
        list(pool.map(one, mutants))

    equivalent = load_equivalent()
    compiled = [k for k, r in results.items() if r[0] != "uncompiled"]
    killed = [k for k in compiled if results[k][0] == "killed"]
    survivors = [k for k in compiled if results[k][0] == "survived"]
    real = {k for k in survivors if k not in equivalent}
    with open(os.path.join(args.work, "results.tsv"), "w") as f:
        for k in sorted(results):
            f.write(f"{results[k][0]}\t{k}\n")
    with open(os.path.join(args.work, "survivors.txt"), "w") as f:
        for k in sorted(survivors):
            _, number, new_line = results[k]
            mark = "equivalent" if k in equivalent else "REAL"
            f.write(f"{mark}\t{k}\n\tline {number + 1}: {new_line.strip()}\n")
    print(f"\n{len(results)} mutants, {len(compiled)} compiled, {len(killed)} killed, "
          f"{len(survivors)} survived ({len(survivors) - len(real)} listed as equivalent)")
    # The goal holds for every file, so each file's figure is shown too.
    for path in args.files:
        mine = [k for k in compiled if k.startswith(path + "|")]
        dead = sum(1 for k in mine if results[k][0] == "killed")
        counted = dead + sum(1 for k in mine if k in real)
        if counted:
            print(f"  {path}: killed {dead} of {counted} ({100.0 * dead / counted:.1f}%)")
    behavioural = len(killed) + len(real)
    if behavioural:
        print(f"killed {len(killed)} of {behavioural} behaviour-changing mutants: "
              f"{100.0 * len(killed) / behavioural:.1f}%")
    for k in sorted(real):
        _, number, new_line = results[k]
        print(f"REAL SURVIVOR {k}\n    line {number + 1}: {new_line.strip()}")
    print(f"survivors listed in {os.path.join(args.work, 'survivors.txt')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
