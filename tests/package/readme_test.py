#!/usr/bin/env python3
"""Follows README.md and then each page of docs/ (in the order of their
names) as a new user would: every fenced block, in order, with a home
directory of its own that holds a fresh copy of the sources as
~/pcxarray, where the pages say the sources are.

How each block is taken, by the word after its opening fence:
  sh     Run. All sh blocks run in one bash session, as if pasted into one
         terminal, so `cd` and `export` carry on to later blocks and pages;
         the session stops at the first command that fails. Each page
         starts in a new empty directory outside the sources, so that no
         page can lean on the directory the reader happens to be in. An
         `apt-get install` line is not run (a test installs nothing): its
         packages must be installed, which `dpkg -s` checks. A `dosbox`
         command runs the real DOSBox under Xvfb: when the program it names,
         NAME.COM, has a NAME.PCX beside it, a screenshot of the screen must
         equal `cgapcx show NAME.PCX`, pixel for pixel; then keys are
         pressed until DOSBox exits, which it must do with status 0.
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
(sh blocks that run for hours, or that build and test the whole project
again, which is the suite this test is part of), SHOWN_ONLY (output of
commands that the pages do not run), EXCERPTS (text blocks quoting a file,
held to that file once the session is over). A text block that is not
right after an sh block and is in none of these lists fails the test, and
so does an entry that no longer names a block of any page, so the lists
cannot drift from the pages.

Once the session is over, the copy of the sources must hold the same files
as before, byte for byte: the pages work in a build tree (build*/, which
.gitignore leaves out) or in a directory of their own, and leave nothing in
the sources.

usage: readme_test.py SOURCE_DIR WORK_ROOT [SCREENSHOT_DIR]
       readme_test.py --dosbox ARGUMENT...   (the session's dosbox command)"""

import glob
import hashlib
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
# Set for the session, so that a suite run from a page (none is, today)
# would not start this test again.
GUARD = "PCXARRAY_README_TEST"
# What the session's dosbox command needs to know, from the test.
REAL_DOSBOX = "PCXARRAY_README_DOSBOX"
SHOTS = "PCXARRAY_README_SCREENSHOTS"

HERE = os.path.dirname(os.path.abspath(__file__))

LIST_ITEM = re.compile(r"^([-*+]|\d+\.) ")

# The suite this test is part of, and the builds that run it.
WHOLE_SUITE = ("builds the project with its tests and runs them, the suite this test is part "
               "of; .ci/run runs it")

# sh blocks that are not run, by their first line, and why.
NOT_RUN = {
    "cd ~/pcxarray && cmake --workflow --preset default": WHOLE_SUITE,
    "cd ~/pcxarray && cmake --workflow --preset asan": WHOLE_SUITE + " (under the sanitizers)",
    "cd ~/pcxarray && cmake --workflow --preset windows":
        "builds the Windows build with its tests and runs them under wine beside the Linux "
        "build; .ci/run runs it",
    "cd ~/pcxarray && cmake --build --preset default && ctest --preset unit":
        WHOLE_SUITE + " (its unit tests here)",
    "~/pcxarray/.ci/run": "installs packages, then runs every suite and the fuzzers",
    "cd ~/pcxarray && fuzz/run_all.sh 3600":
        "runs every fuzzer for an hour; .ci/run runs the same script for 60 s each",
    "cd ~/pcxarray && build-fuzz/fuzz/fuzz_writer -jobs=4 -workers=4 "
    "build-fuzz/corpus/fuzz_writer fuzz/corpus/fuzz_writer":
        "runs a fuzzer with no time limit, until it is stopped",
    "cd ~/pcxarray && tests/mutation/mutate.py --jobs 12":
        "builds and tests hundreds of mutants of the sources; not part of CI",
}

