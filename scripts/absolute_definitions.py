#!/usr/bin/env python3
"""Lists compile definitions that hold a folder of the tree or the build, or a
program's path: such a value differs in every clone, so the files compiled with
it miss ccache in CI after the developer's own build of the same commit. Those
paths go through pelko_test_paths (cmake/test_paths.cmake) instead.
Exits 1 when it finds one."""
import re
import subprocess
import sys

ABSOLUTE = re.compile(
    r"\$\{(PROJECT_SOURCE_DIR|PROJECT_BINARY_DIR|CMAKE_SOURCE_DIR|CMAKE_BINARY_DIR|"
    r"CMAKE_CURRENT_SOURCE_DIR|CMAKE_CURRENT_BINARY_DIR)\}|\$<TARGET_FILE(_DIR)?:")
CALL = re.compile(r"(target_compile_definitions|add_compile_definitions|add_definitions)\s*\(((?:[^()]|\([^()]*\))*)\)",
                  re.S)


def main() -> int:
    files = subprocess.run(["git", "ls-files", "*CMakeLists.txt", "*.cmake"], capture_output=True, text=True,
                           check=True).stdout.split()
    found = 0
    for path in files:
        text = open(path, encoding="utf-8").read()
        for call in CALL.finditer(text):
            if ABSOLUTE.search(call.group(2)):
                line = text.count("\n", 0, call.start()) + 1
                print(f"{path}:{line}: {' '.join(call.group(0).split())}")
                found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
