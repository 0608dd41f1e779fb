"""The client's objects asked straight on the accessibility bus, as any
process of the session may ask them: by object path, that is by the object's
number, whether or not the tree lists the object, each question with a time
limit of its own (a question the client never answers is a failure, not a
stuck journey)."""
import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

import screen as a11y  # noqa: E402
from stand import patient  # noqa: E402

PREFIX = "/org/a11y/atspi/accessible/"
# AT-SPI's text units, as a screen reader moves by them.
BOUNDARIES = {0: "character", 1: "word start", 2: "word end", 3: "sentence start", 4: "sentence end",
              5: "line start", 6: "line end"}


def number(node):
    """The object's number on the bus: the last part of its path."""
    return int(node.path[len(PREFIX):])


class Bus:
    def __init__(self, node):
        """A connection of its own to the accessibility bus of the journey's
        session, asking the application that `node` belongs to."""
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                    GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, int(patient(10) * 1000),
                                    None).unpack()[0]
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self.connection = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        self.name = node.app.bus_name

    def call(self, path, interface, method, signature=None, args=None, limit=10):
        """The answer's values, or None where the object has no such thing;
        fails when no answer comes within the limit."""
        body = GLib.Variant(signature, args) if signature else None
        try:
            return self.connection.call_sync(self.name, path, interface, method, body, None,
                                             Gio.DBusCallFlags.NONE, int(patient(limit) * 1000), None).unpack()
        except GLib.Error as e:
            if e.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT):
                raise AssertionError("%s.%s%r on %s: no answer within %.0fs" % (
                    interface, method, args or (), path, patient(limit))) from None
            return None

    def said(self, path):
        """Every text the object at `path` gives: its name, its description
        and its whole text."""
        out = []
        for prop in ("Name", "Description"):
            answer = self.call(path, "org.freedesktop.DBus.Properties", "Get", "(ss)",
                               ("org.a11y.atspi.Accessible", prop))
            if answer:
                out.append(str(answer[0]))
        text = self.call(path, "org.a11y.atspi.Text", "GetText", "(ii)", (0, -1))
        if text:
            out.append(text[0])
        return out


def keeps_secrets(screen, bus, field, secrets, reach=40):
    """Nothing on the bus says any of `secrets` (what was typed into the
    hidden `field`, or stored behind it): no node of the client's tree,
    shown or not, and no object numbered near the field's number (where an
    interface kept behind the field's own would sit); and the field answers
    every unit a reader moves by with its dots only."""
    def check(where, texts):
        for text in texts:
            for secret in secrets:
                assert secret not in (text or ""), "%s gives %r on the bus" % (where, text)

    for node in a11y.walk(screen.app(), only_showing=False):
        check("%s %r" % (a11y.role_name(node), a11y.name_of(node)),
              [a11y.name_of(node), node.description or "", a11y.text_of(node)])
    field_number = number(field)
    for n in range(field_number - reach, field_number + reach + 1):
        check("object %d (the field is %d)" % (n, field_number), bus.said(PREFIX + str(n)))
    shows_only_dots(bus, field)


def shows_only_dots(bus, field):
    """Each unit at, before and after the start, the middle and the end of
    the field answers, with its mask character only."""
    shown = bus.call(field.path, "org.a11y.atspi.Text", "GetText", "(ii)", (0, -1))[0]
    assert len(set(shown)) == 1 and not shown[0].isalnum(), "the hidden field shows %r, not dots" % shown
    count = len(shown)
    for kind, unit in BOUNDARIES.items():
        for method in ("GetTextAtOffset", "GetTextBeforeOffset", "GetTextAfterOffset"):
            for offset in (0, count // 2, count):
                answer = bus.call(field.path, "org.a11y.atspi.Text", method, "(iu)", (offset, kind))
                assert answer is not None, "%s(%d, %s) on the hidden field was refused" % (method, offset, unit)
                assert set(answer[0]) <= set(shown), "%s(%d, %s) gives %r" % (method, offset, unit, answer[0])


def refuses_edits(bus, field):
    """The bus's delete, insert, cut and set-contents requests leave the
    hidden field's dots as they were."""
    def dots():
        return bus.call(field.path, "org.a11y.atspi.Text", "GetText", "(ii)", (0, -1))[0]
    before = dots()
    for method, signature, args in (("DeleteText", "(ii)", (0, 3)), ("InsertText", "(isi)", (0, "zz", 2)),
                                    ("CutText", "(ii)", (0, 2)), ("SetTextContents", "(s)", ("zz",))):
        bus.call(field.path, "org.a11y.atspi.EditableText", method, signature, args)
        assert dots() == before, "%s%r changed the hidden field: %r, not %r" % (method, args, dots(), before)