# Shown output that no block of the pages prints, by its first line, and
# why it is not checked here.
SHOWN_ONLY = {
    "gimp.pcx: bits_per_pixel is 4, must be 1 or 2 (16 colours; CGA graphics shows 4 at "
    "320 x 200 or 2 at 640 x 200)":
        "cgapcx check of a file GIMP wrote; GIMP is not among the packages of .ci/run "
        "(bench/other_tools.sh makes such files)",
    "magick.pcx: bits_per_pixel is 8, must be 1 or 2 (24-bit colour: 8 bits in each of 3 "
    "planes)":
        "cgapcx check of a file ImageMagick wrote from an art.png the pages do not ship "
        "(bench/other_tools.sh makes such files)",
    "pillow.pcx: bits_per_pixel is 8, must be 1 or 2 (256 colours; CGA graphics shows 4 at "
    "320 x 200 or 2 at 640 x 200)":
        "cgapcx check of a file Pillow wrote; Pillow is not among the packages of .ci/run "
        "(bench/other_tools.sh makes such files)",
    "netpbm.pcx: planes is 2, must be 1 (4 colours in 2 bit planes; accepted pictures keep a "
    "pixel's 2 bits together in 1 plane)":
        "cgapcx check of files ppmtopcx wrote from an art.png the pages do not ship "
        "(tests/compat/check_explains_ppmtopcx.py checks such files)",
    "cgapcx: none, ordered, floyd-steinberg, atkinson, best; then the other tools":
        "the figures of one run of bench/quality.py, which takes minutes and whose times "
        "vary with the machine",
    "photo        auto                             error   SSIM best forced                      "
    "error   SSIM auto/best":
        "the figures of one run of bench/quality.py --choice, which takes minutes",
    "a 320 x 200 photo: median CPU of 10 rounds of 10 runs (best: of 1 run)":
        "the figures of one run of bench/compare.py --photo-only, which takes minutes and "
        "whose times vary with the machine",
    "directory: /dev/shm (tmpfs), rounds: 5 for 64 MiB and 4 MiB, 30 for 16 KiB":
        "the figures of one run of bench/compare.py, which takes minutes and whose times "
        "vary with the machine",
    "extern int NAME_SIZE;":
        "the pattern of a picture's declarations, NAME standing for its name; the CMake "
        "example's own header is compiled and run",
    "src/pcx/      PCX header rules, run-length coding, reader, writer           pure":
        "a map of the source folders, not the output of a command",
}

