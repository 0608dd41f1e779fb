#!/usr/bin/python3
"""The home screen from the keyboard alone, for someone who hears it: from
the dashboard, Tab and Shift+Tab go round every screen the navigation rail
leads to, the dialogs of the dashboard's title bar and the node page, and
each stop is a control with a role and a name; the focus is never lost, and
Escape leaves each dialog and pushed page (the node page, the account's
data details) with the focus on a visible control."""
import re

import journey
import keyboard as kb


def press_focused(screen, role, name, where):
    kb.focus_on(screen, role, name, where)
    screen.key("Return")


def walk_both_ways(screen, where):
    forward = kb.tab_round(screen, where)
    backward = kb.tab_round(screen, where, backwards=True)
    # A passing note (an alert) takes a stop while it shows; a node row's
    # delay cell is a stop only after its row (Tab enters a list on its row).
    lasting = lambda stops: {s for s in stops if s[0] != "alert"}  # noqa: E731
    only_forward = {s for s in lasting(forward) - lasting(backward) if not s[1].startswith("Test latency ")}
    only_backward = lasting(backward) - lasting(forward)
    assert not only_forward and not only_backward, "%s: Tab alone meets %s, Shift+Tab alone %s" % (
        where, only_forward, only_backward)
    return forward


def steps(j):
    screen = j.screen
    screen.find("push button", re.compile("^Disconnect$"), limit=60)
    # The guest's line set up: the node card shows the node.
    screen.find("push button", re.compile("^Current node: "), limit=60)
    walk_both_ways(screen, "the dashboard")

    # The title bar's dialogs keep Tab inside and leave on Escape.
    for opener, dialog in (("Language", "Language"), ("Share", "Share"), ("Telegram group", "Telegram group")):
        press_focused(screen, "push button", opener, "the dashboard")
        screen.holds_states(screen.find("dialog", dialog))
        stops = kb.tab_round(screen, "the %s dialog" % dialog)
        assert ("push button", "Keep on top") not in stops, "Tab left the %s dialog" % dialog
        kb.escape(screen, "the %s dialog" % dialog, "dialog", dialog)

    # The node page, opened from the node card, and back.
    press_focused(screen, "push button", re.compile("^Current node: "), "the dashboard")
    # Its title is heard as the page's heading, as every page's is.
    screen.find("heading", "Select node")
    walk_both_ways(screen, "the node page")
    kb.escape(screen, "the node page", "heading", "Select node")

    # Every page of the rail, reached with the arrows from the first.
    tabs = [kb.a11y.name_of(t) for t in screen.all("page tab")]
    assert tabs, "no page tabs"
    kb.focus_on(screen, "page tab", tabs[0], "the dashboard")
    for i, tab in enumerate(tabs):
        if i > 0:
            screen.key("Down")
        node = kb.settle_focus(screen, "on the rail")
        assert kb.a11y.name_of(node) == tab, "the arrows went to %s, not %r" % (kb.describe(node), tab)
        screen.key("Return")
        walk_both_ways(screen, "the %s page" % tab)
        kb.focus_on(screen, "page tab", tab, "the %s page" % tab)

    # The account page's own page, and back to the row that opened it.
    kb.focus_on(screen, "page tab", "Account", "the Settings page")
    screen.key("Return")
    press_focused(screen, "push button", "Data details", "the Account page")
    screen.find("heading", "Data details")
    walk_both_ways(screen, "the Data details page")
    back = kb.escape(screen, "the Data details page", "heading", "Data details")
    assert kb.a11y.name_of(back) == "Data details", "Escape left the keyboard on %s" % kb.describe(back)


if __name__ == "__main__":
    journey.run(steps)
