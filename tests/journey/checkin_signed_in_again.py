#!/usr/bin/python3
"""A claimed reward stays claimed for the account: signed in with e-mail and
password, the user claims today's reward, logs out and signs in again the same
day; the check-in card shows it claimed and offers no second claim."""
import journey
import stand
from sign_in import log_out, sign_in
from stand import wait_until


def steps(j):
    s, screen = j.stand, j.screen
    j.wait_console("startup: isLoggedIn=false")
    sign_in(screen, stand.ACCOUNT_PASSWORD)
    screen.find("push button", "Connected", limit=60)
    screen.press("Claim", limit=30)
    wait_until(lambda: s.requests_to("/checkin/do"), 20, "the claim at the gateway")
    screen.find("push button", "Claimed")

    log_out(screen)

    s.admin("/admin/clear")
    sign_in(screen, stand.ACCOUNT_PASSWORD)
    screen.press("Dashboard", role="page tab", limit=30)
    wait_until(lambda: s.requests_to("/checkin/status"), 30, "the check-in status after signing in again")
    screen.find("push button", "Claimed", limit=30)
    assert not screen.all("push button", "Claim"), "a reward claimed today is offered again after signing in again"
    assert not s.requests_to("/checkin/do"), "signing in again claimed the reward a second time"


if __name__ == "__main__":
    journey.run(steps, guest=False)
