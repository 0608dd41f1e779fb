#pragma once

// Hands every change of the system's connectivity (the kinds active now) to
// the root view's handler while the application view exists.

#include "platform/services/connectivity.h"

#include <functional>
#include <memory>

class ConnectivityManager {
public:
    ConnectivityManager(Connectivity &connectivity, std::function<void(QList<ConnectivityKind>)> onConnectivityChanged);
    ConnectivityManager(const ConnectivityManager &) = delete;
    ConnectivityManager &operator=(const ConnectivityManager &) = delete;

private:
    std::shared_ptr<void> _subscription;
};
