#!/usr/bin/python3
"""Claim the daily reward: the dashboard's check-in card claims it at the
gateway, says how much was added, and shows it claimed, also after a
restart."""
import re

import journey
from stand import wait_until


def steps(j):
    s, screen = j.stand, j.screen
    screen.find("push button", "Connected", limit=60)
    s.admin("/admin/clear")
    screen.press("Claim")
    wait_until(lambda: s.requests_to("/checkin/do"), 20, "the claim at the gateway")
    screen.shows(r"^\d+(\.\d+)? ?[KMG]i?B has been added$")
    screen.find("push button", "Claimed")
    assert len(s.requests_to("/checkin/do")) == 1, "one press claimed more than once"

    j.restart_client()
    screen.find("push button", "Connected", limit=60)
    screen.find("push button", "Claimed", limit=30)
    assert not screen.all("push button", "Claim"), "a claimed reward is offered again after a restart"


if __name__ == "__main__":
    journey.run(steps)
