#!/usr/bin/python3
"""Back up to a WebDAV server and restore: the tools list's backup page binds
a WebDAV account, a backup lands on the server (a real one, on loopback) and
is confirmed to the user; a setting changed afterwards comes back with a
restore of all data."""
import os

import journey
from screen import checked
from stand import wait_until

SETTING = "Only statistics proxy"


def acknowledge(screen, title):
    """The result of a backup or restore is a message the user closes (the
    restore's choice, titled alike, has no Confirm)."""
    def message():
        for d in screen.all("dialog", title):
            ok = screen.all("push button", "Confirm", within=d)
            if ok:
                screen.holds_states(d)
                return ok[0]
        return None
    screen.press(wait_until(message, 30, "the %s message" % title))
    screen.gone("dialog", title)


def server_row(screen, name):
    """The server's row of the two named so (the page grows out of its row
    first, so its rows come a moment after the press that opened it)."""
    return wait_until(lambda: screen.all("push button", name), 10, "the %r rows" % name)[0]


def setting_state(screen):
    screen.press("Back")
    screen.press("Application")
    box = screen.find("check box", SETTING)
    return box


def steps(j):
    screen = j.screen
    address, folder = j.stand.start_webdav(user="journey", password="dav-pass-1")
    screen.find("push button", "Connected", limit=60)
    # The narrow layout has the tools list, where the backup page is.
    screen.xdotool("windowsize", screen.window(), "420", "760")
    screen.press("Tools", role="page tab")
    screen.press(screen.scroll_to("push button", "Application", (210, 400)))
    assert not checked(screen.find("check box", SETTING)), "a fresh home has %r on" % SETTING
    screen.press("Back")

    screen.press("Backup and Restore")
    screen.press("Bind")
    form = screen.find("dialog", "WebDAV configuration")
    screen.holds_states(form)
    screen.fill(screen.find("text", "Address", within=form), address)
    screen.fill(screen.find("text", "Account", within=form), "journey")
    screen.fill(screen.find("password text", "", within=form), "dav-pass-1")
    screen.press(screen.find("push button", "Save", within=form))
    screen.find("push button", "Edit")

    # The first Backup and Restore rows are the server's, the next the local file's.
    screen.press(server_row(screen, "Backup"))
    acknowledge(screen, "Backup")
    backup = os.path.join(folder, "Pelko VPN", "backup.zip")
    wait_until(lambda: os.path.isfile(backup) and os.path.getsize(backup) > 0, 10, "the backup on the server")

    box = setting_state(screen)
    screen.press(box, role=None)
    wait_until(lambda: checked(box), 10, "%r to be on" % SETTING)
    screen.press("Back")

    screen.press("Backup and Restore")
    screen.press(server_row(screen, "Restore"))
    screen.press("Restore all data")
    screen.gone("push button", "Restore all data")
    acknowledge(screen, "Restore")
    box = setting_state(screen)
    wait_until(lambda: not checked(box), 10, "%r to be off again after the restore" % SETTING)


if __name__ == "__main__":
    journey.run(steps)
