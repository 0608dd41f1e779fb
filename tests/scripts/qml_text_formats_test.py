#!/usr/bin/env python3
"""The QML text format rule of scripts/checks over two fixtures: one whose marked
lines it must flag (file and line), one it must pass."""

import pathlib
import subprocess
import sys
import unittest

HERE = pathlib.Path(__file__).resolve().parent
RULE = HERE.parents[1] / "scripts" / "qml_text_formats.py"
FIXTURES = HERE / "fixtures" / "qml_text"


def run(*paths):
    return subprocess.run([sys.executable, str(RULE), *map(str, paths)], capture_output=True, text=True, check=False)


def marked_lines(path):
    return [n for n, line in enumerate(path.read_text().splitlines(), 1) if "// flagged" in line]


class QmlTextFormats(unittest.TestCase):
    def test_flags_each_text_that_shows_outside_text_in_the_default_format(self):
        fixture = FIXTURES / "OutsideText.qml"
        result = run(fixture)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        found = sorted(int(line.split(":")[1]) for line in result.stdout.splitlines())
        self.assertEqual(found, marked_lines(fixture), result.stdout)

    def test_passes_said_formats_and_constants(self):
        result = run(FIXTURES / "SaidFormats.qml")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
