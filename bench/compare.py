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

Peak memory comes from GNU time (/usr/bin/time -f %M): a small C parent, so
that none of this Python process's memory shows up in the child's figure.
"""

import argparse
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

    def run(self, argv, stdout_path=None, with_rss=False):
        if with_rss:
            argv = [self.gnu_time, "-f", "%M", "-o", self.rss_file, "--"] + argv
        actions = []
        if stdout_path is not None:
            actions.append((os.POSIX_SPAWN_OPEN, 1, stdout_path,
                            os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644))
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tool", nargs="?", default="build/pcxarray")
    parser.add_argument("--dir", help="where to make the pictures (default: a tmpfs if any)")
    parser.add_argument("--big-rounds", type=int, default=5)
    parser.add_argument("--small-rounds", type=int, default=30)
    parser.add_argument("--startup-rounds", type=int, default=20)
    parser.add_argument("--startup-runs", type=int, default=50)
    args = parser.parse_args()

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
    print(f"{'target':<42}{'figure':>18}{'limit':>16}  result")
    for what, figure, limit, passed in rows:
        print(f"{what:<42}{figure:>18}{limit:>16}  {'PASS' if passed else 'FAIL'}")
    return 0 if all(r[3] for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
