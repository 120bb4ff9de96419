#!/usr/bin/env python3
"""The tool and the writer tests on an x86-64 without AVX2, under qemu-user.

usage: qemu_check.py PCXARRAY TESTS CPU_PROBE

Runs the writer tests (TESTS, filtered to the writer's) and the tool under
`qemu-x86_64 -cpu Nehalem`, a model with SSE4.2 and no AVX2, after checking
with CPU_PROBE that the emulated CPU indeed shows no AVX2. The tool converts
pictures of several sizes and both layouts there and natively, and the two
outputs must be the same bytes. Without qemu-x86_64 the test is skipped,
except with CI=true, where it fails.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "compat"))
from compat import cga_header, need_tools, pattern  # noqa: E402

CPU = "Nehalem"
WRITER_TESTS = "c_writer.*:c_identifier.*:format_values.*"


def main():
    tool, tests, probe = (os.path.abspath(a) for a in sys.argv[1:4])
    qemu = need_tools("qemu-x86_64")["qemu-x86_64"]
    emulated = [qemu, "-cpu", CPU]

    shown = subprocess.run(emulated + [probe], capture_output=True, text=True, check=True)
    if shown.stdout.strip() != "no avx2":
        sys.exit(f"FAIL: qemu's {CPU} shows {shown.stdout.strip()!r}, so the test proves nothing")
    print(f"qemu -cpu {CPU}: {shown.stdout.strip()}; natively: "
          + subprocess.run([probe], capture_output=True, text=True).stdout.strip())

    run = subprocess.run(emulated + [tests, "--gtest_filter=" + WRITER_TESTS, "--gtest_brief=1"],
                         capture_output=True, text=True)
    print(run.stdout[-2000:], run.stderr[-2000:])
    if run.returncode != 0:
        sys.exit(f"FAIL: the writer tests failed under qemu -cpu {CPU}")

    with tempfile.TemporaryDirectory() as work:
        # Sizes around the lines of 17 values and the pairs of lines that the
        # AVX2 path takes, a full screen and more than one 64 KiB block.
        for n, wide in [(0, False), (1, False), (33, True), (34, False), (35, True),
                        (16000, False), (32000, True), (70001, False)]:
            outputs = []
            for how, prefix in (("natively", []), ("under qemu", emulated)):
                sub = os.path.join(work, how.replace(" ", "_"))
                os.makedirs(sub, exist_ok=True)
                pic = os.path.join(sub, "PIC.PCX")
                with open(pic, "wb") as f:
                    f.write(cga_header(bits_per_pixel=1 if wide else 2, width=640 if wide else 320)
                            + pattern(n, n + 1))
                done = subprocess.run(prefix + [tool, pic], capture_output=True, text=True)
                if done.returncode != 0 or done.stderr:
                    sys.exit(f"FAIL: {n} bytes {how}: exit {done.returncode}, {done.stderr!r}")
                with open(os.path.join(sub, "PIC.c"), "rb") as f:
                    outputs.append(f.read())
            if outputs[0] != outputs[1]:
                sys.exit(f"FAIL: {n} bytes: the output under qemu differs from the native one")
            print(f"{n} data bytes: {len(outputs[0])} bytes of source, the same both ways")
    print("PASS")


if __name__ == "__main__":
    main()