# Text blocks that quote a file, by their first line, and the file: under
# the session's home for a name starting with ~/, else relative to the copy
# of the sources; each once the session is over. Each line of the block but
# "..." must be a line of the file.
EXCERPTS = {
    "int testcard_SIZE = 5520 ;": "~/cga-demo/testcard.c",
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


def blocks(text, page="README.md"):
    """(page:line, language, file name or None, text, page:line of the sh
    block whose output it shows or None) of each fenced block of a page.
    Fails on an indented code block."""
    lines = text.split("\n")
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
                sys.exit(f"{page}:{i + 1}: the block is not closed")
            if not language:
                sys.exit(f"{page}:{i + 1}: a block with no language; "
                         "mark shown output as ```text")
            body = [l[indent:] if l[:indent].strip() == "" else l for l in lines[i + 1:end]]
            named = re.search(r"(?:^|[.:] |\bin )`([^`\s]+)`:$", paragraph_before(lines, i))
            output_of = None
            if language == "text" and found and found[-1][1] == "sh" \
                    and all(l.strip() == "" for l in lines[previous_end + 1:i]):
                output_of = found[-1][0]
            found.append((f"{page}:{i + 1}", language, named.group(1) if named else None,
                          "\n".join(body) + "\n", output_of))
            previous_end = end
            i = end + 1
            continue
        indent = len(line) - len(line.lstrip(" "))
        if line.strip() and i > 0 and lines[i - 1].strip() == "" \
                and (line.startswith("\t") or indent >= list_indent(lines, i) + 4):
            sys.exit(f"{page}:{i + 1}: an indented code block; fence it as ```sh "
                     "or ```text so that this test takes it")
        i += 1
    return found


def pages(source):
    """The pages, README.md first and then docs/*.md by name, relative to
    the sources."""
    docs = sorted(os.path.relpath(p, source)
                  for p in glob.glob(os.path.join(source, "docs", "*.md")))
    return ["README.md"] + docs


def page_blocks(source):
    """{page: its blocks} of every page, in order."""
    found = {}
    for page in pages(source):
        with open(os.path.join(source, page), encoding="utf-8") as f:
            found[page] = blocks(f.read(), page)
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
    for where, language, name, text, output_of in found:
        first = first_line(text)
        if language == "sh" and first in NOT_RUN:
            how = "not run: " + NOT_RUN[first]
        elif language == "sh" and re.search(r"(?m)^\s*(?:sudo\s+)?apt-get\s+install\s", text):
            how = "run, its apt-get install as a dpkg -s check of the packages"
        elif language == "sh":
            how = "run"
        elif language == "text" and output_of is not None:
            how = f"output of the block at {output_of}, checked"
        elif language == "text" and first in EXCERPTS:
            how = f"excerpt of {EXCERPTS[first]}, checked"
        elif language == "text" and first in SHOWN_ONLY:
            how = "shown only: " + SHOWN_ONLY[first]
        elif language == "text":
            sys.exit(f"{where}: shown output that no block prints; put it right "
                     "after its sh block, or list it in SHOWN_ONLY or EXCERPTS with why")
        elif name:
            how = f"written to {name}"
        elif language == "c":
            how = "compiled as C89"
        else:
            how = "unknown"  # session() says why
        used.add(first)
        lines.append(f"{where} ```{language} {first[:60]!r}: {how}")
    stale = [k for k in (*NOT_RUN, *SHOWN_ONLY, *EXCERPTS) if k not in used]
    if stale:
        sys.exit("readme_test.py lists blocks that no page has any longer:\n  "
                 + "\n  ".join(stale))
    return lines


def excerpt_path(path, copy, home):
    if path.startswith("~/"):
        return os.path.join(home, path[2:])
    return os.path.join(copy, path)


def check_excerpts(found, copy, home):
    """Holds each excerpt to its file; returns the mismatches."""
    wrong = []
    for where, language, _, text, output_of in found:
        path = EXCERPTS.get(first_line(text))
        if language != "text" or output_of is not None or path is None:
            continue
        try:
            with open(excerpt_path(path, copy, home), encoding="utf-8", newline="") as f:
                have = {l.rstrip("\r\n").rstrip() for l in f.read().split("\n")}
        except OSError as e:
            wrong.append(f"{where}: {path}: {e.strerror}")
            continue
        missing = [l for l in text.splitlines() if l.strip() != "..." and l.rstrip() not in have]
        if missing:
            wrong.append(f"{where}: lines not in {path}:\n  " + "\n  ".join(missing))
    return wrong


def session(by_page):
    """The bash script that does every block of every page in order."""
    script = ["set -e", "readme_sources=$HOME/pcxarray"]
    for page, found in by_page.items():
        # A directory of its own for each page, away from the sources.
        script.append(f"echo {shlex.quote('=== ' + page + ' (a new directory)')}")
        script.append('cd "$(mktemp -d "$PCXARRAY_README_WORK/reader-XXXXXX")"')
        for where, language, name, text, _ in found:
            shown = f"{where} (```{language}" + (f", {name}" if name else "") + ")"
            script.append(f"echo {shlex.quote('=== ' + shown)}")
            if language == "text":
                continue
            if language == "sh" and first_line(text) in NOT_RUN:
                script.append(f"echo {shlex.quote('not run: ' + NOT_RUN[first_line(text)])}")
                continue
            if language == "sh":
                for command in text.splitlines():
                    install = re.match(r"^\s*(?:sudo\s+)?apt-get\s+install\s+(.*)$", command)
                    if install:
                        packages = [p for p in install.group(1).split()
                                    if not p.startswith("-")]
                        # Held in a variable, so that set -e stops at a
                        # missing package and nothing is written anywhere.
                        script.append("installed=$(dpkg -s "
                                      + " ".join(map(shlex.quote, packages)) + ")")
                    else:
                        script.append(command)
                continue
            if name:
                script.append(f"mkdir -p \"$(dirname {shlex.quote(name)})\"")
                script.append(f"cat > {shlex.quote(name)} " + here_document(text))
            elif language == "c":
                script.append("cc -std=c89 -pedantic -Wall -Werror -Dfar= "
                              "-I\"$readme_sources/dos\" -fsyntax-only -x c - "
                              + here_document(text))
            else:
                sys.exit(f"{shown}: this test does not know what to do with the block; "
                         "name its file in the paragraph before it, or mark it ```text")
    return "\n".join(script) + "\n"


def check_outputs(found, printed):
    """Holds each shown output to what its sh block printed in the session;
    returns the mismatches."""
    sections = {}
    for part in re.split(r"(?m)^=== ", printed)[1:]:
        where, _, rest = part.partition(" ")
        sections[where] = rest.partition("\n")[2]
    wrong = []
    for where, _, _, text, output_of in found:
        if output_of is None:
            continue
        got = {l.rstrip() for l in sections.get(output_of, "").splitlines()}
        missing = [l for l in text.splitlines() if l.rstrip() not in got]
        if missing:
            wrong.append(f"{where}: the block at {output_of} printed no line\n  "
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


def snapshot(copy):
    """{path: digest} of every file of the copy but its build trees (the
    top-level build*/ directories, which .gitignore leaves out)."""
    files = {}
    for top, directories, names in os.walk(copy):
        if top == copy:
            directories[:] = [d for d in directories if not d.startswith("build")]
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, copy)] = hashlib.sha256(f.read()).hexdigest()
    return files


