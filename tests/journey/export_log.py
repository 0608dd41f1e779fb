#!/usr/bin/python3
"""Export the log: the log page's export asks where to save through the file
dialog, whose button says "Save" and which saves under the name the user
typed over the suggested one; the saved file holds the application's own
lines ("[APP] "), the ones its console shows too."""
import os
import re

import journey
import screen as a11y
from stand import wait_until


def steps(j):
    screen = j.screen
    # A desktop home has its downloads folder, where the dialog starts.
    downloads = os.path.join(j.stand.home, "Downloads")
    os.makedirs(downloads, exist_ok=True)
    screen.find("push button", "Connected", limit=60)
    screen.press("Settings", role="page tab")
    screen.press("Runtime log")
    screen.press("Export logs")

    def suggested():
        for d in screen.all("dialog"):
            if not screen.all("label", "File name", within=d):
                continue
            for field in screen.all("text", within=d):
                if re.match(r"^PelkoClient_\d{4}-\d\d-\d\d\.log$", a11y.text_of(field)):
                    return d, field
        return None
    dialog, field = wait_until(suggested, 20, "the save dialog with a suggested file name")
    # A name of the user's own over the suggested one, saved with "Save".
    screen.fill(field, "journey-export.log")
    wait_until(lambda: a11y.text_of(field) == "journey-export.log", 10, "the typed file name")
    screen.press(screen.find("push button", "Save", within=dialog))
    target = os.path.join(downloads, "journey-export.log")
    wait_until(lambda: os.path.isfile(target) and os.path.getsize(target) > 0, 20, "the exported log file")
    tip = screen.find("dialog", "tip", limit=20)
    screen.holds_states(tip)
    screen.press(screen.find("push button", "Confirm", within=tip))
    with open(target, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    app_lines = [line for line in lines if "[APP] " in line]
    assert app_lines, "the exported log holds no application line (%d lines)" % len(lines)
    assert any("[safe-start] done: started" in line for line in app_lines), \
        "the export misses the connection's own line"


if __name__ == "__main__":
    journey.run(steps)
