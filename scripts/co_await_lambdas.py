#!/usr/bin/env python3
"""Finds every `co_await` whose operand holds a lambda expression.

GCC 12 destroys the closure of a lambda written inside a co_await's operand
twice (and a std::function made from it too): whatever the lambda captured by
value is freed twice once the awaited work ends. Build the task into a named
variable first, then await the variable:

    auto running = chain.run<int>([text] { return text.size(); });
    const int n = co_await running;

The operand ends at the `;` or `,` that closes it, or at the bracket that
closes the one around it.

Usage: co_await_lambdas.py PATH...  (files, or folders searched for C++ files)
Prints "<file>:<line>: a lambda inside co_await ..." for each finding and exits
1 when there is any.
"""

import re
import sys

from swallowed_catches import blank_comments_and_literals, report

CO_AWAIT = re.compile(r"\bco_await\b")
OPENERS, CLOSERS = "([{", ")]}"
# What may stand before a lambda's `[`; before a subscript's stands a name or a closing bracket.
BEFORE_LAMBDA = set("(,={;:?!&|<>+-*/%") | {""}
AFTER_CAPTURES = re.compile(r"\s*(?:\(|\{|mutable\b|->|<|constexpr\b|noexcept\b)")


def operand_end(text: str, start: int) -> int:
    depth, j = 0, start
    while j < len(text):
        c = text[j]
        if c in OPENERS:
            depth += 1
        elif c in CLOSERS:
            depth -= 1
            if depth < 0:
                return j
        elif c in ";," and depth == 0:
            return j
        j += 1
    return j


def captures_end(text: str, start: int) -> int:
    """The index just past the `]` that closes the `[` at start."""
    depth, j = 0, start
    while j < len(text):
        if text[j] == "[":
            depth += 1
        elif text[j] == "]":
            depth -= 1
            if depth == 0:
                return j + 1
        j += 1
    return j


def holds_lambda(operand: str) -> bool:
    for i, c in enumerate(operand):
        if c != "[" or operand.startswith("[[", i) or (i > 0 and operand[i - 1] == "["):
            continue
        before = operand[:i].rstrip()[-1:]
        if before not in BEFORE_LAMBDA:
            continue
        if AFTER_CAPTURES.match(operand, captures_end(operand, i)):
            return True
    return False


def findings(path):
    """Line numbers of the co_awaits of one file whose operand holds a lambda."""
    text = blank_comments_and_literals(path.read_text(encoding="utf-8", errors="replace"))
    for m in CO_AWAIT.finditer(text):
        if holds_lambda(text[m.end():operand_end(text, m.end())]):
            yield text.count("\n", 0, m.start()) + 1


def main(argv):
    return report(argv, __doc__, findings,
                  "a lambda inside co_await: bind the task to a named variable, then await it")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