def changes(before, after):
    return ([f"new: {p}" for p in sorted(set(after) - set(before))]
            + [f"gone: {p}" for p in sorted(set(before) - set(after))]
            + [f"changed: {p}" for p in sorted(set(before) & set(after))
               if before[p] != after[p]])


# What the pages' blocks run, beyond what builds the project: bcc and its
# tools, netpbm, DOSBox under Xvfb, dpkg-deb and the Windows cross compiler.
TOOLS = ("bash", "cc", "make", "dpkg", "dpkg-deb", "bcc", "as86", "ld86", "pngtopam",
         "ppmtopcx", "dosbox", "Xvfb", "xdotool", "x86_64-w64-mingw32-g++")


def dosbox(arguments):
    """The session's dosbox: the real DOSBox with the arguments given, under
    a fresh Xvfb. When the program named, NAME.COM, has NAME.PCX beside it,
    a screenshot must equal `cgapcx show NAME.PCX`; then keys are pressed
    until DOSBox ends, which must be with status 0."""
    sys.path.insert(0, os.path.join(HERE, "..", "dos"))
    import screenshot  # tests/dos/: Xvfb, DOSBox's window, Ctrl+F5
    from screenshot import cga_pictures, compat

    tools = {"Xvfb": shutil.which("Xvfb"), "xdotool": shutil.which("xdotool")}
    real = os.environ[REAL_DOSBOX]
    program = next((a for a in arguments if re.search(r"\.(com|exe)$", a, re.I)), None)
    picture = None
    if program:
        stem = os.path.splitext(program)[0]
        picture = next((stem + e for e in (".PCX", ".pcx") if os.path.isfile(stem + e)), None)
    work = tempfile.mkdtemp(prefix="dosbox-")
    try:
        want = None
        if picture:
            expected = os.path.join(work, "expected.png")
            shown = subprocess.run(["cgapcx", "show", picture, expected], capture_output=True,
                                   text=True, timeout=60)
            compat.check(shown.returncode == 0, f"cgapcx show {picture}: {shown.stderr}")
            want = cga_pictures.read_png(expected)
        captures = os.path.join(work, "captures")
        os.makedirs(captures)
        conf = os.path.join(work, "dosbox.conf")
        with open(conf, "w") as f:
            f.write("[sdl]\noutput=surface\n[render]\nscaler=none\naspect=false\nframeskip=0\n"
                    f"[dosbox]\ncaptures={captures}\n[mixer]\nnosound=true\n")
        xvfb, display = screenshot.start_xvfb(tools)
        log_path = os.path.join(work, "dosbox.log")
        try:
            with open(log_path, "wb") as log:
                run = subprocess.Popen([real, "-conf", conf] + arguments,
                                       env=dict(os.environ, DISPLAY=display,
                                                SDL_AUDIODRIVER="dummy"),
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                       start_new_session=True)
            try:
                screenshot.focus_dosbox(tools, display)
                said = "ran"
                if want is not None:
                    said = screen_is(screenshot, cga_pictures, compat, tools, display, captures,
                                     want, picture)
                for _ in range(screenshot.EXIT_TRIES):
                    screenshot.xdotool(tools, display, "key", "space")
                    if screenshot.wait_for(lambda: run.poll() is not None,
                                           screenshot.EXIT_SECONDS):
                        break
                compat.check(run.poll() is not None,
                             f"DOSBox still runs after {screenshot.EXIT_TRIES} keys; end its "
                             "command with -exit")
                compat.check(run.returncode == 0, f"DOSBox exit {run.returncode}")
            finally:
                screenshot.stop(run)
        finally:
            screenshot.stop(xvfb)
        print(f"dosbox (under Xvfb): {program or 'DOSBox'} {said}, and DOSBox ended on a key")
        return 0
    except compat.failure as e:
        print(f"dosbox (under Xvfb): {e}", file=sys.stderr)
        if os.path.exists(os.path.join(work, "dosbox.log")):
            with open(os.path.join(work, "dosbox.log"), "rb") as f:
                sys.stderr.write(f.read().decode(errors="replace")[-2000:])
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


