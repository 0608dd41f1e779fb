#!/usr/bin/python3
"""A hotkey recorded on the hotkeys page works at once and after a restart:
the keys pressed in the recorder are saved with the action, and pressing them
anywhere on the desktop stops and starts the connection."""
import json
import os
import re

import journey
from screen import focused
from stand import wait_until


def saved_hotkeys(stand):
    with open(os.path.join(stand.data, "shared_preferences.json")) as f:
        prefs = json.load(f)
    config = prefs["config"]
    config = json.loads(config) if isinstance(config, str) else config
    return config.get("hotKeyActions", [])


def toggles_connection(screen):
    screen.find("push button", "Connected", limit=60)
    screen.xdotool("key", "--clearmodifiers", "ctrl+alt+k")
    screen.find("label", "Not connected", limit=20)
    screen.xdotool("key", "--clearmodifiers", "ctrl+alt+k")
    screen.find("push button", "Connected", limit=30)


def steps(j):
    screen = j.screen
    screen.find("push button", "Connected", limit=60)
    screen.press("Settings", role="page tab")
    screen.press("Hotkey Management")
    # The row is heard with its keys ("No HotKey" while there are none).
    screen.press(re.compile(r"^Start/Stop, "))
    recorder = screen.find("dialog", "Start/Stop")
    # The recorder holds the keyboard: the keys go to it, not to the page;
    # once they are let go, the keyboard moves on to Confirm.
    screen.xdotool("key", "ctrl+alt+k")
    confirm = screen.find("push button", "Confirm", within=recorder)
    wait_until(lambda: focused(confirm), 10, "the focus on Confirm once the keys are let go")
    screen.holds_states(recorder)
    screen.press(confirm)
    screen.gone("dialog", "Start/Stop")

    # K is usage 0x0E of the keyboard page (7) of USB HID.
    wanted = {"action": "start", "key": 0x7000E, "modifiers": ["alt", "control"]}

    def saved():
        return [dict(a, modifiers=sorted(a.get("modifiers", []))) for a in saved_hotkeys(j.stand)] == [wanted]
    wait_until(saved, 10, "%s as the only hotkey in the saved preferences" % wanted)

    screen.press("Back")
    screen.press("Dashboard", role="page tab")
    toggles_connection(screen)

    j.restart_client()
    toggles_connection(screen)


if __name__ == "__main__":
    journey.run(steps)
