#!/usr/bin/python3
"""The narrow layout from the keyboard alone: Tab reaches the navigation bar
at the foot, and on the Tools page each row opens its page (or dialog) out
of the row on Return; there Tab goes round named controls with roles, the
focus never drops, and Escape leaves it with the keyboard back on the row."""
import re

import journey
import keyboard as kb
import screen as a11y

# The title of what a row opens, where it is not the row's own name.
TITLES = {"Runtime log": "Logs"}
HEADER = {"Keep on top", "Minimize", "Maximize", "Close"}


def steps(j):
    screen = j.screen
    screen.find("push button", re.compile("^Current node: "), limit=60)
    screen.xdotool("windowsize", screen.window(), "420", "760")
    stops = kb.tab_round(screen, "the narrow dashboard")
    assert ("page tab", "Tools") in stops, "Tab never reaches the navigation bar: %s" % stops
    kb.focus_on(screen, "page tab", "Tools", "the narrow dashboard")
    screen.key("Return")
    screen.find("heading", "Tools")
    rows = [name for role, name in kb.tab_round(screen, "the tools list")
            if role == "push button" and name not in HEADER]
    assert rows, "the tools list has no rows"
    for row in rows:
        title = TITLES.get(row, row)
        kb.focus_on(screen, "push button", row, "the tools list")
        screen.key("Return")

        def what():
            for role in ("dialog", "heading"):
                if screen.all(role, title):
                    return role
            return None
        role = kb.wait_until(what, 20, "the %s page or dialog" % title)
        if role == "dialog":
            screen.holds_states(screen.find("dialog", title))
        kb.tab_round(screen, "the %s %s" % (title, role))
        back = kb.escape(screen, "the %s %s" % (title, role), role, title)
        assert (a11y.role_name(back), a11y.name_of(back)) == ("push button", row), \
            "Escape from %s left the keyboard on %s, not on its row" % (title, kb.describe(back))


if __name__ == "__main__":
    journey.run(steps)
