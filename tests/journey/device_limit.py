#!/usr/bin/python3
"""Guest mode off, and the account already holds as many devices as it may:
signing in opens the device-limit dialog, one row per device. Cancel closes
it and leaves the user on the login screen; signing in again opens it again,
and signing a device out there lets this one in. A device the list gives no
install id cannot be signed out: its greyed "Sign out" is heard greyed. The
journey runner fails on any QML warning, so the dialog's openings and closings
must raise none."""
import journey
import stand

DEVICES = [
    {"device_name": "Office PC", "platform": "windows", "last_seen_at": "2026-12-01 09:30", "install_id": "inst-1"},
    {"device_name": "Phone", "platform": "android", "last_seen_at": "2026-11-20 18:02", "install_id": "inst-2"},
    # Listed without an install id: it cannot be signed out from here.
    {"device_name": "Old laptop", "platform": "linux", "last_seen_at": "2026-10-02 08:15", "install_id": ""},
]


def sign_in(screen):
    screen.fill(screen.find("text", "Email", limit=60), stand.ACCOUNT_EMAIL)
    screen.fill(screen.find("password text", "", within=screen.find("panel", "Password")), stand.ACCOUNT_PASSWORD)
    screen.press("Sign in")


def steps(j):
    screen = j.screen
    j.wait_console("startup: isLoggedIn=false")
    j.stand.configure_gateway({"answers": {"/login": {"code": 4001, "msg": "device limit",
                                                      "data": {"max": 2, "devices": DEVICES}}}})

    sign_in(screen)
    dialog = screen.find("dialog", "Device limit reached", limit=30)
    # A reader hears what the dialog says and each device it lists, and each
    # "Sign out" says which device it signs out.
    screen.reads(dialog, "uses 2 devices", "^Office PC$", "^Phone$", "^Old laptop$")
    sign_outs = screen.all("push button", "Sign out", within=dialog)
    devices = [d["device_name"] for d in DEVICES]
    assert [b.description for b in sign_outs] == devices, "the Sign out buttons say %r, not %r" % (
        [b.description for b in sign_outs], devices)
    # The greyed Sign out is heard greyed; every other control of the dialog
    # is heard usable.
    screen.holds_states(dialog, greyed=[sign_outs[2]])
    screen.press(screen.find("push button", "Cancel", within=dialog))
    screen.gone("dialog", "Device limit reached")
    screen.find("push button", "Sign in")

    sign_in(screen)
    dialog = screen.find("dialog", "Device limit reached", limit=30)
    j.stand.configure_gateway({"answers": {}})
    screen.press(screen.all("push button", "Sign out")[0])
    screen.find("page tab", "Dashboard", limit=30)
    logins = j.stand.requests_to("/login")
    assert len(logins) == 3, "the stand-in saw %d sign-ins, not 3" % len(logins)


if __name__ == "__main__":
    journey.run(steps, guest=False)
