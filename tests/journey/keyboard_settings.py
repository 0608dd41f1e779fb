#!/usr/bin/python3
"""The settings list from the keyboard alone: each row opens its page (or
dialog) on Return; there Tab goes round controls that all have a role and
a name, the focus never drops, and Escape leaves the page with the keyboard
back on the row that opened it."""
import re

import journey
import keyboard as kb
import screen as a11y

# Each row and the title of what it opens.
ROWS = [("Language", "Language"), ("Theme", "Theme"), ("Hotkey Management", "Hotkey Management"),
        ("Application", "Application"), ("Devices", "Devices"), ("Emergency recovery", "Emergency recovery"),
        ("Runtime log", "Logs"), ("About", "About")]


def steps(j):
    screen = j.screen
    screen.find("push button", re.compile("^Current node: "), limit=60)
    kb.focus_on(screen, "page tab", "Settings", "the dashboard")
    screen.key("Return")
    screen.find("heading", "Settings")
    kb.tab_round(screen, "the settings list")
    for row, title in ROWS:
        kb.focus_on(screen, "push button", row, "the settings list")
        screen.key("Return")
        # A page with its title as a heading, or a dialog of that name.
        def what():
            for role in ("dialog", "heading"):
                if screen.all(role, title):
                    return role
            return None
        role = kb.wait_until(what, 20, "the %s page or dialog" % title)
        if role == "dialog":
            screen.holds_states(screen.find("dialog", title))
        kb.tab_round(screen, "the %s %s" % (title, "dialog" if role == "dialog" else "page"))
        back = kb.escape(screen, "the %s %s" % (title, role), role, title)
        assert (a11y.role_name(back), a11y.name_of(back)) == ("push button", row), \
            "Escape from %s left the keyboard on %s, not on its row" % (row, kb.describe(back))


if __name__ == "__main__":
    journey.run(steps)
