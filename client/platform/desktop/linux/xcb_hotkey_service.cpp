/*
 * Takes key combinations system-wide from the X server and runs an action when one is pressed.
 * registerHotKey opens the connection on first use, turns the hotkey into a keycode and modifier
 * mask, grabs it once for each state of the ignored lock keys, and records it in _grabs. Key
 * presses then come in through the socket notifier to readEvents, and onKeyPress compares them
 * with _grabs. unregisterAll releases the grabs but keeps the connection for the next
 * registration.
 */
#include "platform/desktop/linux/xcb_hotkey_service.h"

#include "common/caught.h"
#include "platform/desktop/linux/x11_keycodes.h"

#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Kernel code of Num Lock plus the evdev offset (see x11_keycodes.h).
constexpr quint8 kNumLockKeycode = 69 + 8;

// xcb hands out replies, errors and events as malloc memory that the caller must release with
// free, not delete.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

HotkeyError error(HotkeyError::Kind kind, QString message) { return HotkeyError{kind, std::move(message)}; }

// Alt and Meta are taken to sit on Mod1 and Mod4; only the place of Num Lock is asked from the
// server.
std::optional<quint16> maskOf(KeyboardModifier m) {
    switch (m) {
    case KeyboardModifier::alt:
        return XCB_MOD_MASK_1;
    case KeyboardModifier::capsLock:
        return XCB_MOD_MASK_LOCK;
    case KeyboardModifier::control:
        return XCB_MOD_MASK_CONTROL;
    case KeyboardModifier::meta:
        return XCB_MOD_MASK_4;
    case KeyboardModifier::shift:
        return XCB_MOD_MASK_SHIFT;
    case KeyboardModifier::fn:
        return std::nullopt;  // the keyboard handles Fn itself; X never sees it
    }
    return std::nullopt;
}

// The masks a grab must also be made with so that the lock modifiers the
// binding leaves open do not matter: every subset of `ignored`.
QList<quint16> variants(quint16 ignored) {
    // With Caps Lock (0x02) and Num Lock (0x10) ignored, the list grows from {0} to {0, 0x02} and
    // then to {0, 0x02, 0x10, 0x12}.
    QList<quint16> out{0};
    // The test for zero ends the loop when the shift pushes the bit out of 16 bits; otherwise a
    // mask with its top bit set would never finish.
    for (quint16 bit = 1; bit != 0 && bit <= ignored; bit = quint16(bit << 1)) {
        if ((ignored & bit) == 0) continue;
        // The length is fixed before the inner loop, because that loop appends to the list it
        // reads.
        const qsizetype n = out.size();
        for (qsizetype i = 0; i < n; ++i) out.push_back(quint16(out[i] | bit));
    }
    return out;
}

}  // namespace

XcbHotkeyService::Environment XcbHotkeyService::Environment::fromProcess() {
    Environment e;
    e.display = qEnvironmentVariable("DISPLAY");
    e.waylandSession = !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty() ||
                       qEnvironmentVariable("XDG_SESSION_TYPE").compare(u"wayland"_s, Qt::CaseInsensitive) == 0;
    return e;
}

XcbHotkeyService::XcbHotkeyService(Environment environment, QObject *parent)
    : QObject(parent), _environment(std::move(environment)) {}

XcbHotkeyService::~XcbHotkeyService() {
    // The notifier watches the connection's descriptor, which xcb_disconnect closes, so it has to
    // go first.
    _notifier.reset();
    if (_connection) xcb_disconnect(_connection);  // the server drops the grabs with the connection
}

Result<void, HotkeyError> XcbHotkeyService::connectDisplay() {
    using Kind = HotkeyError::Kind;
    // Later registrations share the first connection; a broken one is reported here and not
    // reopened.
    if (_connection) {
        if (xcb_connection_has_error(_connection) == 0) return Result<void, HotkeyError>::success();
        return error(Kind::unavailable, u"the connection to the X display was lost"_s);
    }
    // Tested before DISPLAY, because a Wayland session often sets that as well, for Xwayland.
    if (_environment.waylandSession)
        return error(Kind::unavailable,
                     u"Global hotkeys need an X11 session; this is a Wayland session, where programs cannot take "
                     "keys system-wide"_s);
    if (_environment.display.isEmpty())
        return error(Kind::unavailable, u"Global hotkeys need an X11 display; none is set (DISPLAY is empty)"_s);
    int screenNumber = 0;
    const QByteArray name = _environment.display.toLocal8Bit();
    xcb_connection_t *c = xcb_connect(name.constData(), &screenNumber);
    if (xcb_connection_has_error(c) != 0) {
        // xcb_connect returns an object even when it fails, and that object must still be
        // released.
        xcb_disconnect(c);
        return error(Kind::unavailable,
                     u"Global hotkeys need an X11 display; "_s + _environment.display + u" cannot be reached"_s);
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // A display name such as ":0.1" gives screen number 1, so the iterator moves on once from the
    // first screen.
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem == 0) {
        xcb_disconnect(c);
        return error(Kind::unavailable, u"the X display has no screen "_s + QString::number(screenNumber));
    }
    // Stored only once the screen is found, so the failures above leave _connection null and the
    // next registration tries again.
    _connection = c;
    _root = it.data->root;

    // The modifier Num Lock sits on (Mod2 on nearly every server).
    _numLockMask = XCB_MOD_MASK_2;
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (mapping) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        // The keycodes lie in eight rows, one per modifier, starting with Shift, Lock and Control.
        // With four keycodes per row, Num Lock at index 17 is in row 4, which gives 1 << 4 = 0x10,
        // the mask of Mod2.
        for (int mod = 0; mod < 8; ++mod)
            for (int k = 0; k < perModifier; ++k)
                if (codes[mod * perModifier + k] == kNumLockKeycode) _numLockMask = quint16(1u << mod);
    }

    _notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    return Result<void, HotkeyError>::success();
}

