#!/usr/bin/python3
"""A start on a damaged preferences store (the file holds null, or a list):
the window asks whether to clear it instead of spinning for ever. Cancel
leaves the file as it was and ends the client; Confirm removes it and ends
the client, and the next start is a fresh one that connects."""
import json
import os
import re

import journey
from stand import wait_until

CASES = [
    # (the store's whole text, the answer, whether the file stays)
    ("null", "Cancel", True),
    ("[]", "Cancel", True),
    ("null", "Confirm", False),
    ("[]", "Confirm", False),
]


def steps(j):
    screen = j.screen
    store = os.path.join(j.stand.data, "shared_preferences.json")
    for text, answer, kept in CASES:
        with open(store, "w") as f:
            f.write(text)
        j.start_client()
        question = screen.find("dialog", re.compile("^tip$", re.I), limit=60)
        # A reader hears the question itself, not only its title and buttons.
        screen.reads(question, "cache is corrupt")
        screen.holds_states(question)
        screen.find("push button", "Confirm", within=question)
        screen.press(screen.find("push button", answer, within=question))
        code = j.client.wait(timeout=30)
        print("journey: %s on %s: the client ended with %s" % (answer, text, code))
        if kept:
            with open(store) as f:
                assert f.read() == text, "%s changed the damaged store" % answer
        else:
            assert not os.path.exists(store), "%s left the damaged store" % answer
        j.client = None

    # After the last clearing: a fresh start, which connects as a guest does.
    j.stand.seed_store()
    j.start_client()
    screen.find("push button", "Connected", limit=60)
    with open(store) as f:
        assert isinstance(json.load(f), dict), "the new store is not an object"


if __name__ == "__main__":
    journey.run(steps, start_client=False)
