#!/usr/bin/env python3
"""Every test of a folder's test program runs in exactly one CTest entry.

A folder's test groups link into one program and each entry keeps only the
tests defined in its own files (--pelko_files). A test defined in a file no
group names (a header, a file moved without its CMake line) would run
nowhere and nothing would fail; one in a file two groups share would run
twice. An entry that narrows its group with a --gtest_filter of its own (a
view test's pictures run) is a second run of tests counted already.
Usage: test_groups_test.py BUILD_DIR
"""
import collections
import json
import os
import subprocess
import sys


def test_files(program):
    """Each test of the program with the file that defines it."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([program, "--pelko_list_files"], capture_output=True, text=True, env=env,
                         timeout=60, check=True).stdout
    return [line.split("\t", 1) for line in out.splitlines() if "\t" in line]


def same_file(seen, named):
    """The rule of testing/support/test_group.cpp: the file as the compiler saw
    it ends with the named path, at a folder boundary."""
    return seen == named or seen.endswith("/" + named)


def main():
    build = sys.argv[1]
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True, text=True,
                           check=True).stdout
    groups = collections.defaultdict(list)
    for test in json.loads(shown)["tests"]:
        command = test.get("command") or []
        narrowed = any(arg.startswith("--gtest_filter=") for arg in command[2:])
        if len(command) >= 2 and command[1].startswith("--pelko_files=") and not narrowed:
            groups[command[0]].append((test["name"], command[1]))
    if not groups:
        print("no folder program found")
        return 1
    faults = []
    for program, entries in sorted(groups.items()):
        tests = test_files(program)
        runs = collections.Counter()
        for name, argument in entries:
            named = argument.split("=", 1)[1].split(",")
            mine = [test for test, seen in tests if any(same_file(seen, n) for n in named)]
            if not mine:
                faults.append(f"{name}: runs no test")
            runs.update(mine)
        for test, _ in tests:
            if runs[test] != 1:
                faults.append(f"{os.path.basename(program)}: {test} runs in {runs[test]} entries")
    for fault in faults:
        print(fault)
    print(f"{len(groups)} programs, {sum(len(e) for e in groups.values())} entries, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
