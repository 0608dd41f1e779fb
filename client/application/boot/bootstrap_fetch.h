#pragma once

// The bootstrap fetch on entering home: the user's information, then the
// subscription (downloaded, saved as the brand-named current profile and
// applied, or applied once the controller has attached). A newer fetch makes
// an older one's results stale; a failed fetch goes through the boot's repair
// once. While there are no groups yet the home screen shows the fetch, and
// its failure, through the bootstrap cells.

#include "common/lifetime.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class AppController;
class BootAccess;
class BootSelfHeal;
class GlobalState;

class BootstrapFetch final {
public:
    struct Limits {
        std::chrono::milliseconds fetch{75'000};
        // How often, and how many times, a saved subscription waits for the attach.
        std::chrono::milliseconds deferredApplyStep{1'000};
        int deferredApplyTries = 60;
    };

    // `viewUp`: whether the root view is up (the boot's own flag).
    // `afterSubscribed`: called once a round's subscription is in.
    BootstrapFetch(AppController &controller, GlobalState &global, BootAccess &access, BootSelfHeal &selfHeal,
                   Limits limits, const bool &viewUp, std::function<void()> afterSubscribed);

    QCoro::Task<> run();
    // The rounds begun so far.
    [[nodiscard]] int generation() const { return _generation; }

private:
    QCoro::Task<> fetchUserInfoAndSubscribe(int generation);
    QCoro::Task<> addSubscribeProfile(bool isRetry = false, bool bootRetry = false);
    QCoro::Task<> applyWhenAttached();

    AppController &_controller;
    GlobalState &_global;
    BootAccess &_access;
    BootSelfHeal &_selfHeal;
    Limits _limits;
    const bool &_viewUp;
    std::function<void()> _afterSubscribed;
    int _generation = 0;
    Lifetime _lifetime;
};
