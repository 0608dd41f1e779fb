#!/usr/bin/env python3
"""The moc cache serves build folders anywhere, not only where it was filled.

moc writes the header's include relative to its output file, so an entry made
for a build folder inside the tree names a wrong path for one outside it (or
deeper). Each output must include the header it was made from, whichever
folder filled the cache first. And two trees whose header includes a file of
the tree with different texts (two worktrees changing a shared header) each
keep an entry: after one run in each, neither runs moc again.
Usage: moc_cache_test.py MOC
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


INCLUDING_HEADER = """#pragma once
#include <QObject>
#include "probe_text.h"
class Probe : public QObject {
    Q_OBJECT
    Q_CLASSINFO("text", PROBE_TEXT)
};
"""


def two_trees_keep_their_entries(moc, tmp):
    """moc runs once per tree, however often each tree builds after the other."""
    runs = os.path.join(tmp, "moc_runs")
    counting_moc = os.path.join(tmp, "counting_moc")
    with open(counting_moc, "w", encoding="utf-8") as f:
        f.write(f'#!/bin/sh\necho run >> "{runs}"\nexec "{moc}" "$@"\n')
    os.chmod(counting_moc, 0o755)
    cache = os.path.join(tmp, "shared_cache")
    trees = []
    for name in ("one", "two"):
        source = os.path.join(tmp, name)
        header = os.path.join(source, "client", "probe.h")
        os.makedirs(os.path.dirname(header))
        with open(header, "w", encoding="utf-8") as f:
            f.write(INCLUDING_HEADER)
        with open(os.path.join(source, "client", "probe_text.h"), "w", encoding="utf-8") as f:
            f.write(f'#define PROBE_TEXT "{name}"\n')
        trees.append((source, os.path.join(source, "build"), header))
    outputs = []
    for source, build, header in trees + trees + trees:
        with open(run_cached(counting_moc, source, build, header, cache), encoding="utf-8") as f:
            outputs.append(f.read())
    with open(runs, encoding="utf-8") as f:
        count = len(f.readlines())
    failures = []
    if count != 2:
        failures.append(f"two trees built three times each ran moc {count} times, not 2")
    if outputs[2:] != outputs[:2] * 2:
        failures.append("a tree was given the other tree's output")
    return failures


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
        failures += two_trees_keep_their_entries(moc, tmp)
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
