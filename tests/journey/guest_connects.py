#!/usr/bin/python3
"""A new user with guest mode on: the client makes a guest session, applies
the subscription and connects by itself; a page fetched through the engine's
mixed port answers; the power button disconnects and the port closes."""
import re

import journey
from stand import fetch_through, port_open, wait_until


def steps(j):
    s, screen = j.stand, j.screen
    screen.find("push button", "Connected", limit=60)
    screen.find("label", re.compile(r"^Connection \d\d:\d\d:\d\d$"))
    screen.find("push button", re.compile(r"^Current node: (HK 01|JP 02|SG 03)$"))
    assert s.requests_to("/guest"), "the stand-in gateway made no guest session"

    page = "http://127.0.0.1:%d/generate_204" % s.admin_port
    # The stand-in serves the check page as an empty file.
    assert fetch_through(s.mixed_port, page) == 200, "a page through the mixed port did not answer"

    screen.press("Disconnect")
    screen.find("push button", "Connect", limit=30)
    screen.find("label", "Not connected")
    screen.find("label", "Connection 00:00:00")
    wait_until(lambda: not port_open(s.mixed_port), 15, "the mixed port to close")


if __name__ == "__main__":
    journey.run(steps)