QCoro::Task<Result<void, HotkeyError>> XcbHotkeyService::registerHotKey(HotKey hotKey,
                                                                        std::function<void()> onKeyDown) {
    using Kind = HotkeyError::Kind;
    if (auto connected = connectDisplay(); !connected) co_return connected;
    const auto keycode = X11Keycodes::fromUsage(hotKey.key);
    if (!keycode) co_return error(Kind::unknownKey, u"no X key for the key 0x"_s + QString::number(hotKey.key, 16));
    quint16 mask = 0;
    for (const KeyboardModifier m : hotKey.modifiers) {
        const auto bit = maskOf(m);
        if (!bit) co_return error(Kind::unknownKey, u"the modifier "_s + pelko::enumName(m) + u" cannot be grabbed"_s);
        mask |= *bit;
    }
    // A lock key that the binding names is not ignored: with Caps Lock in the mask only Num Lock
    // stays open, which makes two grabs instead of four.
    Grab grab{hotKey.identifier, *keycode, mask, quint16((XCB_MOD_MASK_LOCK | _numLockMask) & ~mask),
              std::move(onKeyDown)};
    for (const quint16 extra : variants(grab.ignored)) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(_connection, 1, _root, quint16(grab.modifiers | extra),
                                                              grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's answer to this grab, so a refusal is known before the next
        // variant is tried.
        XcbReply<xcb_generic_error_t> failure(xcb_request_check(_connection, cookie));
        if (failure) {
            // Takes back the variants grabbed so far. This grab is not in _grabs yet, so an equal
            // binding found there is another one, and its grabs stay.
            ungrab(grab);
            const bool taken = failure->error_code == XCB_ACCESS;
            co_return error(taken ? Kind::taken : Kind::failed, taken
                                                                    ? u"the combination is held by another program"_s
                                                                    : u"the X server refused the grab (error "_s +
                                                                          QString::number(failure->error_code) + u')');
        }
    }
    // Recorded only after every variant was accepted, so _grabs holds no half-made binding.
    _grabs.push_back(std::move(grab));
    // The round trips above may have read events into xcb's own queue, where
    // the socket notifier does not see them.
    QTimer::singleShot(0, this, [this] { readEvents(); });
    co_return Result<void, HotkeyError>::success();
}

// Comparing keycode and modifiers is enough: the ignored mask follows from the modifiers and
// _numLockMask, which does not change once connected.
void XcbHotkeyService::ungrab(const Grab &grab) {
    // Another binding of the same combination keeps its grab.
    for (const Grab &other : _grabs)
        if (&other != &grab && other.keycode == grab.keycode && other.modifiers == grab.modifiers) return;
    for (const quint16 extra : variants(grab.ignored))
        xcb_ungrab_key(_connection, grab.keycode, _root, quint16(grab.modifiers | extra));
}

QCoro::Task<> XcbHotkeyService::unregisterAll() {
    if (_connection && xcb_connection_has_error(_connection) == 0) {
        const QList<Grab> grabs = std::exchange(_grabs, {});
        for (const Grab &g : grabs)
            for (const quint16 extra : variants(g.ignored))
                xcb_ungrab_key(_connection, g.keycode, _root, quint16(g.modifiers | extra));
        // Done once the server has handled them.
        free(xcb_get_input_focus_reply(_connection, xcb_get_input_focus(_connection), nullptr));
    }
    // Also covers a missing or lost connection, where there is nothing to ask of the server but
    // the bindings must still go.
    _grabs.clear();
    co_return;
}

QList<std::pair<quint8, quint16>> XcbHotkeyService::grabs() const {
    QList<std::pair<quint8, quint16>> out;
    for (const Grab &g : _grabs) out.push_back({g.keycode, g.modifiers});
    return out;
}

void XcbHotkeyService::readEvents() {
    if (!_connection) return;
    while (xcb_generic_event_t *raw = xcb_poll_for_event(_connection)) {
        XcbReply<xcb_generic_event_t> event(raw);
        // The top bit of the type only marks events sent by a client through SendEvent, so it is
        // masked off before comparing.
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS) continue;  // key-down only
        const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event.get());
        onKeyPress(press->detail, press->state);
    }
    // The socket of a dead connection stays readable, and the notifier would fire again and again.
    if (xcb_connection_has_error(_connection) != 0) _notifier.reset();
}

void XcbHotkeyService::onKeyPress(quint8 keycode, quint16 state) {
    // The actions are copied out first because one of them may register or unregister hotkeys,
    // which changes _grabs during the loop.
    QList<std::function<void()>> actions;
    // Masking with 0xFF drops the pointer button bits. For Ctrl+Shift (0x05) with Num Lock on,
    // state 0x15 without the ignored 0x12 is 0x05 and matches; with Alt also held it is 0x0D and
    // does not.
    for (const Grab &g : _grabs)
        if (g.keycode == keycode && (state & 0xFF & ~g.ignored) == g.modifiers) actions.push_back(g.onKeyDown);
    for (const auto &action : actions) {
        // Caught per action, so one that throws does not keep the others from running.
        try {
            if (action) action();
        } catch (...) {
            reportCaught(u"hotkey action"_s);
        }
    }
}

#include "moc_xcb_hotkey_service.cpp"
