#!/usr/bin/env python3
"""Finds screens' own translation tables: a C++ file outside the message
catalogues that spells translations itself and picks one by the language's
code, or hands them to a function that does. Its languages drift from the catalogues' (Persian fell
back to English, a new language reads the old ones), and a language switch
reaches it only where someone remembered to ask again. Texts belong in
client/l10n/intl (schema.json and messages_*.json), read through
l10n::messageForKey or the generated accessors.

Usage: text_tables.py <folder>...; prints each table found and exits 1.
Files listed in KNOWN are the places whose texts are their own by design:
each holds the few texts its screen shows in Chinese, English, Japanese and
Russian (a few also Persian) and picks them by the language's code, with
English for every other language. Nothing else may join them; a listed file
that holds no table fails too, so the list never outlives its tables.
"""
import os
import re
import sys

# A comparison of a locale name with a language's code: startsWith(u"zh"_s),
# language == u"ja"_s, name == QStringLiteral("ru"); or the catalogues' own
# choice among four written languages, inlineText(locale, en, ja, ru, zh).
LANGUAGE_CHOICE = re.compile(
    r'(?:startsWith\s*\(|[=!]=\s*)\s*(?:u|QStringLiteral\(\s*)?"(?:zh|ja|ru|fa|en|de|fr|ko)(?:[_-][A-Za-z]+)?"'
    r'|\binlineText\s*\(')
# A text written in another script than Latin: Chinese, Japanese, Cyrillic,
# Arabic (Persian) or Korean characters inside a string literal.
FOREIGN_TEXT = re.compile(r'"[^"\n]*[\u0400-\u04ff\u0600-\u06ff\u3040-\u30ff\u4e00-\u9fff\uac00-\ud7af][^"\n]*"')

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
CATALOGUES = os.path.join("client", "l10n")
KNOWN: set[str] = {
    "client/application/boot/device_revocation.cpp",  # signed out on another device
    "client/application/boot/guest_warm_up.cpp",  # the guest line's notices
    "client/common/update/update_checker.cpp",  # the update check's notices
    "client/views/account/device_texts.cpp",  # the devices page
    "client/views/boot/region_texts.cpp",  # the region-unavailable page
    "client/views/checkin/checkin_texts.cpp",  # the daily check-in card
    "client/views/dashboard/selector/connection_trouble_model.cpp",  # connection repair
    "client/views/diagnostics/diagnostics_texts.cpp",  # the diagnostics page
    "client/views/login/login_texts.cpp",  # the sign-in and register screens' messages
}


# A function defined at a file's top level: its name before the parameters.
DEFINITION = re.compile(r"^[A-Za-z_][\w:<>,&*\s]*?\b([A-Za-z_]\w*)\s*\([^;]*$")


def sources(folders):
    for folder in folders:
        for base, _, files in os.walk(os.path.join(ROOT, folder)):
            rel_base = os.path.relpath(base, ROOT)
            if rel_base == CATALOGUES or rel_base.startswith(CATALOGUES + os.sep):
                continue
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(base, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    yield os.path.relpath(path, ROOT).replace(os.sep, "/"), f.read().splitlines()


def tables(folders):
    files = dict(sources(folders))
    found = {}
    choosers = set()
    for path, lines in files.items():
        choices = [n for n, line in enumerate(lines, 1) if LANGUAGE_CHOICE.search(line)]
        if not choices:
            continue
        if any(FOREIGN_TEXT.search(line) for line in lines):
            found[path] = choices[0]
        else:
            # One that takes texts to choose from: several of them on its first line.
            choosers.update(m.group(1) for line in lines
                            if (m := DEFINITION.match(line)) and line.count("QString") >= 3)
    calls = re.compile(r"\b(?:" + "|".join(map(re.escape, sorted(choosers))) + r")\s*\(") if choosers else None
    for path, lines in files.items():
        if path in found or calls is None:
            continue
        for n, line in enumerate(lines, 1):
            if calls.search(line) and any(FOREIGN_TEXT.search(l) for l in lines):
                found[path] = n
                break
    return found


def main(argv):
    found = tables(argv[1:] or ["client"])
    status = 0
    for path, line in sorted(found.items()):
        if path not in KNOWN:
            print(f"{path}:{line}: a translation table of its own; put its texts in the catalogues")
            status = 1
    for path in sorted(KNOWN - set(found)):
        if os.path.exists(os.path.join(ROOT, path)) or not argv[1:]:
            print(f"{path}: listed in scripts/text_tables.py but holds no table now; take it off the list")
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
