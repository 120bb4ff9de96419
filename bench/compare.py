#!/usr/bin/env python3
"""Measures the pcxarray tool against `xxd -i`, a plain write, and the floor
for any one-picture process.

usage: bench/compare.py [TOOL] [--dir DIR] [--big-rounds N] [--small-rounds N]
                        [--startup-rounds N] [--startup-runs N]

TOOL is the built tool (default build/pcxarray). The script makes three
pictures, a valid 640 x 200 header followed by random bytes (64 MiB, 4 MiB
and 16 KiB of data), in a fresh directory on a tmpfs when the machine has
one, and runs the tool, `xxd -i` (output redirected to a file in the same
directory) and `dd if=/dev/zero bs=1M` writing as many bytes as the tool's
output, one after the other in each round. Every output is deleted right
after its run. It prints the best CPU time (user + system) and the median
wall time of each command, their peak resident memory, and the targets
with PASS or FAIL. The exit status is 0 only when all pass.

Start-up is measured on a typical CGA picture of 16000 data bytes against
bench/floor.c, built here with `cc -O2 -static`: a program that only creates
a file and writes as many bytes as the tool's output holds. Each round runs
each of the two the given number of times in a row (50), and the figure is
the ratio of the median of the rounds' CPU times (20 rounds).

A photo is measured too, when cgapcx is built (--cgapcx, default
build/cgapcx next to TOOL): a 320 x 200 picture of smooth colours and
grain made here, converted by `cgapcx make --palette auto` with each way
of dithering, against bench/photo_floor.c (built with `cc -O2 -static` and
stb_image): a program that only decodes the PNG, dithers it once onto four
fixed colours with Floyd-Steinberg in linear light, and writes the PCX. The
figure is the median CPU time of rounds of runs, as for start-up, and the
targets: Floyd-Steinberg within 3 times the floor, ordered dithering no
slower than Floyd-Steinberg. --photo-only measures only this.

Peak memory comes from GNU time (/usr/bin/time -f %M): a small C parent, so
that none of this Python process's memory shows up in the child's figure.
"""

import argparse
import math
import struct
import zlib
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The compatibility tests' header builder makes the pictures here too.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "compat"))
sys.dont_write_bytecode = True
from compat import cga_header  # noqa: E402

MIB = 1024 * 1024
BIG = 64 * MIB
MID = 4 * MIB
SMALL = 16 * 1024

XXD_TIMES_SLOWER = 20.0    # target 1: xxd -i CPU / tool CPU, at least
WRITE_OVERHEAD = 1.3       # target 2: tool CPU / dd CPU, at most
RSS_LIMIT_KIB = 8 * 1024   # target 3: peak RSS on the big picture, at most
RSS_GROWTH_KIB = 512       # target 3: big and mid peak RSS apart, at most
SMALL_WALL_RATIO = 1.0     # target 4: tool median wall / xxd median wall, at most
STARTUP_RATIO = 1.3        # target 5: tool CPU / floor CPU on 16000 bytes, at most
TYPICAL = 16000            # the data bytes of a typical CGA picture
FLOOR_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor.c")
PHOTO_FLOOR_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "photo_floor.c")
PHOTO_RATIO = 3.0          # photo target: cgapcx auto + Floyd-Steinberg CPU / floor CPU, at most
PHOTO_DITHERS = ["none", "ordered", "floyd-steinberg", "atkinson", "best"]


