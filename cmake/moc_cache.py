#!/usr/bin/env python3
"""Runs moc through a cache shared by every build folder of the tree.

ccache does not cover moc, and a clean clone ran it anew for every header
(about 3.4 of a warm 2-core build's 22 step-minutes, the screens library's
autogen step alone ~110 s on its critical path). An entry is found by moc's
version, its options and the header's and predefined macros' text, with the
source and build roots written as placeholders so another clone hits it. A
key keeps an entry per text of the files of the tree that a run read (moc
follows includes for their macros); one is used only when each of those files
still has the text it had. Headers outside the tree
(Qt, the C++ library) change only with the packages, and moc with them.

Usage: moc_cache.py SOURCE_ROOT BUILD_ROOT MOC [moc arguments...]
The cache lives in $PELKO_MOC_CACHE, else beside ccache's ($CCACHE_DIR/../
pelko-moc), else ~/.cache/pelko-moc. PELKO_MOC_CACHE=off runs moc directly.
"""
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import time

SRC_MARK = "@PELKO_SOURCE@"
BUILD_MARK = "@PELKO_BUILD@"
# An entry unused this long goes at the next prune.
MAX_AGE_S = 30 * 24 * 3600


def cache_dir(variable="PELKO_MOC_CACHE", name="pelko-moc"):
    """$variable, else the folder `name` beside ccache's, else ~/.cache/name."""
    explicit = os.environ.get(variable)
    if explicit:
        return explicit
    ccache = os.environ.get("CCACHE_DIR")
    if ccache:
        return os.path.join(os.path.dirname(os.path.abspath(ccache)), name)
    return os.path.join(os.path.expanduser("~"), ".cache", name)


def file_digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


class Roots:
    def __init__(self, source, build):
        # The build folder usually sits inside the source tree: replace it first.
        self.pairs = [(os.path.abspath(build), BUILD_MARK), (os.path.abspath(source), SRC_MARK)]

    def hide(self, text):
        for path, mark in self.pairs:
            text = text.replace(path, mark)
        return text

    def show(self, text):
        for path, mark in self.pairs:
            text = text.replace(mark, path)
        return text

    def layout(self):
        """Where the source root lies from the build root: moc writes the
        header's include relative to its output, so a build folder placed
        elsewhere (outside the tree, or deeper) needs entries of its own."""
        return os.path.relpath(self.pairs[1][0], self.pairs[0][0])

    def inside(self, path):
        return any(path == p or path.startswith(p + os.sep) for p, _ in self.pairs)


def parse(args):
    """The output, the header, and which side files moc writes."""
    out = None
    source = None
    skip_next = False
    for i, a in enumerate(args):
        if skip_next:
            skip_next = False
            continue
        if a == "-o":
            out = args[i + 1]
            skip_next = True
        elif a in ("--include", "-f", "-b", "--output-json-file"):
            skip_next = True
        elif not a.startswith("-"):
            source = a
    return out, source


def dependency_list(dep_file, roots):
    """Files of the tree a run read, from moc's make-style dependency file."""
    with open(dep_file, encoding="utf-8") as f:
        text = f.read().replace("\\\n", " ")
    _, _, deps = text.partition(": ")
    paths = []
    for token in deps.split():
        if roots.inside(token):
            paths.append(token)
    return paths


def run_moc(moc, args):
    return subprocess.run([moc] + args).returncode


def main():
    if len(sys.argv) < 4:
        sys.stderr.write("moc_cache.py: usage: SOURCE_ROOT BUILD_ROOT MOC [args]\n")
        return 2
    roots = Roots(sys.argv[1], sys.argv[2])
    moc = sys.argv[3]
    args = sys.argv[4:]
    out, source = parse(args)
    if os.environ.get("PELKO_MOC_CACHE") == "off" or not out or not source or not os.path.isfile(source):
        return run_moc(moc, args)

    side = []
    if "--output-dep-file" in args:
        side.append(".d")
    if "--output-json" in args:
        side.append(".json")

    key = hashlib.sha256()
    st = os.stat(moc)
    key.update(f"{moc}\0{st.st_size}\0{st.st_mtime_ns}\0".encode())
    key.update(roots.hide("\0".join(args)).encode())
    key.update(b"\0layout\0" + roots.layout().encode())
    key.update(b"\0source\0" + file_digest(source).encode())
    # moc's view of the compiler: the predefined macros file.
    for i, a in enumerate(args):
        if a == "--include" and i + 1 < len(args) and os.path.isfile(args[i + 1]):
            key.update(b"\0predefs\0" + file_digest(args[i + 1]).encode())
    root = cache_dir()
    entry = os.path.join(root, key.hexdigest()[:2], key.hexdigest())

    # One key may hold several entries, one per text of the files the header
    # includes: worktrees that change a shared header (enum/enums.h) beside one
    # another each keep theirs, where one entry per key missed for all but the
    # first to store it.
    for variant in variants(entry):
        if restore(variant, out, side, roots):
            return 0
    rc = run_moc(moc, args)
    if rc == 0:
        try:
            store(entry, out, side, roots)
        except OSError as e:
            sys.stderr.write(f"moc_cache.py: not stored ({e})\n")
    return rc


