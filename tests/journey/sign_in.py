#!/usr/bin/python3
"""Guest mode off: the login screen signs in with e-mail and password. A wrong
password is refused with a note and leaves the user on the login screen; the
right one opens the dashboard, which connects; the session is kept, so the
next start goes straight to the dashboard."""
import journey
import stand


def accessible_text(node):
    t = node.queryText()
    return t.getText(0, t.characterCount)


def sign_in(screen, password):
    screen.fill(screen.find("text", "Email", limit=60), stand.ACCOUNT_EMAIL)
    field = screen.find("password text", "", within=screen.find("panel", "Password"))
    screen.fill(field, password)
    # Any process on the bus reads what the screen shows, the dots, never
    # what was typed.
    stand.wait_until(lambda: len(accessible_text(field)) == len(password), 10, "the password's dots")
    shown = accessible_text(field)
    assert set(shown) == {"\u2022"}, "the password field gives the bus %r" % shown
    assert not any(password in text for text in screen.texts()), "what was typed reached the accessibility bus"
    screen.press("Sign in")


def log_out(screen, scroll_at=(420, 400)):
    """Logs out from the account page and waits for the sign-in page; the
    action sits at the page's foot, below the window's edge, so the page is
    scrolled at `scroll_at` (a point of the window over the page) first."""
    screen.press("Account", role="page tab")
    screen.press(screen.scroll_to("push button", "Log out", scroll_at, limit=30))
    screen.press("Confirm")
    screen.find("push button", "Sign in", limit=30)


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
