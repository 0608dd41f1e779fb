#!/usr/bin/python3
"""Export the log: the log page's export asks where to save through the file
dialog, and the saved file holds the application's own lines ("[APP] "), the
ones its console shows too."""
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

    def name_field():
        dialogs = [d for d in screen.all("dialog") if screen.all("label", "File name", within=d)]
        for d in dialogs:
            for field in screen.all("text", within=d):
                if a11y.text_of(field).startswith("PelkoClient_"):
                    return d, field
        return None
    dialog, field = wait_until(name_field, 20, "the save dialog with a suggested file name")
    target = os.path.join(downloads, "journey-export.log")
    screen.fill(field, target)
    screen.press(screen.find("push button", re.compile("^(Save|Open)$"), within=dialog))

    wait_until(lambda: os.path.isfile(target) and os.path.getsize(target) > 0, 20, "the exported log file")
    with open(target, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    app_lines = [line for line in lines if "[APP] " in line]
    assert app_lines, "the exported log holds no application line (%d lines)" % len(lines)
    assert any("[safe-start] done: started" in line for line in app_lines), \
        "the export misses the connection's own line"


if __name__ == "__main__":
    journey.run(steps)
