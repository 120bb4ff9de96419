#!/usr/bin/env python3
"""One persistent wine server for the runs of a test.

wine starts a server for a prefix when none runs and the server stops once
the last program has ended (Debian's wineserver wrapper passes -p0, so at
once): a program started just then can fail with "wine client error". A
server started with -p before the first run and stopped with -k after the
last leaves no such moment.

As a program, for CTest's fixtures (the prefix in WINEPREFIX, the server
program in WINESERVER or on the path):

  wine_server.py start LOG WINE [ARGUMENT...]
  wine_server.py stop"""

import os
import re
import shutil
import subprocess
import sys
import time

# What wine itself prints when it cannot start or keep a program going, as
# opposed to what the program prints, or wine's report of the program's own
# crash ("wine: Unhandled page fault"), which must fail the test. Some of it
# is an error message of wine's, which WINEDEBUG=-all hides ("err:virtual:
# virtual_alloc_first_teb wine: failed to map the shared user data", a clash
# in the new process's address space, seen now and then with exit status 1
# and nothing else printed): runs whose failures are to be told apart need
# WINEDEBUG=-all,err+all. The loader of wine's own process fails now and
# then as it exits.
WINE_FAILURE = re.compile(
    rb"^(?:wine client error:|wine: (?:could not exec wineserver|failed to )"
    rb"|wineserver(?::| crashed)|Protocol error|(?:[0-9a-f]{4}:)?err:"
    rb"|Inconsistency detected by ld\.so:)", re.M)
# A crash of the program, which brings error messages of wine's along.
PROGRAM_CRASH = re.compile(rb"^(?:wine: Unhandled|Unhandled exception)", re.M)


def wine_failed(err):
    return WINE_FAILURE.search(err) is not None and PROGRAM_CRASH.search(err) is None


def wineserver():
    return os.environ.get("WINESERVER") or shutil.which("wineserver") or "wineserver"


def start(env, log, timeout=60):
    """Starts the server of env's WINEPREFIX, staying until stop(), and
    returns once it takes clients. Its output goes to log, a file: the
    server outlives this call, and would hold a pipe open."""
    server = wineserver()
    # -p returns when the server holds the prefix's lock and listens; a
    # second start then finds it running and exits with status 2.
    status = subprocess.run([server, "-p"], env=env, stdin=subprocess.DEVNULL,
                            stdout=log, stderr=log, timeout=timeout).returncode
    if status != 0:
        raise RuntimeError(f"{server} -p exited with status {status}"
                           + (": a server already runs on " + env["WINEPREFIX"]
                              if status == 2 else ""))
    deadline = time.monotonic() + timeout
    while subprocess.run([server, "-p"], env=env, stdin=subprocess.DEVNULL, stdout=log,
                         stderr=log, timeout=timeout).returncode != 2:
        if time.monotonic() > deadline:
            raise RuntimeError(f"the wine server of {env['WINEPREFIX']} did not come up")
        time.sleep(0.05)


def stop(env, timeout=60):
    """Stops the server and every wine program of the prefix."""
    subprocess.run([wineserver(), "-k"], env=env, stdin=subprocess.DEVNULL,
                   capture_output=True, timeout=timeout)


def main():
    env = dict(os.environ, WINEDEBUG="-all")
    if sys.argv[1:2] == ["stop"] and len(sys.argv) == 2:
        stop(env)
        return
    if sys.argv[1:2] != ["start"] or len(sys.argv) < 4:
        sys.exit(__doc__)
    log_name, wine = sys.argv[2], sys.argv[3:]
    with open(log_name, "ab") as log:
        # A server that an interrupted run left on this prefix goes first, so
        # that the one running is persistent and is stopped at the end.
        stop(env)
        start(env, log)
        # wine's own services start with the first program and stay with the
        # server: started here, they hold the log, not the output pipe of
        # the first test (CTest would wait for that pipe until the end).
        status = subprocess.run(wine + ["wineboot"], env=env, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=log, timeout=120).returncode
    if status != 0:
        stop(env)
        sys.exit(f"wineboot exited with status {status}; see {log_name}")


if __name__ == "__main__":
    main()
