#!/usr/bin/python3
"""Refresh the subscription with the gateway out of reach: both refresh
buttons (the dashboard's card and the node page) end in the trouble dialog
for a failed subscription update (Cancel, Diagnostics, Reconnect), never in
"Subscription refreshed", and the profile's last update time in the database
stays what the last real download made it. The copy the gateway client keeps
from the start is no fresh subscription. A normal exit afterwards writes no
engine loss into the log file."""
import os
import re
import sqlite3

import journey
from stand import wait_until

TROUBLE = "Subscription update failed"


def update_time(stand):
    """The gateway profile's last update time as the database holds it."""
    path = os.path.join(stand.data, "database.sqlite")
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=5)
    try:
        rows = db.execute("SELECT last_update_date FROM profiles WHERE url LIKE 'gateway://%'").fetchall()
    finally:
        db.close()
    assert len(rows) == 1, "one gateway profile expected, found %d" % len(rows)
    return rows[0][0]


def refresh_fails(screen, where):
    screen.press("Refresh subscription")
    dialog = screen.find("dialog", TROUBLE, limit=90)
    assert not screen.all("alert", "Subscription refreshed"), "%s: the failed refresh said it refreshed" % where
    for action in ("Cancel", "Diagnostics", "Reconnect"):
        screen.find("push button", action, within=dialog)
    screen.holds_states(dialog)
    screen.press(screen.find("push button", "Cancel", within=dialog))
    screen.gone("dialog", TROUBLE)
    assert not screen.all("alert", "Subscription refreshed"), "%s: the failed refresh said it refreshed" % where


def steps(j):
    s, screen = j.stand, j.screen
    screen.find("push button", "Connected", limit=60)
    before = wait_until(lambda: update_time(s), 30, "the profile's first download in the database")

    s.stop_gateway()
    refresh_fails(screen, "the dashboard's card")
    screen.press(re.compile("^Current node"))
    screen.find("list", "All", limit=30)
    refresh_fails(screen, "the node page")
    assert update_time(s) == before, "a refresh that fetched nothing stamped the profile's update time"

    # Leaving as users leave: no loss of the engine is reported for it.
    j.stop_client()
    lost = [line for line in s.log_file_lines() if "engine lost while connected" in line]
    assert not lost, "a normal exit wrote an engine loss into the log file:\n  " + "\n  ".join(lost)


if __name__ == "__main__":
    journey.run(steps)
