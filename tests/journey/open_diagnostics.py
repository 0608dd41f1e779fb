#!/usr/bin/python3
"""The hidden gate on the About page's brand line: seven quick taps ask for
the pass phrase; a wrong one closes the prompt and shows nothing, the right
one opens the diagnostics page, whose rows say what is true of this client
(signed in, subscription fine, engine running, the stand-in gateway
reached)."""
import os
import re

import journey


def tap_brand_line(screen):
    # Nothing names the gate (it is hidden on purpose): the brand line lies
    # under the page's 64-pixel app header, at the left of the page's pane.
    screen.settled(screen.find("heading", "About"))
    x, y, _, _ = screen.settled(screen.find("heading", "About").parent)
    screen.xdotool("mousemove", str(x + 26), str(y + 148), "click", "--repeat", "7", "--delay", "90", "1")
    return screen.find("dialog", "Password")


def steps(j):
    screen = j.screen
    with open(os.environ["PELKO_GATE_PHRASE_FILE"]) as f:
        phrase = f.read().strip()
    screen.find("push button", "Connected", limit=60)
    screen.press("Settings", role="page tab")
    screen.press("About")

    for entry, opens in (("not-the-phrase", False), (phrase, True)):
        prompt = tap_brand_line(screen)
        screen.holds_states(prompt)
        screen.focus(screen.find("password text", "", within=prompt))
        screen.xdotool("type", "--delay", "20", entry)
        screen.xdotool("key", "Return")
        screen.gone("dialog", "Password")
        if not opens:
            screen.find("heading", "About")
            assert not screen.all("heading", "Diagnostics"), "a wrong pass phrase opened the diagnostics"

    screen.find("heading", "Diagnostics")
    for row in (r"^Login status, Logged in \(uid=\d+\)$", r"^Subscription, Subscription OK$",
                r"^Proxy core, Running$", r"^Gateway connection, Connected .*gw-a\.test 127\.0\.0\.2",
                r"^Device network, Online$"):
        screen.find("label", re.compile(row))

    # A check again goes to the gateway again: one that stops answering shows.
    j.stand.configure_gateway({"modes": {"127.0.0.2": {"mode": "tls_fail"}}})
    screen.press("Re-check")
    screen.find("label", re.compile(r"^Gateway connection, Cannot reach server"), limit=30)


if __name__ == "__main__":
    journey.run(steps)
