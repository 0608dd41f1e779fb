#pragma once

// The system's network connectivity: the kinds of connection active now, and
// a notice after every change.

#include "common/enum_meta.h"

#include <QList>

#include <QCoroTask>

#include <functional>
#include <memory>

PELKO_ENUM(ConnectivityKind, bluetooth, wifi, ethernet, mobile, vpn, other, none)

class Connectivity {
public:
    virtual ~Connectivity() = default;

    [[nodiscard]] virtual QCoro::Task<QList<ConnectivityKind>> checkConnectivity() = 0;
    // Calls `onChanged` with the kinds active after each change, on the UI
    // thread, for as long as the returned handle lives.
    [[nodiscard]] virtual std::shared_ptr<void> subscribe(std::function<void(QList<ConnectivityKind>)> onChanged) = 0;
};
