#!/usr/bin/python3
"""Switch the language live and from the system's list. Chosen on the
dashboard, Persian renames the screens at once and mirrors them (the rail on
the right), and stays so after a restart; English puts the rail back on the
left. Following the system, the client matches the system's list against the
languages it has: Hong Kong then Taiwan gets Traditional Chinese, Hong Kong
alone Simplified, a list that starts with a language it lacks the next one it
has (or English), and Persian is mirrored there too. The language dialog
takes the window's direction: in Persian each row's radio is drawn right of
its label, in English left of it."""
import re

import journey
from screen import checked

DASHBOARD = {"en": "Dashboard", "fa": "داشبورد", "zh_TW": "儀表板", "zh_CN": "仪表盘", "ja": "ダッシュボード"}
LANGUAGE = {"en": "Language", "fa": "زبان"}
MIRRORED = {"fa"}

# (the system's list as LANGUAGE gives it, the language the screens speak)
SYSTEM_LISTS = [
    ("zh_HK:zh_TW", "zh_TW"),
    # Hong Kong alone: the supported Chinese of that language comes first.
    ("zh_HK:en_US", "zh_CN"),
    ("fr_FR:ja_JP", "ja"),
    ("fr_FR", "en"),
    ("fa_IR", "fa"),
]


def speaks(screen, language):
    """The screens are in the language, laid out in its direction."""
    tab = screen.find("page tab", DASHBOARD[language], limit=30)
    frame = screen.find("frame", "Pelko VPN")
    x, _, width, _ = screen.settled(frame)
    tx, _, tw, _ = screen.settled(tab)
    on_right = tx + tw / 2 > x + width / 2
    assert on_right == (language in MIRRORED), "the rail is on the %s in %s" % (
        "right" if on_right else "left", language)
    assert not screen.all("page tab", DASHBOARD["en"]) or language == "en", "English tabs left in %s" % language


def choose(screen, spoken, option):
    screen.press(DASHBOARD[spoken], role="page tab")
    screen.press(LANGUAGE[spoken])
    chooser = screen.find("dialog", LANGUAGE[spoken])
    # Heard as radio buttons, the language in use checked.
    row = screen.find("radio button", option, within=chooser)
    at_end = screen.drawn_at_end(row)
    assert at_end == (spoken in MIRRORED), "the dialog's radios are on the %s in %s" % (
        "right" if at_end else "left", spoken)
    assert len([r for r in screen.all("radio button", within=chooser) if checked(r)]) == 1, \
        "not exactly one language checked"
    screen.holds_states(chooser)
    screen.press(row, role=None)
    screen.gone("dialog", LANGUAGE[spoken])


def steps(j):
    screen = j.screen
    screen.find("push button", "Connected", limit=60)
    speaks(screen, "en")

    choose(screen, "en", "فارسی")
    speaks(screen, "fa")
    j.restart_client()
    speaks(screen, "fa")
    choose(screen, "fa", "English")
    speaks(screen, "en")

    choose(screen, "en", "Follow system")
    for system_list, language in SYSTEM_LISTS:
        j.restart_client({"LANGUAGE": system_list, "LANG": system_list.split(":")[0] + ".UTF-8"})
        speaks(screen, language)


if __name__ == "__main__":
    journey.run(steps)
