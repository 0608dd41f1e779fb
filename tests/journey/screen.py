"""What the user sees and does, read and done through the accessibility tree
(AT-SPI) and the keyboard of the journey's display.

The kit's controls answer the accessible "Press" action, but a button is
pressed as a keyboard user presses it: focus on it, then Space, sent only
once the focus is seen there.
"""
import re
import subprocess
import time

from stand import patient, wait_until

_pyatspi = None


def atspi():
    """Imported late: the library finds the accessibility bus through the
    session bus of the environment it is imported in (the journey's own)."""
    global _pyatspi
    if _pyatspi is None:
        import pyatspi
        _pyatspi = pyatspi
    return _pyatspi


def _matches(pattern, text):
    if pattern is None:
        return True
    if isinstance(pattern, re.Pattern):
        return bool(pattern.search(text or ""))
    return (text or "") == pattern


def role_name(node):
    try:
        return node.getRoleName()
    except Exception:  # noqa: BLE001 - a node that went away while being read
        return ""


def name_of(node):
    try:
        return node.name or ""
    except Exception:  # noqa: BLE001
        return ""


def text_of(node):
    """The node's text as a reader speaks it: its text contents, else its name."""
    try:
        t = node.queryText()
        content = t.getText(0, t.characterCount)
        if content:
            return content
    except Exception:  # noqa: BLE001 - not every node has text
        pass
    return name_of(node)


def showing(node):
    """Visible to the user, or scrolled out of view within a visible page (a
    user scrolls to it; the focus brings it into view). Hidden pages,
    closed popups and folded parts are not."""
    try:
        return node.getState().contains(atspi().STATE_VISIBLE)
    except Exception:  # noqa: BLE001
        return False


def focused(node):
    try:
        return node.getState().contains(atspi().STATE_FOCUSED)
    except Exception:  # noqa: BLE001
        return False


def checked(node):
    try:
        states = node.getState()
        return states.contains(atspi().STATE_CHECKED) or states.contains(atspi().STATE_PRESSED)
    except Exception:  # noqa: BLE001
        return False


def enabled(node):
    """What a reader hears of a control: usable (enabled and sensitive),
    False when greyed (neither), and None when it says one but not the other."""
    try:
        states = node.getState()
    except Exception:  # noqa: BLE001
        return None
    on = states.contains(atspi().STATE_ENABLED), states.contains(atspi().STATE_SENSITIVE)
    return on[0] if on[0] == on[1] else None


def selected(node):
    try:
        return node.getState().contains(atspi().STATE_SELECTED)
    except Exception:  # noqa: BLE001
        return False


# Roles a user acts on; each reports whether it can be used.
CONTROL_ROLES = ("push button", "toggle button", "radio button", "check box", "page tab", "menu item", "text",
                 "password text", "combo box", "slider", "spin button")
# Of those, the ones that are on or off.
CHECKABLE_ROLES = ("toggle button", "radio button", "check box")


def children(node):
    """The node's children that can still be read; none when it went away."""
    try:
        count = node.childCount
    except Exception:  # noqa: BLE001
        return
    for i in range(count):
        try:
            kid = node.getChildAtIndex(i)
        except Exception:  # noqa: BLE001
            kid = None
        if kid is not None:
            yield kid


def walk(node, only_showing=True):
    """Every node below, depth first; hidden branches are skipped when asked."""
    stack = [node]
    while stack:
        current = stack.pop()
        yield current
        kids = [kid for kid in children(current) if not only_showing or showing(kid)]
        stack.extend(reversed(kids))


def states_of(node):
    try:
        return node.getState()
    except Exception:  # noqa: BLE001 - a node that went away while being read
        return None


def walk_states(node):
    """(node, its states) for every showing node below, depth first: the
    states read once, where walk() and a check after it ask the bus twice
    (a walk after each key of a keyboard journey asks for the whole tree)."""
    stack = [(node, states_of(node))]
    while stack:
        current, states = stack.pop()
        yield current, states
        kids = []
        for kid in children(current):
            kid_states = states_of(kid)
            if kid_states is not None and kid_states.contains(atspi().STATE_VISIBLE):
                kids.append((kid, kid_states))
        stack.extend(reversed(kids))


