#!/usr/bin/python3
"""The signed-out screens from the keyboard alone: the login page, then the
register page and the emergency recovery page opened from it. On each, Tab
goes round and back; every stop is a named control with a role, the focus
never drops, and Escape leaves the register and recovery pages with the
keyboard back on the login page."""
import journey
import keyboard as kb
import screen as a11y


def walk(screen, where):
    forward = kb.tab_round(screen, where)
    backward = kb.tab_round(screen, where + ", backwards", backwards=True)
    assert sorted(forward) == sorted(backward), \
        "%s: Shift+Tab reached other stops than Tab:\n  %s\n  %s" % (where, forward, backward)
    return forward


def steps(j):
    screen = j.screen
    j.wait_console("startup: isLoggedIn=false")
    screen.find("push button", "Sign in", limit=60)

    login = walk(screen, "the login page")
    for role, name in (("push button", "Sign in"), ("push button", "No account? Register"),
                       ("push button", "Emergency recovery")):
        assert (role, name) in login, "the login page's walk never reached %s %r: %s" % (role, name, login)

    kb.focus_on(screen, "push button", "No account? Register", "the login page")
    screen.key("Return")
    register = walk(screen, "the register page")
    assert ("push button", "Sign in") not in register, "the walk on the register page reached the login page"
    back = kb.escape(screen, "the register page", "push button", "Register")
    assert a11y.name_of(back) == "No account? Register", \
        "Escape from the register page left the keyboard on %s" % kb.describe(back)

    kb.focus_on(screen, "push button", "Emergency recovery", "the login page")
    screen.key("Return")
    rescue = walk(screen, "the recovery page")
    assert ("push button", "Sign in") not in rescue, "the walk on the recovery page reached the login page"
    back = kb.escape(screen, "the recovery page", "push button", rescue[-1][1])
    assert a11y.name_of(back) == "Emergency recovery", \
        "Escape from the recovery page left the keyboard on %s" % kb.describe(back)


if __name__ == "__main__":
    journey.run(steps, guest=False)
