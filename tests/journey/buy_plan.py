#!/usr/bin/python3
"""Buy a plan through to its notice: the store's plan card opens the
three-step purchase (period, review, payment method); confirming creates the
order ("Order created") and opens its payment page; "I've paid" asks the
gateway, which still has it pending; once the payment lands the page says so,
the subscription is downloaded and the user is told it was added."""
import journey
from stand import wait_until


def steps(j):
    s, screen = j.stand, j.screen
    # The payment stays pending until the journey lets it through.
    s.configure_gateway({"paymentSteps": ["pending"]})
    screen.find("push button", "Connected", limit=60)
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

    s.admin("/admin/clear")
    s.configure_gateway({"paymentSteps": ["pending", "paid"]})
    screen.find("alert", "Payment received. Activating your plan; do not pay again.", limit=20)
    wait_until(lambda: s.requests_to("/subscribe"), 20, "the new subscription's download")
    screen.shows(r"^Subscription added$", limit=30)


if __name__ == "__main__":
    journey.run(steps)
