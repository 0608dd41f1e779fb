#!/usr/bin/python3
"""Buy a plan through to its notice. First an order left unpaid: its card in
the order list opens the choice of a payment method, and the next purchase
meets it on the "Existing order" page, where it is cancelled. Then the
store's plan card opens the three-step purchase (period, review, payment
method); confirming creates the order ("Order created") and opens its
payment page; "I've paid" asks the
gateway, which still has it pending; once the payment lands the page says so,
and once the operator delivers the plan the subscription is downloaded and the
user is told it was added. The gateway's subscription carries no file name, so
the new profile is labelled with its own id."""
import json
import os
import re
import sqlite3
import time

import journey
import screen as a11y
import stand
from stand import wait_until


def choose_card(screen):
    """The method "Card", chosen as a screen reader chooses: by the first
    action of the one radio button that bears its name, which is then heard
    checked (and "Alipay", chosen before, no longer)."""
    screen.find("radio button", "Card", limit=30)

    def heard_once():
        found = screen.all("radio button", "Card")
        return found if len(found) == 1 else None
    # While the purchase page slides in, the page it replaces is still heard.
    card = wait_until(heard_once, 10, "the method Card heard once, not more")[0]
    actions = card.queryAction()
    assert actions.getName(0).lower() == "press", "Card's first action is %r, not its press: %s" % (
        actions.getName(0), [actions.getName(i) for i in range(actions.nActions)])
    actions.doAction(0)
    wait_until(lambda: [a11y.checked(n) for n in screen.all("radio button", re.compile("^(Alipay|Card)$"))]
               == [False, True], 10, "Card heard chosen, and Alipay not")


def paid_with_card(s):
    """The last order's payment went out with the method Card (the stand-in's id 2)."""
    checkouts = wait_until(lambda: s.requests_to("/order/checkout"), 20, "the payment asked of the gateway")
    method = json.loads(checkouts[-1]["body"]).get("method")
    assert method == 2, "the order was paid with method %r, not Card" % (method,)


def left_unpaid(s, screen):
    """An order placed and its payment page left: the store's order list
    offers to pay it, through the choice of a payment method."""
    screen.press("Monthly USD 9.90")
    screen.press("Review order")
    screen.press("Choose payment")
    choose_card(screen)
    screen.press("Confirm purchase")
    screen.find("heading", "Order payment", limit=30)
    paid_with_card(s)
    screen.press(screen.all("push button", "Back")[-1])
    screen.press("Pay now", limit=30)
    methods = screen.find("dialog", "Select payment method", limit=20)
    screen.holds_states(methods)
    screen.press(screen.find("push button", "Cancel", within=methods))
    screen.gone("dialog", "Select payment method")


def steps(j):
    s, screen = j.stand, j.screen
    # The payment stays pending until the journey lets it through.
    s.configure_gateway({"paymentSteps": ["pending"]})
    screen.find("push button", "Connected", limit=60)
    connected_at = time.monotonic()
    screen.press("Store", role="page tab")
    left_unpaid(s, screen)
    # A second purchase meets the open order on its own page, where it is
    # cancelled, after a question whose yes is "Cancel order"; with no open
    # order left the page closes and the purchase goes on.
    s.admin("/admin/clear")
    # The tab bar keeps the keyboard on its current tab: the tab is pressed
    # as a screen reader activates it, by its first action, which switches
    # the tab at once. The tabs say which one is shown.
    plans, orders = screen.find("page tab", "Plans"), screen.find("page tab", "Orders")
    assert (a11y.selected(plans), a11y.selected(orders)) == (False, True), "the Orders tab is not heard selected"
    actions = plans.queryAction()
    assert actions.getName(0).lower() == "press", "the tab's first action is %r, not its press: %s" % (
        actions.getName(0), [actions.getName(i) for i in range(actions.nActions)])
    actions.doAction(0)
    wait_until(lambda: a11y.selected(plans) and not a11y.selected(orders), 10, "the Plans tab selected")
    screen.press("Monthly USD 9.90")
    screen.press("Review order")
    screen.press("Choose payment")
    choose_card(screen)
    screen.press("Confirm purchase")
    screen.find("heading", "Existing order", limit=30)
    screen.press("Cancel order")
    question = screen.find("dialog", "Cancel order", limit=20)
    screen.holds_states(question)
    screen.find("push button", "Cancel", within=question)
    screen.press(screen.find("push button", "Cancel order", within=question))
    wait_until(lambda: s.requests_to("/order/cancel"), 20, "the order's cancellation at the gateway")
    screen.gone("heading", "Existing order", limit=30)
    assert not s.requests_to("/order/create"), "an order was created while another was open"
    # Back on the review, the choices kept.
    screen.press("Choose payment", limit=30)
    assert a11y.checked(screen.find("radio button", "Card", limit=30)), "the method Card was not kept"
    screen.press("Confirm purchase")
    screen.shows(r"^Order created$")
    screen.find("heading", "Order payment", limit=30)
    assert len(s.requests_to("/order/create")) == 1, "one purchase made more than one order"
    paid_with_card(s)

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
