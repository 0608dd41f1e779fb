#!/usr/bin/python3
"""Buy a plan through to its notice: the store's plan card opens the
three-step purchase (period, review, payment method); confirming creates the
order ("Order created") and opens its payment page; "I've paid" asks the
gateway, which still has it pending; once the payment lands the page says so,
and once the operator delivers the plan the subscription is downloaded and the
user is told it was added. The gateway's subscription carries no file name, so
the new profile is labelled with its own id."""
import os
import re
import sqlite3
import time

import journey
import stand
from stand import wait_until


def steps(j):
    s, screen = j.stand, j.screen
    # The payment stays pending until the journey lets it through.
    s.configure_gateway({"paymentSteps": ["pending"]})
    screen.find("push button", "Connected", limit=60)
    connected_at = time.monotonic()
    screen.press("Store", role="page tab")
    screen.press("Monthly USD 9.90")
    screen.press("Review order")
    screen.press("Choose payment")
    screen.press(screen.find("radio button", "Card"), role=None)
    screen.press("Confirm purchase")
    screen.shows(r"^Order created$")
    screen.find("heading", "Order payment", limit=30)
    assert len(s.requests_to("/order/create")) == 1, "one purchase made more than one order"

    screen.press("I've paid")
    wait_until(lambda: s.requests_to("/order/check"), 10, "the payment check at the gateway")
    assert not screen.all("alert", "Payment received. Activating your plan; do not pay again.")

    # Paid, then delivered by the operator: only then is the plan there, with
    # a node the old subscription did not have.
    s.configure_gateway({"subscriptionYaml": stand.subscription_with("US 04")})
    # The client keeps a subscription it fetched for 20 seconds; a payment by
    # a person takes longer than that since the boot's fetch.
    time.sleep(max(0.0, 21 - (time.monotonic() - connected_at)))
    s.admin("/admin/clear")
    s.configure_gateway({"paymentSteps": ["pending", "paid", "delivered"]})
    screen.find("alert", "Payment received. Activating your plan; do not pay again.", limit=20)
    screen.shows(r"^Subscription added$", limit=30)
    assert s.requests_to("/subscribe"), "the subscription was not asked of the gateway after the purchase"
    store = sqlite3.connect("file:%s?mode=ro" % os.path.join(s.data, "database.sqlite"), uri=True)
    try:
        rows = store.execute('SELECT "id", "label" FROM "profiles" ORDER BY "id"').fetchall()
    finally:
        store.close()
    bought = rows[-1]
    assert bought[1] == str(bought[0]), "the bought plan's profile is not labelled with its id: %s" % rows
    screen.press("Dashboard", role="page tab")
    screen.press(re.compile("^Current node"))
    nodes = screen.find("list", "All", limit=30)
    screen.find("push button", "US 04", within=nodes)


if __name__ == "__main__":
    journey.run(steps)
