#!/usr/bin/python3
"""The account's pages from the keyboard alone: the Devices page (from the
settings list) with the question its sign-out button asks, and the live
support page from the dashboard's title bar, which shows its failure panel
when the chat site cannot be reached. Every stop is a named control with a
role, the focus never drops, and Escape leaves each dialog and page with
the keyboard back on what opened it."""
import re

import journey
import keyboard as kb
import screen as a11y


def press_focused(screen, role, name, where):
    kb.focus_on(screen, role, name, where)
    screen.key("Return")


def back_on(node, role, name, what):
    assert (a11y.role_name(node), a11y.name_of(node)) == (role, name), \
        "Escape from %s left the keyboard on %s" % (what, kb.describe(node))


def steps(j):
    screen = j.screen
    screen.find("push button", re.compile("^Current node: "), limit=60)

    # Live support, opened from the title bar; the stand-in's chat site is
    # not reached, and the page says so with a way to the browser.
    press_focused(screen, "push button", "Live support", "the dashboard")
    screen.find("heading", "Live support", limit=20)
    # The failure panel's button beside the app bar's (both open the chat in
    # the browser; the panel's text is a plain label, not in the tree).
    kb.wait_until(lambda: len(screen.all("push button", "Live support")) == 2, 30, "the failure panel")
    stops = kb.tab_round(screen, "the live support page")
    assert stops.count(("push button", "Live support")) == 2, "Tab misses the failure panel: %s" % stops
    kb.focus_on(screen, "push button", "Back", "the live support page")
    back = kb.escape(screen, "the live support page", "heading", "Live support")
    back_on(back, "push button", "Live support", "the live support page")

    # The Devices page and the question of a device's sign-out button.
    kb.focus_on(screen, "page tab", "Settings", "the dashboard")
    screen.key("Return")
    press_focused(screen, "push button", "Devices", "the settings list")
    screen.find("heading", "Devices", limit=20)
    stops = kb.tab_round(screen, "the Devices page")
    # Each sign-out button names the device it signs out.
    sign_outs = [name for role, name in stops if role == "push button" and name.startswith("Sign out ")]
    assert sign_outs, "Tab never reaches a device's sign-out: %s" % stops
    sign_out = sign_outs[0]
    press_focused(screen, "push button", sign_out, "the Devices page")
    dialog = kb.wait_until(lambda: screen.all("dialog"), 10, "the sign-out question")[0]
    title = a11y.name_of(dialog)
    screen.holds_states(dialog)
    # Its question is heard, not only its title and buttons.
    assert len([t for t in screen.texts(dialog) if t not in (title, "Cancel", "Confirm")]) > 0, \
        "the sign-out question says nothing to a reader: %s" % screen.texts(dialog)
    stops = kb.tab_round(screen, "the sign-out question")
    assert ("push button", "Back") not in stops, "Tab left the sign-out question: %s" % stops
    back = kb.escape(screen, "the sign-out question", "dialog", title)
    back_on(back, "push button", sign_out, "the sign-out question")
    kb.focus_on(screen, "push button", sign_out, "the Devices page")
    back = kb.escape(screen, "the Devices page", "heading", "Devices")
    back_on(back, "push button", "Devices", "the Devices page")


if __name__ == "__main__":
    journey.run(steps)
