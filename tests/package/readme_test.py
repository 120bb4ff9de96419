#!/usr/bin/env python3
"""Follows README.md as a new user would: every fenced block, in order, in a
fresh copy of the sources, with a home directory of its own.

How each block is taken, by the word after its opening fence:
  sh     Run. All sh blocks run in one bash session, as if pasted into one
         terminal, so `cd` and `export` carry on to later blocks; the
         session stops at the first command that fails. An `apt-get install`
         line is not run (a test installs nothing): its packages must be
         installed, which `dpkg -s` checks.
  text   Shown output: not run. Right after an sh block (with only blank
         lines between), it is that block's output, and each of its lines
         must be a line of what the block printed.
  other  (cmake, make, c, ...) When the paragraph before it is, or ends with
         a sentence that is, a file name in backquotes and a colon
         ("`CMakeLists.txt`:"), or ends with "in" and one ("... in
         `pictures.mk`:"), the block is written to that file, relative to
         the session's directory, at that point of the session. Otherwise
         a c block is compiled as C89 with far defined away and dos/ of the
         sources on the include path (for the examples of the DOS
         routines), and any other block fails the test.
A block with no word after its fence, or a code block made by indenting,
fails the test too: every block must be run, written or marked as output.

What is not run, or not checked, is listed below, each with why: NOT_RUN
(sh blocks that run for hours), SHOWN_ONLY (output of commands that the README
does not run), EXCERPTS (text blocks quoting a file, held to that file once
the session is over). A text block that is not right after an sh block and
is in none of these lists fails the test, and so does an entry that no
longer names a block of the README, so the lists cannot drift from it.

usage: readme_test.py SOURCE_DIR WORK_ROOT"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
# Set for the run inside, whose own README test would start the whole
# build again.
GUARD = "PCXARRAY_README_TEST"


LIST_ITEM = re.compile(r"^([-*+]|\d+\.) ")

# sh blocks that are not run, by their first line, and why.
NOT_RUN = {
    "fuzz/run_all.sh 3600":
        "runs every fuzzer for an hour; .ci/run runs the same script for 60 s each",
    "build-fuzz/fuzz/fuzz_writer -jobs=4 -workers=4 build-fuzz/corpus/fuzz_writer "
    "fuzz/corpus/fuzz_writer":
        "runs a fuzzer with no time limit, until it is stopped",
    "tests/mutation/mutate.py --jobs 12":
        "builds and tests every mutant of the sources, hours of work; not part of CI",
}

# Shown output that no block of the README prints, by its first line, and
# why it is not checked here.
SHOWN_ONLY = {
    "gimp.pcx: bits_per_pixel is 4, must be 1 or 2 (16 colours; CGA graphics shows 4 at "
    "320 x 200 or 2 at 640 x 200)":
        "cgapcx check of a file GIMP wrote; GIMP is not among the packages of .ci/run "
        "(bench/other_tools.sh makes such files)",
    "magick.pcx: bits_per_pixel is 8, must be 1 or 2 (24-bit colour: 8 bits in each of 3 "
    "planes)":
        "cgapcx check of a file ImageMagick wrote from an art.png the README does not ship "
        "(bench/other_tools.sh makes such files)",
    "pillow.pcx: bits_per_pixel is 8, must be 1 or 2 (256 colours; CGA graphics shows 4 at "
    "320 x 200 or 2 at 640 x 200)":
        "cgapcx check of a file Pillow wrote; Pillow is not among the packages of .ci/run "
        "(bench/other_tools.sh makes such files)",
    "netpbm.pcx: planes is 2, must be 1 (4 colours in 2 bit planes; accepted pictures keep a "
    "pixel's 2 bits together in 1 plane)":
        "cgapcx check of files ppmtopcx wrote from an art.png the README does not ship "
        "(tests/compat/check_explains_ppmtopcx.py checks such files)",
    "mean error after a 1 px Gaussian blur in linear light (Oklab distance; CIEDE2000)":
        "the figures of one run of bench/quality.py, which takes minutes and whose times "
        "vary with the machine",
    "directory: /dev/shm (tmpfs), rounds: 5 for 64 MiB and 4 MiB, 30 for 16 KiB":
        "the figures of one run of bench/compare.py, which takes minutes and whose times "
        "vary with the machine",
    "extern int NAME_SIZE;":
        "the pattern of a picture's declarations, NAME standing for its name; the CMake "
        "example's own header is compiled and run",
}

# Text blocks that quote a file, by their first line, and the file, relative
# to the copy of the sources once the session is over. Each line of the
# block but "..." must be a line of the file.
EXCERPTS = {
    "int testcard_SIZE = 5520 ;": "examples/testcard.c",
    "pcxarray_add_pictures(game HEADER art.h": "examples/game/CMakeLists.txt",
}


def paragraph_before(lines, i):
    """The text of the lines just before line i, up to a blank line."""
    j = i - 1
    while j >= 0 and lines[j].strip() == "":
        j -= 1
    text = []
    while j >= 0 and lines[j].strip() != "":
        text.insert(0, lines[j].strip())
        j -= 1
    return " ".join(text)


def list_indent(lines, i):
    """The indent of the text of the list item that line i goes on with, or
    0 outside a list."""
    j = i - 1
    while j >= 0 and (lines[j].strip() == "" or lines[j].startswith((" ", "\t"))):
        j -= 1
    item = LIST_ITEM.match(lines[j]) if j >= 0 else None
    return len(item.group(0)) if item else 0


def blocks(readme):
    """(line number, language, file name or None, text, line number of the
    sh block whose output it shows or None) of each fenced block. Fails on
    an indented code block."""
    lines = readme.split("\n")
    found = []
    previous_end = None
    i = 0
    while i < len(lines):
        line = lines[i]
        fence = re.match(r"^( *)(```+)(.*)$", line)
        if fence:
            # A fence may be indented, inside a list item; so is its text.
            indent, ticks, language = len(fence.group(1)), fence.group(2), fence.group(3).strip()
            end = i + 1
            while end < len(lines) and not re.match(r"^ *" + ticks + r"\s*$", lines[end]):
                end += 1
            if end == len(lines):
                sys.exit(f"README.md:{i + 1}: the block is not closed")
            if not language:
                sys.exit(f"README.md:{i + 1}: a block with no language; "
                         "mark shown output as ```text")
            text = [l[indent:] if l[:indent].strip() == "" else l for l in lines[i + 1:end]]
            named = re.search(r"(?:^|[.:] |\bin )`([^`\s]+)`:$", paragraph_before(lines, i))
            output_of = None
            if language == "text" and found and found[-1][1] == "sh" \
                    and all(l.strip() == "" for l in lines[previous_end + 1:i]):
                output_of = found[-1][0]
            found.append((i + 1, language, named.group(1) if named else None,
                          "\n".join(text) + "\n", output_of))
            previous_end = end
            i = end + 1
            continue
        indent = len(line) - len(line.lstrip(" "))
        if line.strip() and i > 0 and lines[i - 1].strip() == "" \
                and (line.startswith("\t") or indent >= list_indent(lines, i) + 4):
            sys.exit(f"README.md:{i + 1}: an indented code block; fence it as ```sh "
                     "or ```text so that this test takes it")
        i += 1
    return found


def here_document(text):
    marker = "README_BLOCK_END"
    while marker in text:
        marker += "_"
    return f"<<'{marker}'\n{text}{marker}\n"


def first_line(text):
    return text.split("\n", 1)[0].strip()


def plan(found):
    """How each block is taken, one line each; fails on a text block that no
    command prints and no list names, and on a list entry that names no
    block."""
    lines = []
    used = set()
    for line, language, name, text, output_of in found:
        first = first_line(text)
        if language == "sh" and first in NOT_RUN:
            how = "not run: " + NOT_RUN[first]
        elif language == "sh" and re.search(r"(?m)^\s*(?:sudo\s+)?apt-get\s+install\s", text):
            how = "run, its apt-get install as a dpkg -s check of the packages"
        elif language == "sh":
            how = "run"
        elif language == "text" and output_of is not None:
            how = f"output of the block at line {output_of}, checked"
        elif language == "text" and first in EXCERPTS:
            how = f"excerpt of {EXCERPTS[first]}, checked"
        elif language == "text" and first in SHOWN_ONLY:
            how = "shown only: " + SHOWN_ONLY[first]
        elif language == "text":
            sys.exit(f"README.md:{line}: shown output that no block prints; put it right "
                     "after its sh block, or list it in SHOWN_ONLY or EXCERPTS with why")
        elif name:
            how = f"written to {name}"
        elif language == "c":
            how = "compiled as C89"
        else:
            how = "unknown"  # session() says why
        used.add(first)
        lines.append(f"README.md:{line} ```{language} {first[:60]!r}: {how}")
    stale = [k for k in (*NOT_RUN, *SHOWN_ONLY, *EXCERPTS) if k not in used]
    if stale:
        sys.exit("readme_test.py lists blocks that README.md no longer has:\n  "
                 + "\n  ".join(stale))
    return lines


def check_excerpts(found, copy):
    """Holds each excerpt to its file; returns the mismatches."""
    wrong = []
    for line, language, _, text, output_of in found:
        path = EXCERPTS.get(first_line(text))
        if language != "text" or output_of is not None or path is None:
            continue
        try:
            with open(os.path.join(copy, path), encoding="utf-8", newline="") as f:
                have = {l.rstrip("\r\n").rstrip() for l in f.read().split("\n")}
        except OSError as e:
            wrong.append(f"README.md:{line}: {path}: {e.strerror}")
            continue
        missing = [l for l in text.splitlines() if l.strip() != "..." and l.rstrip() not in have]
        if missing:
            wrong.append(f"README.md:{line}: lines not in {path}:\n  " + "\n  ".join(missing))
    return wrong


def session(found):
    """The bash script that does every block in order."""
    script = ["set -e", "readme_sources=$PWD"]
    for line, language, name, text, _ in found:
        where = f"README.md:{line} (```{language}" + (f", {name}" if name else "") + ")"
        script.append(f"echo {shlex.quote('=== ' + where)}")
        if language == "text":
            continue
        if language == "sh" and first_line(text) in NOT_RUN:
            script.append(f"echo {shlex.quote('not run: ' + NOT_RUN[first_line(text)])}")
            continue
        if language == "sh":
            for command in text.splitlines():
                install = re.match(r"^\s*(?:sudo\s+)?apt-get\s+install\s+(.*)$", command)
                if install:
                    packages = [p for p in install.group(1).split() if not p.startswith("-")]
                    script.append("dpkg -s " + " ".join(map(shlex.quote, packages))
                                  + " >/dev/null")
                else:
                    script.append(command)
            continue
        if name:
            script.append(f"mkdir -p \"$(dirname {shlex.quote(name)})\"")
            script.append(f"cat > {shlex.quote(name)} " + here_document(text))
        elif language == "c":
            script.append("cc -std=c89 -pedantic -Wall -Werror -Dfar= -I\"$readme_sources/dos\" "
                          "-fsyntax-only -x c - " + here_document(text))
        else:
            sys.exit(f"{where}: this test does not know what to do with the block; "
                     "name its file in the paragraph before it, or mark it ```text")
    return "\n".join(script) + "\n"


def check_outputs(found, printed):
    """Holds each shown output to what its sh block printed in the session;
    returns the mismatches."""
    sections = {}
    for part in re.split(r"(?m)^=== README\.md:", printed)[1:]:
        number, _, rest = part.partition(" ")
        sections[int(number)] = rest.partition("\n")[2]
    wrong = []
    for line, _, _, text, output_of in found:
        if output_of is None:
            continue
        got = {l.rstrip() for l in sections.get(output_of, "").splitlines()}
        missing = [l for l in text.splitlines() if l.rstrip() not in got]
        if missing:
            wrong.append(f"README.md:{line}: the block at line {output_of} printed no line\n  "
                         + "\n  ".join(missing))
    return wrong


def copy_sources(source, copy):
    """The files of the sources as a fresh clone has them: tracked or not
    ignored, when it is a git work tree; else all but the build trees."""
    listed = None
    if shutil.which("git") and os.path.exists(os.path.join(source, ".git")):
        run = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], capture_output=True)
        if run.returncode == 0:
            listed = [f for f in run.stdout.decode().split("\0") if f]
    if listed is None:
        shutil.copytree(source, copy, ignore=shutil.ignore_patterns("build*", ".git"))
        return
    for name in listed:
        path = os.path.join(source, name)
        if not os.path.isfile(path):
            continue  # deleted but not yet committed
        os.makedirs(os.path.dirname(os.path.join(copy, name)), exist_ok=True)
        shutil.copy2(path, os.path.join(copy, name))


# What the README's blocks run, beyond what builds the project.
TOOLS = ("bash", "cc", "make", "dpkg", "bcc", "as86", "ld86", "pngtopam", "ppmtopcx")


def main():
    if os.environ.get(GUARD):
        print("SKIP: this is the README test's own build")
        return SKIP
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        what = "missing tool(s): " + ", ".join(missing)
        if os.environ.get("CI") == "true":
            print(f"FAIL: {what} (CI=true, so this is not skipped)")
            return 1
        print("SKIP: " + what)
        return SKIP
    source, work_root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        found = blocks(f.read())
    taken = plan(found)
    script = session(found)
    os.makedirs(work_root, exist_ok=True)
    work = tempfile.mkdtemp(prefix="readme-", dir=work_root)
    try:
        copy = os.path.join(work, "pcxarray")
        home = os.path.join(work, "home")
        os.makedirs(home)
        copy_sources(source, copy)
        with open(os.path.join(work, "session.sh"), "w") as f:
            f.write(script)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("CMAKE_", "CTEST_", "MAKEFLAGS", "MFLAGS", "DESTDIR"))}
        env.update({"HOME": home, GUARD: "1"})
        run = subprocess.run(["bash", os.path.join(work, "session.sh")], cwd=copy, env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, timeout=900)
        print(run.stdout)
        if run.returncode != 0:
            print(f"FAIL: the README session stopped with exit status {run.returncode} "
                  "in the last block shown above")
            return 1
        wrong = check_outputs(found, run.stdout) + check_excerpts(found, copy)
        if wrong:
            print("FAIL: README.md shows output that its commands do not print:\n"
                  + "\n".join(wrong))
            return 1
        print("\n".join(taken))
        print(f"README.md: {len(found)} blocks, "
              f"{sum(1 for b in found if b[1] != 'text')} run, written or compiled, "
              f"{sum(1 for b in found if b[1] == 'sh' and first_line(b[3]) in NOT_RUN)} "
              "of them listed as not run")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
