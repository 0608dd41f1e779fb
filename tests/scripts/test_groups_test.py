#!/usr/bin/env python3
"""Every test of a folder's test program runs in exactly one CTest entry.

A folder's test groups link into one program and each entry keeps only the
tests defined in its own files (--pelko_files). A test defined in a file no
group names (a header, a file moved without its CMake line) would run
nowhere and nothing would fail; one in a file two groups share would run
twice. Usage: test_groups_test.py BUILD_DIR
"""
import collections
import json
import os
import subprocess
import sys


def listed(command):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run(command + ["--gtest_list_tests"], capture_output=True, text=True, env=env,
                         timeout=60, check=True).stdout
    names = []
    suite = ""
    for line in out.splitlines():
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            names.append(suite + line.split("#")[0].strip())
    return names


def main():
    build = sys.argv[1]
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True, text=True,
                           check=True).stdout
    groups = collections.defaultdict(list)
    for test in json.loads(shown)["tests"]:
        command = test.get("command") or []
        if len(command) >= 2 and command[1].startswith("--pelko_files="):
            groups[command[0]].append((test["name"], command[1]))
    if not groups:
        print("no folder program found")
        return 1
    faults = []
    for program, entries in sorted(groups.items()):
        everything = collections.Counter(listed([program]))
        seen = collections.Counter()
        for name, files in entries:
            mine = listed([program, files])
            if not mine:
                faults.append(f"{name}: runs no test")
            seen.update(mine)
        for test, count in sorted(everything.items()):
            if seen[test] != count:
                faults.append(f"{os.path.basename(program)}: {test} runs in {seen[test]} entries")
    for fault in faults:
        print(fault)
    print(f"{len(groups)} programs, {sum(len(e) for e in groups.values())} entries, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
