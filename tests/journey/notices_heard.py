#!/usr/bin/python3
"""Notices are spoken when they come: a screen reader, listening on the
accessibility bus, hears an alert holding the notice's words turn showing,
for the sign-in page's floating note (a refused password), the window's
status line (the daily reward claimed) and the node page's receipt (its
subscription refreshed). An alert that only changes its name as it appears
is not spoken, and fails here."""
import re

import journey
import stand
from sign_in import sign_in
from spoken import Listener


def refused_password(j):
    j.wait_console("startup: isLoggedIn=false")
    sign_in(j.screen, "not-the-password")


def reward_claimed(j):
    sign_in(j.screen, stand.ACCOUNT_PASSWORD)
    j.screen.find("push button", "Connected", limit=60)
    j.stand.admin("/admin/clear")
    j.screen.press("Claim")
    stand.wait_until(lambda: j.stand.requests_to("/checkin/do"), 20, "the claim at the gateway")


def node_page_refreshed(j):
    j.screen.press(re.compile("^Current node"))
    j.screen.find("list", "All", limit=30)
    # The dashboard's own refresh leaves the tree a moment after the page comes.
    def alone():
        buttons = j.screen.all("push button", "Refresh subscription")
        return buttons[0] if len(buttons) == 1 else None
    refresh = stand.wait_until(alone, 10, "the node page's refresh button alone on screen")
    j.stand.admin("/admin/clear")
    j.screen.press(refresh)
    stand.wait_until(lambda: j.stand.requests_to("/subscribe"), 20, "the node page's refresh at the gateway")


# (what the user does, the words of the notice it brings), in order.
NOTICES = [
    (refused_password, r"^Wrong email or password$"),
    (reward_claimed, r"^\d+(\.\d+)? ?[KMG]i?B has been added$"),
    (node_page_refreshed, r"^Subscription refreshed$"),
]


def steps(j):
    heard = Listener()
    j.start_client()
    for act, words in NOTICES:
        heard.forget()
        act(j)
        heard.hears(words)


if __name__ == "__main__":
    journey.run(steps, start_client=False, guest=False)
