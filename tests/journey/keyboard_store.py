#!/usr/bin/python3
"""The store from the keyboard alone, as far as a purchase goes against the
stand-in: the plan list, a plan's page with its periods and folded
description, the review, the choice of a payment method (the chosen row
keeps the keyboard) and the order's payment page with the payment site.
Every stop is a named control with a role, the focus never drops, and
Escape steps back through the purchase and leaves the payment page."""
import re

import journey
import keyboard as kb
import screen as a11y

def press_focused(screen, role, name, where):
    kb.focus_on(screen, role, name, where)
    screen.key("Return")


def choose(screen, role, name, where):
    """Space on a choice; the keyboard stays on it and it is checked."""
    kb.focus_on(screen, role, name, where)
    screen.key("space")
    node = kb.wait_until(lambda: next((n for n in screen.all(role, name) if a11y.checked(n)), None), 10,
                         "%s %r checked" % (role, name))
    now = kb.settle_focus(screen, "after choosing %r on %s" % (name, where))
    assert (a11y.role_name(now), a11y.name_of(now)) == (role, name), \
        "choosing %r on %s left the keyboard on %s" % (name, where, kb.describe(now))
    return node


def steps(j):
    screen = j.screen
    screen.find("push button", re.compile("^Current node: "), limit=60)
    kb.focus_on(screen, "page tab", "Store", "the dashboard")
    screen.key("Return")
    screen.find("push button", "Monthly USD 9.90", limit=30)
    stops = kb.tab_round(screen, "the plan list")
    assert ("push button", "Monthly USD 9.90") in stops, "Tab never reaches a plan's period: %s" % stops

    # The plan's page: its periods, and the description folded away opens
    # from the keyboard.
    press_focused(screen, "push button", "Monthly USD 9.90", "the plan list")
    screen.find("heading", "Select period", limit=30)
    stops = kb.tab_round(screen, "the plan's page")
    assert ("push button", "Description") in stops, "the description cannot be opened from the keyboard: %s" % stops
    choose(screen, "radio button", "Yearly", "the plan's page")
    choose(screen, "radio button", "Monthly", "the plan's page")

    # The review, then the payment step; Escape steps back once, and the
    # step comes again on Return.
    press_focused(screen, "push button", "Review order", "the plan's page")
    screen.find("push button", "Choose payment", limit=30)
    stops = kb.tab_round(screen, "the review")
    assert ("push button", "Coupon") in stops, "the coupon cannot be opened from the keyboard: %s" % stops
    press_focused(screen, "push button", "Choose payment", "the review")
    screen.find("heading", "Payment method", limit=30)
    kb.tab_round(screen, "the payment choice")
    # Escape is the page's: from one of its controls, not the window's header.
    kb.focus_on(screen, "radio button", "Alipay", "the payment choice")
    kb.escape(screen, "the payment choice", "heading", "Payment method")
    screen.find("push button", "Choose payment")
    press_focused(screen, "push button", "Choose payment", "the review")
    screen.find("radio button", "Card", limit=30)
    choose(screen, "radio button", "Card", "the payment choice")
    kb.tab_round(screen, "the payment choice")

    # The order's payment page, with the payment site in its tab. The stand
    # has no payment site: the walk starts once the page says so, as a page
    # still loading has no title for its document yet.
    press_focused(screen, "push button", "Confirm purchase", "the payment choice")
    screen.find("heading", "Order payment", limit=30)
    screen.find("label", "Network exception, please check your connection and try again", limit=30)
    stops = kb.tab_round(screen, "the payment page")
    for stop in (("page tab", "Web payment"), ("push button", "Open in browser"), ("push button", "I've paid")):
        assert stop in stops, "Tab never reaches %s on the payment page: %s" % (stop, stops)
    kb.focus_on(screen, "push button", "I've paid", "the payment page")
    kb.escape(screen, "the payment page", "heading", "Order payment")


if __name__ == "__main__":
    journey.run(steps)
