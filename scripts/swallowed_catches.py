#!/usr/bin/env python3
"""Finds every `catch (...)` whose block neither logs nor hands the exception on.

A catch-all that only returns a fallback turns any fault of the code it guards
(a hook's logic error, an exhausted allocator) into an ordinary answer that
nobody ever hears of. Its block must do at least one of:
  - log it: logCaught(...), reportCaught(...), a CommonPrint log call, or a
    file's own log function (log(...), gwLog(...), qWarning() ...);
  - rethrow it, or throw in its place;
  - keep it for later: std::current_exception() (handled after the block,
    where a coroutine may wait).
A try block that rethrows an exception it was handed (std::rethrow_exception)
only asks what that exception is: its catch-all swallows nothing.

Usage: swallowed_catches.py PATH...  (files, or folders searched for C++ files)
Prints "<file>:<line>: catch (...) neither logs nor rethrows" for each finding
and exits 1 when there is any.
"""

import pathlib
import re
import sys

SUFFIXES = {".cpp", ".cc", ".cxx", ".h", ".hpp", ".hxx"}

TRY = re.compile(r"\btry\s*\{")
CATCH = re.compile(r"\s*catch\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)\s*\{")
HANDLED = re.compile(
    r"\blogCaught\s*\("
    r"|\breportCaught\s*\("
    r"|\bCommonPrint\s*::\s*instance\s*\(\s*\)\s*\.\s*log\w*\s*\("
    r"|\bCommonPrint\s*::\s*log\w*\s*\("
    r"|\blog(?:[A-Z_]\w*)?\s*\("
    r"|\b\w+Log\s*\("
    r"|\bq(?:Warning|Critical|Fatal)\s*\("
    r"|\bthrow\b"
    r"|\brethrow_exception\s*\("
    r"|\bcurrent_exception\s*\("
)


def blank_comments_and_literals(text: str) -> str:
    """The text with comments and string/character literals blanked out
    (newlines kept), so that braces and names inside them count for nothing."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == '"' and re.search(r'\b[uUL8]*R$', text[max(0, i - 3):i]):
            m = re.match(r'"([^()\\\s]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum() and \
                    re.search(r"\b\d[\w']*$", text[:i]):
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + (c if j - i >= 2 else ""))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def block_end(text: str, start: int) -> int:
    """The index just past the brace that closes the block opened before start."""
    depth, j = 1, start
    while j < len(text) and depth:
        if text[j] == "{":
            depth += 1
        elif text[j] == "}":
            depth -= 1
        j += 1
    return j


def findings(path: pathlib.Path):
    """Line numbers of the swallowing catch-alls of one file."""
    text = blank_comments_and_literals(path.read_text(encoding="utf-8", errors="replace"))
    for t in TRY.finditer(text):
        body_end = block_end(text, t.end())
        inspects = "rethrow_exception" in text[t.end():body_end]
        j = body_end
        while (m := CATCH.match(text, j)) is not None:
            j = block_end(text, m.end())
            if m.group(1).strip() != "..." or inspects:
                continue
            if not HANDLED.search(text[m.end():j]):
                yield text.count("\n", 0, m.start() + len(m.group(0)) - len(m.group(0).lstrip())) + 1


def sources(paths):
    for p in map(pathlib.Path, paths):
        if p.is_dir():
            yield from sorted(f for f in p.rglob("*") if f.suffix in SUFFIXES and f.is_file())
        elif p.is_file():
            yield p


def report(argv, doc, find, message):
    """Runs one rule over the files and folders named: prints each finding, exits 1 when there is one."""
    if not argv:
        print(doc.strip(), file=sys.stderr)
        return 2
    found = 0
    for f in sources(argv):
        for line in find(f):
            print(f"{f}:{line}: {message}")
            found += 1
    return 1 if found else 0


def main(argv):
    return report(argv, __doc__, findings, "catch (...) neither logs nor rethrows (logCaught/reportCaught, common/caught.h)")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
