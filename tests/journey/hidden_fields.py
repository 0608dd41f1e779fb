#!/usr/bin/python3
"""Hidden fields keep their text from every reader of the accessibility bus:
the sign-in password (typed, then shown and hidden again with the eye), the
register page's two passwords, the hidden gate's pass phrase, the WebDAV
password stored behind its Edit form, and the account password remembered
on the sign-in page after log out. Around each field no object, listed in
the tree or only reached by its number, says the text; every unit a screen
reader moves by answers at once with dots; the bus's edits leave the field
as it was."""
import journey
import stand
from bus_probe import Bus, keeps_secrets, refuses_edits
from open_diagnostics import tap_brand_line
from sign_in import accessible_text, log_out
from stand import wait_until

TYPED = "typed-secret-7 two words"
REGISTER = ("first-secret-3 a", "second-secret-5 b")
PHRASE = "phrase-secret-9 x"
DAV_PASSWORD = "dav-secret-4 y"


def hidden_field(screen, name, within=None, limit=20):
    """The hidden field of the group (or dialog) named so."""
    box = within if within is not None else screen.find("panel", name, limit=limit)
    return screen.find("password text", "", within=box, limit=limit)


def sign_in_page(screen, bus):
    field = hidden_field(screen, "Password", limit=60)
    screen.fill(field, TYPED)
    wait_until(lambda: len(accessible_text(field)) == len(TYPED), 10, "the typed password's dots")
    keeps_secrets(screen, bus, field, [TYPED, "secret-7"])
    refuses_edits(bus, field)
    # Shown, the field reads as typed: the refused edits changed nothing.
    screen.press("Show password")
    shown = screen.find("text", "Password")
    assert accessible_text(shown) == TYPED, "the field holds %r after the bus's edits" % accessible_text(shown)
    # Hidden again, nothing made while it showed tells the text.
    screen.press("Hide password")
    keeps_secrets(screen, bus, hidden_field(screen, "Password"), [TYPED, "secret-7"])


def register_page(screen, bus):
    screen.press("No account? Register")
    for name, typed in zip(("Password", "Confirm password"), REGISTER):
        field = hidden_field(screen, name)
        screen.fill(field, typed)
        wait_until(lambda f=field, t=typed: len(accessible_text(f)) == len(t), 10, "the %s's dots" % name)
    for name in ("Password", "Confirm password"):
        keeps_secrets(screen, bus, hidden_field(screen, name), list(REGISTER))
    screen.key("Escape")
    screen.find("push button", "Sign in")


def sign_in_remembered(screen):
    screen.press("Remember credentials", role=None)
    screen.fill(screen.find("text", "Email"), stand.ACCOUNT_EMAIL)
    screen.fill(hidden_field(screen, "Password"), stand.ACCOUNT_PASSWORD)
    screen.press("Sign in")
    screen.find("push button", "Connected", limit=60)


def pass_phrase(screen, bus):
    screen.press("Settings", role="page tab")
    screen.press("About")
    prompt = tap_brand_line(screen)
    field = hidden_field(screen, "Password", within=prompt)
    screen.focus(field)
    screen.xdotool("type", "--delay", "20", PHRASE)
    wait_until(lambda: len(accessible_text(field)) == len(PHRASE), 10, "the pass phrase's dots")
    keeps_secrets(screen, bus, field, [PHRASE])
    # The prompt's own "×" (the window has a Close of its own).
    screen.press(screen.find("push button", "Close", within=prompt))
    screen.gone("dialog", "Password")


def webdav_form(j, bus):
    screen = j.screen
    address, _ = j.stand.start_webdav(user="journey", password=DAV_PASSWORD)
    # The narrow layout has the tools list, where the backup page is.
    screen.xdotool("windowsize", screen.window(), "420", "760")
    screen.press("Tools", role="page tab")
    screen.press("Backup and Restore")
    screen.press("Bind")
    form = screen.find("dialog", "WebDAV configuration")
    screen.fill(screen.find("text", "Address", within=form), address)
    screen.fill(screen.find("text", "Account", within=form), "journey")
    screen.fill(screen.find("password text", "", within=form), DAV_PASSWORD)
    screen.press(screen.find("push button", "Save", within=form))
    screen.gone("dialog", "WebDAV configuration")
    # Opened again, the form holds the stored password.
    screen.press("Edit")
    form = screen.find("dialog", "WebDAV configuration")
    field = hidden_field(screen, "WebDAV configuration", within=form)
    wait_until(lambda: len(accessible_text(field)) == len(DAV_PASSWORD), 10, "the stored password's dots")
    keeps_secrets(screen, bus, field, [DAV_PASSWORD])
    screen.key("Escape")
    screen.gone("dialog", "WebDAV configuration")
    screen.press("Back")


def steps(j):
    screen = j.screen
    j.wait_console("startup: isLoggedIn=false")
    bus = Bus(screen.app())
    sign_in_page(screen, bus)
    register_page(screen, bus)
    sign_in_remembered(screen)
    pass_phrase(screen, bus)
    webdav_form(j, bus)
    # The narrow window: the account page lies left of x = 420.
    log_out(screen, scroll_at=(200, 400))
    # The sign-in page fills the remembered password in.
    field = hidden_field(screen, "Password", limit=30)
    wait_until(lambda: len(accessible_text(field)) == len(stand.ACCOUNT_PASSWORD), 10, "the remembered password")
    keeps_secrets(screen, bus, field, [stand.ACCOUNT_PASSWORD])


if __name__ == "__main__":
    journey.run(steps, guest=False)
