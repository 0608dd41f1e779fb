"""The keyboard's walk over a screen, read through the accessibility tree:
where the focus is after each key, and what a reader says of it."""
import screen as a11y
from stand import wait_until

# Roles of nodes that hold the focus for no one: the window itself and
# containers a reader passes over.
_NOT_CONTROLS = {"frame", "window", "filler", "panel", "layered pane", "unknown", "invalid",
                 "redundant object"}


def focused(screen):
    """The visible node with the keyboard, or None (the focus is lost). The
    scopes around it (a page stack, a dialog) say they are focused too: the
    deepest one is the control."""
    found = None
    document = None
    focus = a11y.atspi().STATE_FOCUSED
    for node, states in a11y.walk_states(screen.app()):
        if states is None or not states.contains(focus):
            continue
        role = a11y.role_name(node)
        if role in ("frame", "window", "application"):
            continue
        # A web view's document says it is focused whenever its own page
        # has a focus, whether or not the view has the keyboard.
        if role == "document web":
            document = node
        else:
            found = node
    if document is not None and (found is None or a11y.role_name(found) in _NOT_CONTROLS):
        return document
    return found


def describe(node):
    return "%s %r" % (a11y.role_name(node), a11y.name_of(node)) if node is not None else "nothing"


def key_of(node):
    """Tells two stops apart: role, name and place."""
    try:
        e = node.queryComponent().getExtents(0)
        place = (e.x, e.y, e.width, e.height)
    except Exception:  # noqa: BLE001 - a node that went away while being read
        place = None
    return (a11y.role_name(node), a11y.name_of(node), place)


def settle_focus(screen, where, limit=5):
    """The focused control once a key has had its effect (a page that opens
    hands its first control the keyboard a moment later); fails when no
    visible control has the keyboard by then."""
    last = [None]

    def control():
        node = focused(screen)
        last[0] = node
        if node is None or a11y.role_name(node) in _NOT_CONTROLS:
            return None
        # A message card that Tab reached as its time ran out: it hands the
        # keyboard back a moment later.
        if a11y.role_name(node) == "alert" and not a11y.name_of(node).strip():
            return None
        return node
    try:
        return wait_until(control, limit, "a visible control with the keyboard %s" % where, step=0.1)
    except AssertionError as e:
        raise AssertionError("%s; it is on %s" % (e, describe(last[0]))) from None


def check_stop(node, where):
    role = a11y.role_name(node)
    name = a11y.name_of(node)
    if role == "password text" and not name.strip():
        # Qt's bridge gives a hidden password field no name of its own: the
        # row around it is a group named for it, which a reader says first.
        parent = node.parent
        if parent is not None and a11y.role_name(parent) == "panel":
            name = a11y.name_of(parent)
    assert role and role not in _NOT_CONTROLS, "%s: the focus is on a %r without a control's role (%r)" % (
        where, role, name)
    assert name.strip(), "%s: the focused %s has no accessible name" % (where, role)


def tab_round(screen, where, limit=80, backwards=False):
    """Presses Tab (Shift+Tab) until the focus comes round to the first stop
    it reached; every stop is a named control and the focus never drops.
    Returns the stops' (role, name) in order. (Counted from the first stop,
    not from where the focus was: a page's own choice of first focus is no
    place along the walk.)"""
    key = "shift+Tab" if backwards else "Tab"
    check_stop(settle_focus(screen, "on " + where), where)
    first = None
    stops = []
    for _ in range(limit):
        screen.key(key)
        node = settle_focus(screen, "after %s on %s (last: %s)" % (key, where, stops[-1:] or "none"))
        check_stop(node, "%s, after %s" % (where, stops[-1:] or "the start"))
        k = key_of(node)
        if first is None:
            first = k
        elif k == first or (k[:2] == first[:2] and len(stops) > 2):
            # The same control again, perhaps scrolled to another place.
            return stops
        stops.append(k[:2])
    raise AssertionError("%s: Tab did not come round in %d presses: %s" % (where, limit, stops))


def focus_on(screen, role, name, where, limit=60, backwards=False):
    """Presses Tab until the focus is on the named control."""
    key = "shift+Tab" if backwards else "Tab"
    for _ in range(limit):
        node = settle_focus(screen, "on " + where)
        if a11y.role_name(node) == role and a11y._matches(name, a11y.name_of(node)):
            return node
        screen.key(key)
    raise AssertionError("%s: Tab never reached %s %r" % (where, role, name))


def escape(screen, where, gone_role, gone_name, limit=10):
    """Escape leaves what is open; the focus stays on a visible control."""
    screen.key("Escape")
    screen.gone(gone_role, gone_name, limit=limit)
    node = settle_focus(screen, "after Escape left " + where)
    check_stop(node, "after Escape left " + where)
    return node

