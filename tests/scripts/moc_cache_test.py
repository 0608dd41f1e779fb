#!/usr/bin/env python3
"""The moc cache serves build folders anywhere, not only where it was filled.

moc writes the header's include relative to its output file, so an entry made
for a build folder inside the tree names a wrong path for one outside it (or
deeper). Each output must include the header it was made from, whichever
folder filled the cache first. Usage: moc_cache_test.py MOC
"""
import os
import re
import subprocess
import sys
import tempfile

CACHE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "moc_cache.py")
HEADER = """#pragma once
#include <QObject>
class Probe : public QObject {
    Q_OBJECT
};
"""


def run_cached(moc, source, build, header, cache):
    out = os.path.join(build, "autogen", "moc_probe.cpp")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    env = dict(os.environ, PELKO_MOC_CACHE=cache)
    # As AUTOMOC runs it: an entry is stored only with the dependency file.
    subprocess.run([sys.executable, "-S", CACHE, source, build, moc, "--output-dep-file", "-o", out, header], env=env,
                   check=True, timeout=120)
    return out


def included_header(out):
    with open(out, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'#include "(.*probe\.h)"', line)
            if m:
                return os.path.normpath(os.path.join(os.path.dirname(out), m.group(1)))
    return None


def main():
    moc = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "src")
        header = os.path.join(source, "client", "probe.h")
        os.makedirs(os.path.dirname(header))
        with open(header, "w", encoding="utf-8") as f:
            f.write(HEADER)
        cache = os.path.join(tmp, "cache")
        # Inside the tree first (fills the cache), then outside and deeper, then inside again.
        builds = [os.path.join(source, "build"), os.path.join(tmp, "elsewhere", "deep", "build"),
                  os.path.join(source, "build")]
        for build in builds:
            out = run_cached(moc, source, build, header, cache)
            seen = included_header(out)
            if seen != os.path.normpath(header):
                failures.append(f"{build}: the output includes {seen}, not {header}")
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
