#pragma once

// System-wide hotkeys: a physical key (by its USB HID usage) with modifiers,
// heard while the window is hidden or in the background, key-down only.

#include "enum/enums.h"
#include "common/result.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>

struct HotKey {
    QString identifier;  // new for every registration
    qint64 key = 0;      // USB HID usage of the physical key
    QList<KeyboardModifier> modifiers;
};

struct HotkeyError {
    enum class Kind {
        unavailable,  // no display server that offers global hotkeys
        unknownKey,   // the key or a modifier cannot be grabbed
        taken,        // another program holds the combination
        failed,       // the display server refused for another reason
    };
    Kind kind = Kind::failed;
    QString message;  // for the log and the hotkey page
};

class HotkeyService {
public:
    virtual ~HotkeyService() = default;
    // Releases every hotkey this process holds.
    virtual QCoro::Task<> unregisterAll() = 0;
    // `onKeyDown` runs on the UI thread each time the combination is pressed.
    virtual QCoro::Task<Result<void, HotkeyError>> registerHotKey(HotKey hotKey, std::function<void()> onKeyDown) = 0;
};
