#!/usr/bin/env python3
"""Launches the build's custom commands; qmlcachegen's through a shared cache.

Every custom command of the build starts through this script (CMake's
RULE_LAUNCH_CUSTOM). Anything but qmlcachegen is run as it is. qmlcachegen
ran once for each of ~280 QML files in every clean clone (~0.5 s each, ccache
does not cover it), and its output differs from one build folder to the next,
so even the compiles of its sources missed ccache there. An entry is found by
qmlcachegen's version, its options with the source and build roots written as
placeholders, the QML file's text, and the text of every QML file, type
description, module index and resource list of the tree it may read for
types (its import folders, its module's folder, its resource lists). Files
outside the tree (Qt's own modules) change only with the packages, and
qmlcachegen with them.

Usage: qmlcachegen_cache.py SOURCE_ROOT BUILD_ROOT COMMAND [ARGS...]
The cache lives in $PELKO_QMLCACHEGEN_CACHE, else beside ccache's
($CCACHE_DIR/../pelko-qmlcachegen), else ~/.cache/pelko-qmlcachegen.
PELKO_QMLCACHEGEN_CACHE=off runs qmlcachegen directly.
"""
import hashlib
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from moc_cache import Roots, file_digest, prune_now_and_then, write_atomically  # noqa: E402
from moc_cache import cache_dir as shared_cache_dir  # noqa: E402

TYPE_FILES = (".qml", ".qmltypes", ".js", ".mjs", ".qrc")


def cache_dir():
    return shared_cache_dir("PELKO_QMLCACHEGEN_CACHE", "pelko-qmlcachegen")


def folders_read(args, roots):
    """The tree's folders qmlcachegen may read types from, and its resource lists."""
    folders = []
    files = []
    for i, a in enumerate(args[:-1]):
        value = args[i + 1]
        if a == "-I":
            folders.append(value)
        elif a == "-i":
            folders.append(os.path.dirname(value))
        elif a == "--resource":
            files.append(value)
    return [f for f in folders if roots.inside(os.path.abspath(f))], files


def world_digest(folders, files, roots):
    h = hashlib.sha256()
    seen = []
    for folder in folders:
        for base, dirs, names in os.walk(folder):
            dirs.sort()
            for name in sorted(names):
                if name == "qmldir" or name.endswith(TYPE_FILES):
                    seen.append(os.path.join(base, name))
    seen.extend(files)
    for path in sorted(set(seen)):
        # Resource lists and module indexes the build writes name files by
        # their absolute paths: compare them with the roots hidden.
        with open(path, "rb") as f:
            text = roots.hide(f.read().decode("utf-8", "surrogateescape")).encode("utf-8", "surrogateescape")
        h.update(roots.hide(path).encode() + b"\0" + hashlib.sha256(text).hexdigest().encode() + b"\0")
    return h.hexdigest()


def cached_qmlcachegen(roots, command):
    args = command[1:]
    try:
        out = args[args.index("-o") + 1]
    except (ValueError, IndexError):
        return None
    source = args[-1]
    if not os.path.isfile(source):
        return None
    folders, files = folders_read(args, roots)
    key = hashlib.sha256()
    st = os.stat(command[0])
    key.update(f"{command[0]}\0{st.st_size}\0{st.st_mtime_ns}\0".encode())
    key.update(roots.hide("\0".join(args)).encode())
    key.update(b"\0layout\0" + roots.layout().encode())
    key.update(b"\0source\0" + file_digest(source).encode())
    key.update(b"\0world\0" + world_digest(folders, files, roots).encode())
    digest = key.hexdigest()
    entry = os.path.join(cache_dir(), digest[:2], digest)
    try:
        with open(entry, encoding="utf-8") as f:
            write_atomically(out, roots.show(f.read()))
        os.utime(entry)
        return 0
    except OSError:
        pass
    rc = os.spawnv(os.P_WAIT, command[0], command)
    if rc == 0:
        try:
            with open(out, encoding="utf-8") as f:
                text = roots.hide(f.read())
            os.makedirs(os.path.dirname(entry), exist_ok=True)
            fd, tmp = tempfile.mkstemp(dir=os.path.dirname(entry))
            with os.fdopen(fd, "w", encoding="utf-8") as f:
                f.write(text)
            os.replace(tmp, entry)
            prune_now_and_then(cache_dir(), files_only=True)
        except OSError as e:
            sys.stderr.write(f"qmlcachegen_cache.py: not stored ({e})\n")
    return rc


def main():
    if len(sys.argv) < 4:
        sys.stderr.write("qmlcachegen_cache.py: usage: SOURCE_ROOT BUILD_ROOT COMMAND [ARGS...]\n")
        return 2
    roots = Roots(sys.argv[1], sys.argv[2])
    command = sys.argv[3:]
    if os.path.basename(command[0]) == "qmlcachegen" and os.environ.get("PELKO_QMLCACHEGEN_CACHE") != "off":
        rc = cached_qmlcachegen(roots, command)
        if rc is not None:
            return rc
    os.execvp(command[0], command)


if __name__ == "__main__":
    sys.exit(main())
