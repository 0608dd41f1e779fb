"""What a screen reader would say unasked: the events of the accessibility
bus a reader speaks a notice on, heard as a reader hears them, by asking the
registry for them (the client's bridge sends an event only once some
listener has asked for its kind)."""
import re
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from stand import patient  # noqa: E402

# A reader speaks an alert when it turns showing; a name that changes on an
# alert nobody looks at is not spoken.
SPOKEN = "object:state-changed:showing"
# Heard too, only to tell in a failure what came instead.
UNSPOKEN = "object:property-change:accessible-name"


class Listener:
    """Must be made before the client starts: the client's bridge reads the
    kinds of events asked for when it comes up, so none is lost to a request
    still on its way."""

    def __init__(self):
        self.events = []  # (kind, shown, role, name), oldest first
        self._listener = Atspi.EventListener.new(self._heard)
        for kind in (SPOKEN, UNSPOKEN):
            if not self._listener.register(kind):
                raise AssertionError("the registry refused a listener for %s" % kind)

    def _heard(self, event):
        # Read at once: the notice may be gone when the test looks.
        try:
            source = event.source
            role, name = source.get_role_name(), source.get_name() or ""
        except Exception:  # noqa: BLE001 - a source gone before it was read is heard as such
            role, name = "", ""
        self.events.append((event.type, event.detail1 == 1, role, name))

    def _pump(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def spoken(self):
        """The alerts that turned showing so far, by their names."""
        self._pump()
        return [name for kind, shown, role, name in self.events if kind == SPOKEN and shown and role == "alert"]

    def forget(self):
        self._pump()
        self.events.clear()

    def hears(self, pattern, limit=20):
        """Waits until an alert whose name matches the regular expression
        turns showing; fails naming what was heard on the way."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + patient(limit)
        while not any(rx.search(name) for name in self.spoken()):
            if time.monotonic() > deadline:
                alerts = [e for e in self.events if e[2] == "alert"]
                raise AssertionError("no alert matching %r turned showing within %.0fs; of alerts heard: %s" % (
                    pattern, patient(limit), alerts))
            time.sleep(0.05)
