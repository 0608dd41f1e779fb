#pragma once

// Keeps the global hotkeys equal to the bindings in the settings: each change
// of the list releases every hotkey and registers the bindings that have a
// key and at least one modifier, with new identifiers. Changes are handled one
// at a time and only the newest list waiting is handled next, so a burst of
// changes ends with exactly the last list's grabs. A binding that fails is
// logged and kept in `errors` (the hotkey page shows them); the others are
// registered all the same.

#include "common/lifetime.h"
#include "models/config/hot_key_action.h"
#include "platform/desktop/hotkey_service.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class StateContainer;

class HotKeyManager final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HotKeyManager)
    Q_PROPERTY(QStringList errors READ errors NOTIFY errorsChanged)

public:
    struct Deps {
        StateContainer &container;
        HotkeyService &service;
        std::function<void(HotAction)> onAction;
    };

    explicit HotKeyManager(Deps deps, QObject *parent = nullptr);
    ~HotKeyManager() override;

    // Asks for the list to be in force; completes when it (or a newer one) is.
    QCoro::Task<> updateHotKeys(QList<HotKeyAction> list);

    // Suspended: no hotkey is held (the hotkey recorder is open, so the keys
    // reach it and no binding fires); resumed: the stored list is in force.
    void setSuspended(bool suspended);

    [[nodiscard]] const QStringList &errors() const { return _errors; }
    [[nodiscard]] bool busy() const { return _running; }

Q_SIGNALS:
    void errorsChanged();
    void settled();

private:
    QCoro::Task<> drain();
    QCoro::Task<> apply(QList<HotKeyAction> list);

    Deps _deps;
    std::optional<QList<HotKeyAction>> _pending;
    quint64 _requested = 0;
    quint64 _applied = 0;
    bool _running = false;
    bool _suspended = false;
    QStringList _errors;
    Lifetime _lifetime;
};