def listing_size(symbol, n):
    """The size of the tool's output for n data bytes."""
    declarations = f"int {symbol}_SIZE = {n} ;\r\n\r\nunsigned char far {symbol}[{n}]={{\r\n"
    return len(declarations) + (5 * n + 2 * (n // 17) if n else 2)


def tmpfs_dirs():
    """Mount points of tmpfs file systems, from /proc/mounts."""
    try:
        with open("/proc/mounts") as mounts:
            return {f[1] for f in (line.split() for line in mounts) if len(f) > 2 and f[2] == "tmpfs"}
    except OSError:
        return set()


def pick_base_dir():
    """A writable tmpfs directory if there is one, so that the figures show
    the cost of the program and not of a disk; the usual temp dir otherwise."""
    tmpfs = tmpfs_dirs()
    candidates = [os.environ.get("XDG_RUNTIME_DIR", ""), "/dev/shm", "/run/shm",
                  tempfile.gettempdir(), f"/run/user/{os.getuid()}"]
    for d in candidates:
        if d and d in tmpfs and os.access(d, os.W_OK):
            return d, True
    return tempfile.gettempdir(), False


class runner:
    """Spawns a command, waits for it with wait4 and returns its figures."""

    def __init__(self, work_dir, gnu_time):
        self.work_dir = work_dir
        self.gnu_time = gnu_time
        self.rss_file = os.path.join(work_dir, "rss.txt")

    def run(self, argv, stdout_path=None, with_rss=False, quiet=False):
        if with_rss:
            argv = [self.gnu_time, "-f", "%M", "-o", self.rss_file, "--"] + argv
        actions = []
        if stdout_path is not None:
            actions.append((os.POSIX_SPAWN_OPEN, 1, stdout_path,
                            os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644))
        if quiet:  # cgapcx make's summary line
            actions.append((os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0))
        program = shutil.which(argv[0]) or argv[0]
        start = time.perf_counter()
        pid = os.posix_spawn(program, argv, os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"compare.py: {' '.join(argv)} failed with status {status}")
        rss = None
        if with_rss:
            with open(self.rss_file) as f:
                rss = int(f.read().split()[-1])
            os.unlink(self.rss_file)
        return wall, usage.ru_utime + usage.ru_stime, rss


class series:
    def __init__(self):
        self.walls, self.cpus, self.rss = [], [], []

    def add(self, figures):
        wall, cpu, rss = figures
        self.walls.append(wall)
        self.cpus.append(cpu)
        if rss is not None:
            self.rss.append(rss)

    def best_cpu(self):
        return min(self.cpus)

    def median_wall(self):
        return statistics.median(self.walls)

    def peak_rss(self):
        return max(self.rss) if self.rss else None


def measure(run, tool, work_dir, name, data_length, rounds, rss_every_round):
    """Runs the three commands in turn for the given rounds, plus one warm-up
    round that is not counted, and returns their series by command."""
    picture = os.path.join(work_dir, name + ".PCX")
    output = os.path.join(work_dir, name + ".c")
    xxd_out = os.path.join(work_dir, name + ".xxd")
    dd_out = os.path.join(work_dir, name + ".dd")
    expected = listing_size(name, data_length)

    def tool_run(with_rss):
        figures = run.run([tool, picture], with_rss=with_rss)
        size = os.path.getsize(output)
        if size != expected:
            sys.exit(f"compare.py: {output} has {size} bytes, not {expected}")
        os.unlink(output)
        return figures

    def xxd_run(with_rss):
        figures = run.run(["xxd", "-i", picture], stdout_path=xxd_out, with_rss=with_rss)
        os.unlink(xxd_out)
        return figures

    def dd_run(with_rss):
        figures = run.run(["dd", "if=/dev/zero", "of=" + dd_out, "bs=1M",
                           f"count={expected}", "iflag=count_bytes", "status=none"],
                          with_rss=with_rss)
        os.unlink(dd_out)
        return figures

    commands = [("pcxarray", tool_run), ("xxd -i", xxd_run), ("dd write", dd_run)]
    results = {label: series() for label, _ in commands}
    for _, command in commands:
        command(False)
    for r in range(rounds):
        # Each command goes first in turn, so none always runs on a machine
        # that the previous one left busy.
        for label, command in commands[r % 3:] + commands[:r % 3]:
            results[label].add(command(rss_every_round))
    if not rss_every_round:
        # The timed runs went without the GNU time parent, whose own start-up
        # would blur figures of a few milliseconds; memory takes one more run.
        for label, command in commands:
            results[label].rss.append(command(True)[2])
    return results


def build_floor(work_dir):
    """bench/floor.c, linked statically where the C library allows it."""
    floor = os.path.join(work_dir, "floor")
    for flags in (["-static"], []):
        done = subprocess.run(["cc", "-O2", *flags, "-o", floor, FLOOR_SOURCE],
                              capture_output=True, text=True)
        if done.returncode == 0:
            return floor, bool(flags)
    sys.exit(f"compare.py: cannot build {FLOOR_SOURCE}: {done.stderr}")


def measure_startup(run, tool, floor, work_dir, rounds, runs):
    """The median over rounds of the CPU time of runs runs in a row, of the
    tool on a typical picture and of the floor writing as many bytes."""
    picture = os.path.join(work_dir, "TYP.PCX")
    output = os.path.join(work_dir, "TYP.c")
    floor_out = os.path.join(work_dir, "TYP.floor")
    size = listing_size("TYP", TYPICAL)
    commands = [("pcxarray", [tool, picture], output),
                ("floor", [floor, floor_out, str(size)], floor_out)]
    totals = {label: [] for label, _, _ in commands}
    for label, argv, out in commands:
        run.run(argv)
        if os.path.getsize(out) != size:
            sys.exit(f"compare.py: {out} has {os.path.getsize(out)} bytes, not {size}")
        os.unlink(out)
    for r in range(rounds):
        for label, argv, out in commands[r % 2:] + commands[:r % 2]:
            cpu = 0.0
            for _ in range(runs):
                cpu += run.run(argv)[1]
                os.unlink(out)
            totals[label].append(cpu / runs)
    return {label: statistics.median(v) for label, v in totals.items()}


def write_photo(path):
    """A 320 x 200 PNG like a photo: smooth hues and lights with grain, so
    that nearly every pixel is a colour of its own."""
    rng = random.Random(7)
    rows = []
    for y in range(200):
        row = bytearray([0])
        for x in range(320):
            for c in range(3):
                v = 0.5 + 0.35 * math.sin(x / 37.0 + c * 2.1 + math.sin(y / 23.0)) \
                    * math.cos(y / 51.0 - c) + rng.uniform(-0.06, 0.06)
                row.append(max(0, min(255, int(v * 255))))
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + \
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 320, 200, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


def measure_photo(run, cgapcx, work_dir, rounds, runs):
    """The median over rounds of the CPU time of runs runs in a row, of the
    photo floor and of cgapcx make with each way of dithering."""
    photo = os.path.join(work_dir, "photo.png")
    write_photo(photo)
    floor = os.path.join(work_dir, "photo_floor")
    stb = "/usr/include/stb"
    for flags in (["-static"], []):
        done = subprocess.run(["cc", "-O2", *flags, "-I", stb, "-o", floor, PHOTO_FLOOR_SOURCE,
                               "-lm"], capture_output=True, text=True)
        if done.returncode == 0:
            break
    else:
        sys.exit(f"compare.py: cannot build {PHOTO_FLOOR_SOURCE}: {done.stderr}")
    out = os.path.join(work_dir, "PHOTO.PCX")
    commands = [("floor", [floor, photo, out])] + [
        (d, [cgapcx, "make", photo, out, "--palette", "auto", "--dither", d])
        for d in PHOTO_DITHERS]
    totals = {label: [] for label, _ in commands}
    for r in range(rounds):
        for label, argv in commands[r % 2:] + commands[:r % 2]:
            n = 1 if label == "best" else runs
            cpu = sum(run.run(argv, quiet=True)[1]
                      for _ in range(n))
            totals[label].append(cpu / n)
    return {label: statistics.median(v) for label, v in totals.items()}


def print_photo(photo, rounds, runs):
    print(f"a 320 x 200 photo: median CPU of {rounds} rounds of {runs} runs (best: of 1 run)")
    floor = photo["floor"]
    print(f"{'':<10}{'command':<32}{'CPU ms':>10}{'/ floor':>10}")
    print(f"{'':<10}{'floor (bench/photo_floor.c)':<32}{floor * 1e3:>10.2f}{1:>10.2f}")
    for d in PHOTO_DITHERS:
        print(f"{'':<10}{'cgapcx make auto, ' + d:<32}{photo[d] * 1e3:>10.2f}"
              f"{photo[d] / floor:>10.2f}")
    print()
    fs = photo["floyd-steinberg"] / floor
    ordered = photo["ordered"] / photo["floyd-steinberg"]
    return [("6 photo CPU: cgapcx auto + FS / floor", f"{fs:.3f}", f"<= {PHOTO_RATIO:g}",
             fs <= PHOTO_RATIO),
            ("7 photo CPU: ordered / FS", f"{ordered:.3f}", "<= 1", ordered <= 1)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tool", nargs="?", default="build/pcxarray")
    parser.add_argument("--dir", help="where to make the pictures (default: a tmpfs if any)")
    parser.add_argument("--big-rounds", type=int, default=5)
    parser.add_argument("--small-rounds", type=int, default=30)
    parser.add_argument("--startup-rounds", type=int, default=20)
    parser.add_argument("--startup-runs", type=int, default=50)
    parser.add_argument("--cgapcx", help="the cgapcx to measure on a photo "
                        "(default: cgapcx beside TOOL, if there)")
    parser.add_argument("--photo-only", action="store_true")
    parser.add_argument("--photo-rounds", type=int, default=10)
    parser.add_argument("--photo-runs", type=int, default=10)
    args = parser.parse_args()
    cgapcx = os.path.abspath(args.cgapcx or os.path.join(os.path.dirname(args.tool), "cgapcx"))
    if args.photo_only:
        if not os.access(cgapcx, os.X_OK):
            sys.exit(f"compare.py: {cgapcx}: no such executable; build it first")
        work_dir = tempfile.mkdtemp(prefix="pcxarray-bench-")
        try:
            photo = measure_photo(runner(work_dir, "/usr/bin/time"), cgapcx, work_dir,
                                  args.photo_rounds, args.photo_runs)
        finally:
            shutil.rmtree(work_dir)
        targets = print_photo(photo, args.photo_rounds, args.photo_runs)
        for what, figure, limit, passed in targets:
            print(f"{what:<42}{figure:>18}{limit:>16}  {'PASS' if passed else 'FAIL'}")
        return 0 if all(t[3] for t in targets) else 1

    tool = os.path.abspath(args.tool)
    if not os.access(tool, os.X_OK):
        sys.exit(f"compare.py: {args.tool}: no such executable; build it first")
    gnu_time = "/usr/bin/time"
    if not os.access(gnu_time, os.X_OK):
        sys.exit("compare.py: needs GNU time as /usr/bin/time (apt-get install time)")
    if shutil.which("xxd") is None:
        sys.exit("compare.py: needs xxd (apt-get install xxd)")

    if args.dir:
        base, on_tmpfs = args.dir, os.path.abspath(args.dir) in tmpfs_dirs()
    else:
        base, on_tmpfs = pick_base_dir()
    work_dir = tempfile.mkdtemp(prefix="pcxarray-bench-", dir=base)
    try:
        rng = random.Random(1)
        header = cga_header(bits_per_pixel=1, width=640)
        pictures = [("BIG", BIG, args.big_rounds, True), ("MID", MID, args.big_rounds, True),
                    ("CGA", SMALL, args.small_rounds, False)]
        for name, length, _, _ in pictures + [("TYP", TYPICAL, 0, False)]:
            with open(os.path.join(work_dir, name + ".PCX"), "wb") as f:
                f.write(header + rng.randbytes(length))

        run = runner(work_dir, gnu_time)
        results = {}
        for name, length, rounds, rss_every_round in pictures:
            results[name] = measure(run, tool, work_dir, name, length, rounds, rss_every_round)
        floor, floor_static = build_floor(work_dir)
        startup = measure_startup(run, tool, floor, work_dir, args.startup_rounds,
                                  args.startup_runs)
        photo = None
        if os.access(cgapcx, os.X_OK):
            photo = measure_photo(run, cgapcx, work_dir, args.photo_rounds, args.photo_runs)
    finally:
        shutil.rmtree(work_dir)

    print(f"directory: {base} ({'tmpfs' if on_tmpfs else 'not tmpfs'}), "
          f"rounds: {args.big_rounds} for 64 MiB and 4 MiB, {args.small_rounds} for 16 KiB")
    print()
    print(f"{'picture':<10}{'command':<10}{'best CPU ms':>13}{'median wall ms':>16}{'peak RSS KiB':>14}")
    sizes = {"BIG": "64 MiB", "MID": "4 MiB", "CGA": "16 KiB"}
    for name, _, _, _ in pictures:
        for i, (label, s) in enumerate(results[name].items()):
            print(f"{sizes[name] if i == 0 else '':<10}{label:<10}{s.best_cpu() * 1e3:>13.2f}"
                  f"{s.median_wall() * 1e3:>16.2f}{s.peak_rss():>14}")
    print()
    print(f"start-up, {TYPICAL} data bytes: median CPU of {args.startup_rounds} rounds of "
          f"{args.startup_runs} runs")
    print(f"{'':<10}{'pcxarray':<10}{startup['pcxarray'] * 1e6:>10.1f} us")
    print(f"{'':<10}{'floor':<10}{startup['floor'] * 1e6:>10.1f} us  (bench/floor.c, "
          f"{'static' if floor_static else 'dynamic: no static C library here'})")
    print()

    big, mid, small = results["BIG"], results["MID"], results["CGA"]
    t1 = big["xxd -i"].best_cpu() / big["pcxarray"].best_cpu()
    t2 = big["pcxarray"].best_cpu() / big["dd write"].best_cpu()
    rss_big, rss_mid = big["pcxarray"].peak_rss(), mid["pcxarray"].peak_rss()
    t4 = small["pcxarray"].median_wall() / small["xxd -i"].median_wall()
    t5 = startup["pcxarray"] / startup["floor"]
    rows = [
        ("1 CPU, 64 MiB: xxd -i / pcxarray", f"{t1:.1f}", f">= {XXD_TIMES_SLOWER:g}",
         t1 >= XXD_TIMES_SLOWER),
        ("2 CPU, 64 MiB: pcxarray / dd write", f"{t2:.3f}", f"<= {WRITE_OVERHEAD:g}",
         t2 <= WRITE_OVERHEAD),
        ("3 peak RSS: 64 MiB, and 64 MiB - 4 MiB", f"{rss_big}, {rss_big - rss_mid:+d} KiB",
         f"<= {RSS_LIMIT_KIB}, +-{RSS_GROWTH_KIB}",
         rss_big <= RSS_LIMIT_KIB and abs(rss_big - rss_mid) <= RSS_GROWTH_KIB),
        ("4 median wall, 16 KiB: pcxarray / xxd -i", f"{t4:.3f}", f"<= {SMALL_WALL_RATIO:g}",
         t4 <= SMALL_WALL_RATIO),
        ("5 start-up CPU, 16000 B: pcxarray / floor", f"{t5:.3f}", f"<= {STARTUP_RATIO:g}",
         t5 <= STARTUP_RATIO),
    ]
    if photo is not None:
        rows += print_photo(photo, args.photo_rounds, args.photo_runs)
    print(f"{'target':<42}{'figure':>18}{'limit':>16}  result")
    for what, figure, limit, passed in rows:
        print(f"{what:<42}{figure:>18}{limit:>16}  {'PASS' if passed else 'FAIL'}")
    return 0 if all(r[3] for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
