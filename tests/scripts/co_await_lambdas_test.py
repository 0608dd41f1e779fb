#!/usr/bin/env python3
"""The lambda-inside-co_await rule of scripts/checks over two fixtures: one whose
marked awaits it must flag (file and line), one it must pass."""

import pathlib
import subprocess
import sys
import unittest

HERE = pathlib.Path(__file__).resolve().parent
RULE = HERE.parents[1] / "scripts" / "co_await_lambdas.py"
FIXTURES = HERE / "fixtures" / "co_await"


def run(*paths):
    return subprocess.run([sys.executable, str(RULE), *map(str, paths)], capture_output=True, text=True, check=False)


def marked_lines(path):
    return [n for n, line in enumerate(path.read_text().splitlines(), 1) if line.rstrip().endswith("// flagged")]


class CoAwaitLambdas(unittest.TestCase):
    def test_flags_each_await_that_holds_a_lambda_by_file_and_line(self):
        fixture = FIXTURES / "lambda_inside.cpp"
        result = run(fixture)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        found = [int(line.split(":")[1]) for line in result.stdout.splitlines()]
        self.assertEqual(found, marked_lines(fixture), result.stdout)
        self.assertTrue(all(line.startswith(f"{fixture}:") for line in result.stdout.splitlines()))

    def test_passes_named_tasks_and_lookalikes(self):
        result = run(FIXTURES / "named_first.cpp")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")

    def test_a_folder_is_searched_and_one_finding_fails_it_all(self):
        result = run(FIXTURES)
        self.assertEqual(result.returncode, 1)
        self.assertNotIn("named_first.cpp", result.stdout)
        self.assertEqual(len(result.stdout.splitlines()), len(marked_lines(FIXTURES / "lambda_inside.cpp")))


if __name__ == "__main__":
    unittest.main()
