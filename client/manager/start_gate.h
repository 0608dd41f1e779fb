#pragma once

// The admission gate of proxy starts, in the part the controller's set-up
// operations use: the pending wish to connect (the auto-connect intent) that
// start-up records and a landing profile consumes.

#include "common/enum_meta.h"

#include <QString>

#include <functional>
#include <utility>

PELKO_ENUM(StartTrigger, boot, autoRunPending, network, manual)

class StartGate {
public:
    using Log = std::function<void(const QString &line)>;

    explicit StartGate(Log log) : _log(std::move(log)) {}
    StartGate(const StartGate &) = delete;
    StartGate &operator=(const StartGate &) = delete;

    // Sets the intent; logged only when it was not set yet.
    void noteIntent(const QString &reason);
    // Clears the intent; logged only when it was set.
    void cancelIntent(const QString &reason);
    [[nodiscard]] bool hasPendingIntent() const { return _intent; }

private:
    Log _log;
    bool _intent = false;
};
