#pragma once

// Global hotkeys on X11: a passive grab of the key on the root window (XGrabKey
// through xcb, on a connection of its own), once for each combination of the
// lock modifiers (Caps Lock, Num Lock) the binding does not name, so the key
// works whatever their state. Only key presses are heard.
//
// In a Wayland session, or without a reachable X display, every registration
// fails with a message saying why; the hotkey page shows it.

#include "platform/desktop/hotkey_service.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

class XcbHotkeyService final : public QObject, public HotkeyService {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(XcbHotkeyService)

public:
    struct Environment {
        QString display;  // empty: no X display is set
        bool waylandSession = false;
        // $DISPLAY, and a Wayland session when WAYLAND_DISPLAY is set or
        // XDG_SESSION_TYPE is "wayland".
        static Environment fromProcess();
    };

    explicit XcbHotkeyService(Environment environment = Environment::fromProcess(), QObject *parent = nullptr);
    ~XcbHotkeyService() override;

    QCoro::Task<> unregisterAll() override;
    QCoro::Task<Result<void, HotkeyError>> registerHotKey(HotKey hotKey, std::function<void()> onKeyDown) override;

    // The grabs held now, as (keycode, modifier mask) of the binding itself.
    [[nodiscard]] QList<std::pair<quint8, quint16>> grabs() const;

private:
    struct Grab {
        QString identifier;
        quint8 keycode = 0;
        quint16 modifiers = 0;  // the binding's own mask
        quint16 ignored = 0;    // lock masks that may be on or off
        std::function<void()> onKeyDown;
    };

    [[nodiscard]] Result<void, HotkeyError> connectDisplay();
    void readEvents();
    void onKeyPress(quint8 keycode, quint16 state);
    void ungrab(const Grab &grab);

    Environment _environment;
    xcb_connection_t *_connection = nullptr;
    quint32 _root = 0;
    quint16 _numLockMask = 0;
    std::unique_ptr<QSocketNotifier> _notifier;
    QList<Grab> _grabs;
};
