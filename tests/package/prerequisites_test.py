#!/usr/bin/env python3
"""Holds the packages that README.md tells a user to install to the list
that .ci/run installs on a fresh machine: a package that CI needs and the
README leaves out would only show on a user's machine, and one the README
names that CI does not install would go untested.

usage: prerequisites_test.py SOURCE_DIR"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readme_test  # noqa: E402  (its block parser, so both read the README alike)


def readme_packages(readme):
    packages = []
    for _, language, _, text, _ in readme_test.blocks(readme):
        if language != "sh":
            continue
        for command in text.splitlines():
            install = re.match(r"^\s*(?:sudo\s+)?apt-get\s+install\s+(.*)$", command)
            if install:
                packages += [p for p in install.group(1).split() if not p.startswith("-")]
    return packages


def ci_packages(script):
    array = re.search(r"(?ms)^packages=\(\n(.*?)^\)", script)
    if not array:
        sys.exit("FAIL: .ci/run has no packages=( ... ) array")
    return [p for line in array.group(1).splitlines() for p in line.split("#", 1)[0].split()]


def main():
    source = sys.argv[1]
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = readme_packages(f.read())
    with open(os.path.join(source, ".ci", "run"), encoding="utf-8") as f:
        ci = ci_packages(f.read())
    wrong = []
    for name, listed in (("README.md", readme), (".ci/run", ci)):
        twice = sorted({p for p in listed if listed.count(p) > 1})
        if twice:
            wrong.append(f"{name} names {', '.join(twice)} more than once")
    only_readme = sorted(set(readme) - set(ci))
    only_ci = sorted(set(ci) - set(readme))
    if only_readme:
        wrong.append("README.md's apt-get lines name what .ci/run does not install: "
                     + ", ".join(only_readme))
    if only_ci:
        wrong.append(".ci/run installs what README.md's apt-get lines leave out: "
                     + ", ".join(only_ci))
    if not readme:
        wrong.append("README.md has no apt-get install line")
    for line in wrong:
        print("FAIL: " + line)
    if wrong:
        return 1
    print(f"README.md and .ci/run name the same {len(ci)} packages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