def variants(entry):
    """The entries stored under a key, the last used first."""
    shard, name = os.path.split(entry)
    try:
        names = [n for n in os.listdir(shard) if n == name or n.startswith(name + "-")]
    except OSError:
        return []
    found = []
    for n in names:
        try:
            found.append((os.stat(os.path.join(shard, n, "manifest.json")).st_mtime, os.path.join(shard, n)))
        except OSError:
            continue
    return [path for _, path in sorted(found, reverse=True)]


def restore(entry, out, side, roots):
    manifest_path = os.path.join(entry, "manifest.json")
    try:
        with open(manifest_path, encoding="utf-8") as f:
            manifest = json.load(f)
        for hidden, digest in manifest["inputs"]:
            path = roots.show(hidden)
            if not os.path.isfile(path) or file_digest(path) != digest:
                return False
        outputs = {"": out}
        for suffix in side:
            outputs[suffix] = out + suffix
        for suffix, path in outputs.items():
            with open(os.path.join(entry, "out" + suffix), encoding="utf-8") as f:
                text = roots.show(f.read())
            write_atomically(path, text)
        os.utime(manifest_path)
        return True
    except (OSError, ValueError, KeyError):
        return False


def store(entry, out, side, roots):
    inputs = []
    if ".d" in side:
        for path in dependency_list(out + ".d", roots):
            inputs.append([roots.hide(path), file_digest(path)])
    else:
        # Without moc's list of what it read, only the header itself is known:
        # keep no entry rather than one that could miss a changed include.
        return
    entry += "-" + hashlib.sha256(json.dumps(inputs).encode()).hexdigest()[:16]
    os.makedirs(os.path.dirname(entry), exist_ok=True)
    staging = tempfile.mkdtemp(dir=os.path.dirname(entry))
    for suffix in [""] + side:
        with open(out + suffix, encoding="utf-8") as f:
            text = roots.hide(f.read())
        with open(os.path.join(staging, "out" + suffix), "w", encoding="utf-8") as f:
            f.write(text)
    with open(os.path.join(staging, "manifest.json"), "w", encoding="utf-8") as f:
        json.dump({"inputs": inputs}, f)
    try:
        os.rename(staging, entry)
    except OSError:
        # Another build stored the same entry first.
        for name in os.listdir(staging):
            os.remove(os.path.join(staging, name))
        os.rmdir(staging)
    prune_now_and_then(os.path.dirname(os.path.dirname(entry)))


def prune_now_and_then(root, files_only=False):
    """Once a day, drops entries unused for MAX_AGE_S (an entry is a folder,
    or with files_only a single file)."""
    stamp = os.path.join(root, "pruned")
    now = time.time()
    try:
        if now - os.stat(stamp).st_mtime < 24 * 3600:
            return
    except OSError:
        pass
    os.makedirs(root, exist_ok=True)
    with open(stamp, "w", encoding="utf-8"):
        pass
    for shard in os.listdir(root):
        shard_dir = os.path.join(root, shard)
        if not os.path.isdir(shard_dir):
            continue
        for name in os.listdir(shard_dir):
            entry = os.path.join(shard_dir, name)
            try:
                if files_only:
                    if now - os.stat(entry).st_mtime > MAX_AGE_S:
                        os.remove(entry)
                elif now - os.stat(os.path.join(entry, "manifest.json")).st_mtime > MAX_AGE_S:
                    for f in os.listdir(entry):
                        os.remove(os.path.join(entry, f))
                    os.rmdir(entry)
            except OSError:
                continue


def write_atomically(path, text):
    folder = os.path.dirname(path) or "."
    os.makedirs(folder, exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=folder)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


if __name__ == "__main__":
    sys.exit(main())