class Screen:
    def __init__(self, stand, app_name="PelkoClient"):
        self.stand = stand
        self.app_name = app_name
        self._app = None
        self.window_id = None

    # --- finding ---------------------------------------------------------------

    def app(self):
        if self._app is not None:
            try:
                if self._app.childCount > 0:
                    return self._app
            except Exception:  # noqa: BLE001 - the old client has gone
                pass
            self._app = None

        def found():
            desktop = atspi().Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                if a is not None and name_of(a) == self.app_name and a.childCount > 0:
                    return a
            return None
        self._app = wait_until(found, 60, "the client in the accessibility tree", step=0.3)
        return self._app

    def forget(self):
        """After a restart: the next look finds the new client."""
        self._app = None
        self.window_id = None

    def all(self, role=None, name=None, text=None, within=None):
        out = []
        for node in walk(within or self.app()):
            if role is not None and role_name(node) != role:
                continue
            if not _matches(name, name_of(node)):
                continue
            if text is not None and not _matches(text, text_of(node)):
                continue
            out.append(node)
        return out

    def find(self, role=None, name=None, text=None, within=None, limit=20):
        what = "%s %r%s" % (role or "anything", name, "" if text is None else " with text %r" % (text,))
        return wait_until(lambda: next(iter(self.all(role, name, text, within)), None), limit,
                          what + " on screen", step=0.25)

    def scroll_to(self, role, name, at, limit=20):
        """A control below the fold, as a user reaches it: the wheel turns
        over the page at `at` (a point of the window) until the control shows.
        The tree holds a control scrolled out of view as not showing."""
        def shown():
            node = next(iter(self.all(role, name)), None)
            if node is None:
                self.activate_window()
                self.xdotool("mousemove", "--window", self.window(), str(at[0]), str(at[1]))
                self.xdotool("click", "--repeat", "3", "--delay", "40", "5")
            return node
        return wait_until(shown, limit, "%s %r scrolled into view" % (role, name), step=0.3)

    def gone(self, role=None, name=None, limit=20):
        wait_until(lambda: not self.all(role, name), limit, "%s %r to leave the screen" % (role, name),
                   step=0.25)

    def texts(self, within=None):
        """Every text on screen, in the order a reader walks them."""
        out = []
        for node in walk(within or self.app()):
            t = text_of(node)
            if t:
                out.append(t)
        return out

    def reads(self, within, *patterns):
        """Each pattern (a regular expression) is a text a reader hears inside
        `within`: a dialog's message as well as its title and buttons."""
        heard = self.texts(within)
        for pattern in patterns:
            rx = re.compile(pattern)
            assert any(rx.search(t) for t in heard), "%r is not in the tree of %s %r: %s" % (
                pattern, role_name(within), name_of(within), heard)

    def holds_states(self, within, greyed=(), on=None):
        """Every control shown inside `within` (a dialog) tells a reader the
        state the screen shows: the nodes in `greyed` report neither enabled
        nor sensitive, every other control both; with `on` (names, or
        regular expressions), exactly those of its on-or-off controls report
        checked. Returns the controls as (role, name)."""
        where = "%s %r" % (role_name(within), name_of(within))
        controls = [n for n in walk(within) if role_name(n) in CONTROL_ROLES]
        assert controls, "no control in " + where
        for node in greyed:
            assert any(node == c for c in controls), "%s %r is not shown in %s" % (
                role_name(node), name_of(node), where)
        for node in controls:
            role, name = role_name(node), name_of(node)
            want = not any(node == g for g in greyed)
            usable = enabled(node)
            assert usable is want, "%s %r in %s reports %s, not %s" % (
                role, name, where, {True: "usable", False: "greyed", None: "half enabled"}[usable],
                "usable" if want else "greyed")
            if on is not None and role in CHECKABLE_ROLES:
                should = any(_matches(c, name) for c in on)
                assert checked(node) == should, "%s %r in %s reports %schecked" % (
                    role, name, where, "" if checked(node) else "not ")
        return [(role_name(n), name_of(n)) for n in controls]

    def shows(self, pattern, limit=20):
        """Waits for a text on screen; the pattern is a regular expression."""
        rx = re.compile(pattern)
        return wait_until(lambda: next((t for t in self.texts() if rx.search(t)), None), limit,
                          "a text matching %r on screen" % pattern, step=0.3)

    def dump(self, within=None):
        lines = []
        root = within or self.app()

        def visit(node, depth):
            lines.append("%s%s %r %r" % ("  " * depth, role_name(node), name_of(node),
                                         text_of(node) if text_of(node) != name_of(node) else ""))
            try:
                count = node.childCount
            except Exception:  # noqa: BLE001
                return
            for i in range(count):
                kid = node.getChildAtIndex(i)
                if kid is not None and showing(kid):
                    visit(kid, depth + 1)
        visit(root, 0)
        return "\n".join(lines)

    def settled(self, node, limit=10):
        """The node's place once it stops moving (a page sliding in, a sheet
        rising): clicks and reads of places wait for it."""
        last = [None]

        def still():
            e = node.queryComponent().getExtents(0)
            now = (e.x, e.y, e.width, e.height)
            same = now == last[0]
            last[0] = now
            return now if same else None
        return wait_until(still, limit, "%s %r to come to rest" % (role_name(node), name_of(node)), step=0.25)

    def ink(self, node):
        """Where the node's drawing is, left to right: the columns of its
        middle band (its outermost 4 px left out, where a focus ring runs)
        that differ from its most common colour, as offsets from its left
        edge, and its width. The tree cannot tell which side of a row its
        radio is drawn on; the display can."""
        import gi
        gi.require_version("Gdk", "3.0")
        from gi.repository import Gdk
        x, y, width, height = self.settled(node)
        display = Gdk.Display.open(self.stand.env["DISPLAY"])
        picture = Gdk.pixbuf_get_from_window(display.get_default_screen().get_root_window(),
                                             x, y + height // 4, width, max(1, height // 2))
        data, stride, channels = picture.get_pixels(), picture.get_rowstride(), picture.get_n_channels()
        colours = {}
        pixels = []
        for row in range(picture.get_height()):
            line = []
            for column in range(width):
                at = row * stride + column * channels
                colour = tuple(data[at:at + 3])
                colours[colour] = colours.get(colour, 0) + 1
                line.append(colour)
            pixels.append(line)
        ground = max(colours, key=colours.get)

        def differs(c):
            return sum(abs(a - b) for a, b in zip(c, ground)) > 60
        columns = [column for column in range(4, width - 4) if any(differs(line[column]) for line in pixels)]
        return columns, width

    def drawn_at_end(self, node):
        """True when the node's drawing starts nearer its right edge than its
        left: a row mirrored right to left, its leading item on the right."""
        columns, width = self.ink(node)
        assert columns, "nothing drawn in %s %r" % (role_name(node), name_of(node))
        return width - 1 - columns[-1] < columns[0]

    # --- doing -----------------------------------------------------------------

    def window(self):
        if self.window_id is None:
            r = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Pelko VPN$"],
                               env=self.stand.tool_env(), capture_output=True, text=True,
                               timeout=patient(30))
            ids = r.stdout.split()
            if not ids:
                raise AssertionError("the client's window is not on the display")
            self.window_id = ids[0]
        return self.window_id

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.stand.tool_env(), check=True, timeout=patient(20),
                       capture_output=True)

    def activate_window(self):
        self.xdotool("windowfocus", "--sync", self.window())

    def key(self, *keys):
        self.activate_window()
        self.xdotool("key", "--clearmodifiers", "--delay", "60", *keys)

    def type(self, text):
        self.activate_window()
        self.xdotool("type", "--delay", "30", text)

    def focus(self, node, limit=10):
        def taken():
            if focused(node):
                return True
            try:
                node.queryComponent().grabFocus()
            except Exception:  # noqa: BLE001 - retried until the limit
                pass
            time.sleep(0.15)
            return focused(node)
        self.activate_window()
        wait_until(taken, limit, "the focus on %s %r" % (role_name(node), name_of(node)), step=0.1)

    def press(self, node_or_name, role="push button", limit=20):
        node = node_or_name
        if isinstance(node_or_name, (str, re.Pattern)):
            node = self.find(role, node_or_name, limit=limit)
        self.focus(node)
        self.xdotool("key", "--clearmodifiers", "space")
        return node

    def fill(self, node, text):
        """Types into a text field as a user does: focus, select all, type."""
        self.focus(node)
        self.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.xdotool("type", "--delay", "30", text)
