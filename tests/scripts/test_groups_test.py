#!/usr/bin/env python3
"""Every test of a folder's test program runs in exactly one CTest entry.

A folder's test groups link into one program and each entry keeps only the
tests defined in its own files (--pelko_files). A test defined in a file no
group names (a header, a file moved without its CMake line) would run
nowhere and nothing would fail; one in a file two groups share would run
twice. An entry that narrows its group with a --gtest_filter of its own (a
view test's pictures run) is a second run of tests counted already: it must
run exactly its group's tests that the filter names, not those of the
folder's other groups.
Usage: test_groups_test.py BUILD_DIR
"""
import collections
import fnmatch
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


def listed_tests(command):
    """The tests an entry's command would run, as GoogleTest lists them."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run(command + ["--gtest_list_tests"], capture_output=True, text=True, env=env,
                         timeout=60, check=True).stdout
    found, suite = set(), ""
    for line in out.splitlines():
        if not line.startswith(" ") and line.endswith("."):
            suite = line
        elif line.startswith("  "):
            found.add(suite + line.split()[0])
    return found


def filter_matches(pattern, name):
    """GoogleTest's filter: positive patterns, then '-' and negative ones."""
    positive, _, negative = pattern.partition("-")
    matched = not positive or any(fnmatch.fnmatchcase(name, p) for p in positive.split(":"))
    return matched and not any(fnmatch.fnmatchcase(name, p) for p in negative.split(":") if p)


def narrowed_faults(name, command):
    named = command[1].split("=", 1)[1].split(",")
    pattern = next(arg.split("=", 1)[1] for arg in command[2:] if arg.startswith("--gtest_filter="))
    expected = {test for test, seen in test_files(command[0])
                if any(same_file(seen, n) for n in named) and filter_matches(pattern, test)}
    runs = listed_tests(command)
    if not expected:
        return [f"{name}: its filter names no test of its group"]
    if runs != expected:
        return [f"{name}: runs {sorted(runs - expected)} beyond its group, misses {sorted(expected - runs)}"]
    return []


def main():
    build = sys.argv[1]
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True, text=True,
                           check=True).stdout
    groups = collections.defaultdict(list)
    narrowed = []
    for test in json.loads(shown)["tests"]:
        command = test.get("command") or []
        if len(command) < 2 or not command[1].startswith("--pelko_files="):
            continue
        if any(arg.startswith("--gtest_filter=") for arg in command[2:]):
            narrowed.append((test["name"], command))
        else:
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
    for name, command in narrowed:
        faults.extend(narrowed_faults(name, command))
    for fault in faults:
        print(fault)
    print(f"{len(groups)} programs, {sum(len(e) for e in groups.values())} entries, "
          f"{len(narrowed)} narrowed entries, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
