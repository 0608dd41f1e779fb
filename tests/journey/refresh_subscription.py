#!/usr/bin/python3
"""Refresh the subscription: the operator adds a node; the dashboard's
refresh fetches the subscription from the gateway again, with no failure,
and the node page lists the new node beside the old ones."""
import re

import journey
import stand


def steps(j):
    s, screen = j.stand, j.screen
    screen.find("push button", "Connected", limit=60)
    s.configure_gateway({"subscriptionYaml": stand.subscription_with("US 04")})
    s.admin("/admin/clear")

    screen.press("Refresh subscription")
    stand.wait_until(lambda: s.requests_to("/subscribe"), 20, "the gateway to be asked for the subscription")
    screen.press(re.compile("^Current node"))
    nodes = screen.find("list", "All", limit=30)
    stand.wait_until(lambda: screen.all("push button", "US 04", within=nodes), 30, "the new node on the node page")
    for name in ("HK 01", "JP 02", "SG 03"):
        screen.find("push button", name, within=nodes)
    assert not screen.all("dialog", "Subscription update failed"), "the refresh said it failed"

    # The node page's own refresh works the same way.
    s.admin("/admin/clear")
    screen.press("Refresh subscription")
    stand.wait_until(lambda: s.requests_to("/subscribe"), 20, "the node page's refresh at the gateway")
    screen.find("push button", "US 04", within=nodes)
    assert not screen.all("dialog", "Subscription update failed"), "the node page's refresh said it failed"


if __name__ == "__main__":
    journey.run(steps)
