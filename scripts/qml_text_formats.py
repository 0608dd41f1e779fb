#!/usr/bin/env python3
"""Finds QML texts that would read outside text as markup.

A Text, Label or ToolTip left at its default format (automatic) shows a string
that looks like markup as rich text: tags are obeyed and images are fetched.
Every such element that shows something other than a constant (a string
literal, a catalogue text) must say its format (`textFormat`; a ToolTip its
own `contentItem`), and an attached `ToolTip.text` may only be constant.
A component whose root is one of them and that takes its text from its users
counts as showing outside text.

Usage: qml_text_formats.py <folder or file>...  Exits 1 with the findings."""

import re
import sys
from pathlib import Path

TYPES = {"Text", "Label", "ToolTip"}
CONSTANT = re.compile(
    r"""^(?:
        "(?:[^"\\]|\\.)*"            # a string literal
      | '(?:[^'\\]|\\.)*'
      | L10n\.[A-Za-z_]\w*           # a catalogue text
      | qsTr\("(?:[^"\\]|\\.)*"\)
    )$""",
    re.X,
)


def strip_comments(text):
    """The text with comments blanked and string contents kept, lines unchanged."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c in "\"'`":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


class Block:
    def __init__(self, type_name, line, depth):
        self.type = type_name
        self.line = line
        self.depth = depth
        self.props = {}  # name -> (value, line)


def object_blocks(text):
    """Every object declaration `Type {` with the properties bound directly in it."""
    blocks, stack = [], []
    depth = 0
    line = 1
    opener = re.compile(r"(?:^|[\s;:])((?:[A-Za-z_]\w*\.)*[A-Z]\w*)\s*\{$")
    i = 0
    current = ""
    while i < len(text):
        c = text[i]
        if c in "\"'`":
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            current += text[i : j + 1]
            line += text[i : j + 1].count("\n")
            i = j + 1
            continue
        if c == "{":
            m = opener.search(current.rstrip() + "{")
            if m:
                # `contentItem: Text {`: the owner binds that property to an object.
                record(stack, current[: m.start(1)] + "object", line)
                name = m.group(1).split(".")[-1]
                block = Block(name, line, depth + 1)
                stack.append(block)
                blocks.append(block)
            else:
                # A binding whose value is a block: never a constant.
                record(stack, current + "{ }", line)
                stack.append(None)
            depth += 1
            current = ""
        elif c == "}":
            record(stack, current, line)
            depth -= 1
            if stack:
                stack.pop()
            current = ""
        elif c == "\n":
            record(stack, current, line)
            current = ""
            line += 1
        elif c == ";":
            record(stack, current, line)
            current = ""
        else:
            current += c
        i += 1
    return blocks


BINDING = re.compile(r"^\s*(?:readonly\s+)?(?:property\s+\w+\s+)?([A-Za-z_][\w.]*)\s*:\s*(.*?)\s*$")


def record(stack, statement, line):
    if not stack or stack[-1] is None:
        return
    owner = stack[-1]
    m = BINDING.match(statement)
    if m and m.group(2):
        owner.props.setdefault(m.group(1), (m.group(2), line))


def findings(path):
    text = strip_comments(path.read_text(encoding="utf-8"))
    out = []
    blocks = object_blocks(text)
    root = blocks[0] if blocks else None
    for block in blocks:
        attached = block.props.get("ToolTip.text")
        if attached and not CONSTANT.match(attached[0]):
            out.append((attached[1], "ToolTip.text shows outside text: give an explicit ToolTip with a plain contentItem"))
        if block.type not in TYPES:
            continue
        has_format = "textFormat" in block.props or (block.type == "ToolTip" and "contentItem" in block.props)
        if has_format:
            continue
        shown = block.props.get("text")
        if shown is None:
            if block is root:
                out.append((block.line, f"{block.type} takes its text from its users without a textFormat"))
            continue
        if not CONSTANT.match(shown[0]):
            out.append((block.line, f"{block.type} shows '{shown[0][:60]}' without a textFormat"))
    return out


def main(args):
    found = 0
    for arg in args or ["client"]:
        base = Path(arg)
        files = [base] if base.is_file() else sorted(base.rglob("*.qml"))
        for path in files:
            for line, why in findings(path):
                print(f"{path}:{line}: {why}")
                found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
