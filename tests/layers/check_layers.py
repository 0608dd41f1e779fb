#!/usr/bin/env python3
"""Checks that each layer of the client includes only its own headers and those
of the layers it uses (directly or through them).

usage: check_layers.py <layers.txt written by the build> <client source folder>

A project header ("folder/file.h" under the client folder) that belongs to no
layer, or to a layer the including one does not use, is a finding. Headers
generated into the build tree are left out.

A folder says its layer: every file of one folder (not counting its
sub-folders) belongs to the same layer, except in the folders of SHARED_FOLDERS.
"""
import os
import re
import sys

# Folders whose files feed two layers, and why.
SHARED_FOLDERS = {
    # The desktop shell owns the state these views show (it outlives the views
    # and the shell's managers write it); each state sits beside the QML that
    # shows it.
    "views/header": {"pelko_shell", "pelko_screens"},
    "views/links": {"pelko_shell", "pelko_screens"},
    "views/sidebar": {"pelko_shell", "pelko_screens"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_map(path):
    layers = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition(" ")
            if key == "layer":
                current = layers.setdefault(value, {"uses": [], "sources": [], "dir": ""})
            elif key == "dir":
                current["dir"] = value
            elif key == "uses":
                current["uses"] = value.split()
            elif key == "sources":
                current["sources"] = [s for s in value.split(";") if s]
    return layers


def main():
    layer_map, client = sys.argv[1], os.path.realpath(sys.argv[2])
    layers = read_map(layer_map)
    owner = {}
    for name, layer in layers.items():
        for src in layer["sources"]:
            path = os.path.realpath(os.path.join(layer["dir"], src))
            if path.startswith(client + os.sep):
                owner[os.path.relpath(path, client)] = name

    def reachable(name, seen=None):
        seen = set() if seen is None else seen
        if name not in seen:
            seen.add(name)
            for used in layers.get(name, {}).get("uses", []):
                reachable(used, seen)
        return seen

    findings = []
    folders = {}
    for rel, name in owner.items():
        folders.setdefault(os.path.dirname(rel), set()).add(name)
    for folder, names in sorted(folders.items()):
        if len(names) > 1 and names != SHARED_FOLDERS.get(folder):
            findings.append(f"{folder}/: files of {len(names)} layers ({', '.join(sorted(names))}); "
                            "a folder holds one layer's files")
    for rel, name in sorted(owner.items()):
        allowed = reachable(name)
        with open(os.path.join(client, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for header in INCLUDE.findall(text):
            if not os.path.exists(os.path.join(client, header)):
                continue  # generated, or not a client header
            target = owner.get(os.path.normpath(header))
            if target is None:
                findings.append(f"{rel}: includes {header}, which no layer lists")
            elif target not in allowed:
                findings.append(f"{rel} ({name}): includes {header} of {target}, a layer it does not use")
    unlisted = []
    for root, _, files in os.walk(client):
        for file in files:
            if file.endswith((".cpp", ".h")):
                rel = os.path.relpath(os.path.join(root, file), client)
                if rel not in owner:
                    unlisted.append(rel)
    for rel in sorted(unlisted):
        findings.append(f"{rel}: listed in no layer")
    for line in findings:
        print(line)
    print(f"{len(owner)} files in {len(layers)} layers, {len(findings)} finding(s)")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