def screen_is(screenshot, cga_pictures, compat, tools, display, captures, want, picture):
    """Takes screenshots until one equals want (a 640 x 200 picture is saved
    with each line twice) and keeps it; says what was shown."""
    width, height, rgb = want
    if height == 200 and width == 640:
        line = 3 * width
        rgb = b"".join(rgb[y * line:(y + 1) * line] * 2 for y in range(height))
        height = 400
    tries = 4 * screenshot.SCREENSHOT_TRIES
    last = None
    def shots():
        return sorted(s for s in os.listdir(captures) if s.endswith(".png"))
    for _ in range(tries):
        taken = len(shots())
        screenshot.xdotool(tools, display, "keydown", "ctrl", "keydown", "F5")
        screenshot.xdotool(tools, display, "keyup", "F5", "keyup", "ctrl")
        # A key sent before DOSBox's window is ready is lost: no new file.
        if not screenshot.wait_for(lambda: len(shots()) > taken and screenshot.complete_png(
                os.path.join(captures, shots()[-1])), screenshot.SCREENSHOT_SECONDS):
            continue
        last = os.path.join(captures, shots()[-1])
        if cga_pictures.read_png(last) == (width, height, rgb):
            keep = os.environ.get(SHOTS)
            if keep:
                os.makedirs(keep, exist_ok=True)
                name = os.path.splitext(os.path.basename(picture))[0]
                shutil.copyfile(last, os.path.join(keep, name + "_screen.png"))
            return f"showed {os.path.basename(picture)} as cgapcx show does ({width} x {height})"
    raise compat.failure(f"no screenshot of {tries} equals cgapcx show {picture}"
                         + (f" (the last: {cga_pictures.read_png(last)[:2]})" if last else ""))


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--dosbox":
        return dosbox(sys.argv[2:])
    if os.environ.get(GUARD):
        print("SKIP: this is the README test's own session")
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
    shots = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else ""
    by_page = page_blocks(source)
    found = [b for page_found in by_page.values() for b in page_found]
    taken = plan(found)
    script = session(by_page)
    os.makedirs(work_root, exist_ok=True)
    work = tempfile.mkdtemp(prefix="readme-", dir=work_root)
    try:
        home = os.path.join(work, "home")
        copy = os.path.join(home, "pcxarray")
        os.makedirs(home)
        copy_sources(source, copy)
        before = snapshot(copy)
        # The session's dosbox runs the real one under Xvfb.
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "dosbox"), "w") as f:
            f.write(f"#!/bin/sh\nexec {shlex.quote(sys.executable)} "
                    f"{shlex.quote(os.path.abspath(__file__))} --dosbox \"$@\"\n")
        os.chmod(os.path.join(bin_dir, "dosbox"), 0o755)
        with open(os.path.join(work, "session.sh"), "w") as f:
            f.write(script)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("CMAKE_", "CTEST_", "MAKEFLAGS", "MFLAGS", "DESTDIR"))}
        env.update({"HOME": home, GUARD: "1", REAL_DOSBOX: shutil.which("dosbox"),
                    SHOTS: shots, "PCXARRAY_README_WORK": work,
                    "PATH": bin_dir + os.pathsep + os.environ.get("PATH", "")})
        run = subprocess.run(["bash", os.path.join(work, "session.sh")], cwd=work, env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, timeout=840)
        print(run.stdout)
        if run.returncode != 0:
            print(f"FAIL: the session stopped with exit status {run.returncode} "
                  "in the last block shown above")
            return 1
        wrong = check_outputs(found, run.stdout) + check_excerpts(found, copy, home)
        if wrong:
            print("FAIL: the pages show output that their commands do not print:\n"
                  + "\n".join(wrong))
            return 1
        left = changes(before, snapshot(copy))
        if left:
            print("FAIL: following the pages changed the sources (outside build*/):\n  "
                  + "\n  ".join(left))
            return 1
        print("\n".join(taken))
        for page, page_found in by_page.items():
            print(f"{page}: {len(page_found)} blocks, "
                  f"{sum(1 for b in page_found if b[1] != 'text')} run, written or compiled, "
                  f"{sum(1 for b in page_found if b[1] == 'sh' and first_line(b[3]) in NOT_RUN)}"
                  " of them listed as not run")
        print("the sources are as they were, outside build*/")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
