#!/usr/bin/python3
"""Guest mode off: the login screen signs in with e-mail and password. A wrong
password is refused with a note and leaves the user on the login screen; the
right one opens the dashboard, which connects; the session is kept, so the
next start goes straight to the dashboard."""
import journey
import stand


def sign_in(screen, password):
    screen.fill(screen.find("text", "Email", limit=60), stand.ACCOUNT_EMAIL)
    screen.fill(screen.find("password text", "", within=screen.find("panel", "Password")), password)
    screen.press("Sign in")


def steps(j):
    screen = j.screen
    j.wait_console("startup: isLoggedIn=false")

    sign_in(screen, "not-the-password")
    screen.find("alert", "Wrong email or password")
    screen.find("push button", "Sign in")
    assert not screen.all("page tab", "Dashboard"), "a refused sign-in opened the home view"

    sign_in(screen, stand.ACCOUNT_PASSWORD)
    screen.find("page tab", "Dashboard", limit=30)
    screen.find("push button", "Connected", limit=60)
    logins = j.stand.requests_to("/login")
    assert len(logins) == 2, "the stand-in saw %d sign-ins, not 2" % len(logins)
    assert not j.stand.requests_to("/guest"), "a guest session was made with guest mode off"

    j.restart_client()
    j.wait_console("startup: isLoggedIn=true")
    screen.find("push button", "Connected", limit=60)
    assert not screen.all("push button", "Sign in"), "a returning user met the login screen"
    assert len(j.stand.requests_to("/login")) == 2, "the returning user signed in again"


if __name__ == "__main__":
    journey.run(steps, guest=False)
