#!/usr/bin/env python3
"""Holds the packages that README.md and the pages of docs/ tell a user to
install to the list that .ci/run installs on a fresh machine: a package
that CI needs and the pages leave out would only show on a user's machine,
and one the pages name that CI does not install would go untested. A page
may name again what another names (the README's short line for the tools,
docs/building-and-testing.md's full one), but no apt-get line may name a
package twice.

usage: prerequisites_test.py SOURCE_DIR"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readme_test  # noqa: E402  (its block parser, so both read the pages alike)


def install_lines(source):
    """(page:line, packages) of each apt-get install line of the pages."""
    lines = []
    for found in readme_test.page_blocks(source).values():
        for where, language, _, text, _ in found:
            if language != "sh":
                continue
            for command in text.splitlines():
                install = re.match(r"^\s*(?:sudo\s+)?apt-get\s+install\s+(.*)$", command)
                if install:
                    lines.append((where, [p for p in install.group(1).split()
                                          if not p.startswith("-")]))
    return lines


def ci_packages(script):
    array = re.search(r"(?ms)^packages=\(\n(.*?)^\)", script)
    if not array:
        sys.exit("FAIL: .ci/run has no packages=( ... ) array")
    return [p for line in array.group(1).splitlines() for p in line.split("#", 1)[0].split()]


def main():
    source = sys.argv[1]
    lines = install_lines(source)
    with open(os.path.join(source, ".ci", "run"), encoding="utf-8") as f:
        ci = ci_packages(f.read())
    wrong = []
    for name, listed in lines + [(".ci/run", ci)]:
        twice = sorted({p for p in listed if listed.count(p) > 1})
        if twice:
            wrong.append(f"{name} names {', '.join(twice)} more than once")
    pages = {p for _, listed in lines for p in listed}
    only_pages = sorted(pages - set(ci))
    only_ci = sorted(set(ci) - pages)
    if only_pages:
        wrong.append("the pages' apt-get lines name what .ci/run does not install: "
                     + ", ".join(only_pages))
    if only_ci:
        wrong.append(".ci/run installs what the pages' apt-get lines leave out: "
                     + ", ".join(only_ci))
    if not any(where.startswith("README.md:") for where, _ in lines):
        wrong.append("README.md has no apt-get install line")
    for line in wrong:
        print("FAIL: " + line)
    if wrong:
        return 1
    print(f"the pages' {len(lines)} apt-get lines and .ci/run name the same {len(ci)} packages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
