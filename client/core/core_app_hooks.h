#pragma once

// What the engine-event handling asks of the application core. The core
// implements it; tests give a recording double.

#include "common/result.h"

#include <QCoroTask>
#include <QString>

class CoreAppHooks {
public:
    virtual ~CoreAppHooks() = default;
    // A transient message; the core ignores it while no view can show it.
    virtual void showNotifier(const QString &text) = 0;
    // The application is in the foreground (its lifecycle is resumed).
    [[nodiscard]] virtual bool isForeground() const = 0;
    // Empties the delay table, re-applies the current profile and starts the
    // log and connection lists afresh.
    virtual void fullSetup() = 0;
    // Sends the live engine settings (after their debounce).
    virtual void updateConfig() = 0;
    // Reads the proxy groups again from the engine (after their debounce).
    virtual void updateGroups() = 0;
    // Reads the groups again, then aligns the global-mode selection.
    virtual QCoro::Task<Result<void>> refreshGroupsAndSyncGlobal() = 0;
    // The engine died under a connected link and has been shut down; what the
    // user is left with (a restart, or a proxy stopped with a notice) is the
    // application's to decide. `reason`: the crash event's message.
    virtual void engineLost(const QString &reason) = 0;
};
