#pragma once

// The region gate of the boot: the gateway's decision whether this region may
// use the service, asked before the controller attaches. A refused region
// keeps the region view up and asks again after the decision's recheck time
// (or when the user asks, or the network changes); a refusal the gateway
// answers mid-session puts the view up as well, unless connected.

#include "common/antiblock/region_access.h"
#include "common/lifetime.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class BootAccess;
class ClockTimer;

class RegionGate final : public QObject {
    Q_OBJECT

public:
    // `viewUp`: whether the root view is up (the boot's own flag); only then
    // does the gate take decisions into its state and schedule retries.
    RegionGate(BootAccess &access, std::function<bool()> isStarted, const bool &viewUp, QObject *parent = nullptr);
    ~RegionGate() override;

    // Stops the scheduled retry.
    void stop();

    // Whether the region allows the boot; a check already under way is shared.
    QCoro::Task<bool> allowed();
    // Another check after a new network epoch; false when skipped (a check
    // is under way, or the proxy runs) or refused.
    QCoro::Task<bool> retry();
    // The gateway refused the region in answer to another request.
    void onUnavailable(const RegionAccessDecision &decision);

    [[nodiscard]] bool checking() const { return _check != nullptr; }
    [[nodiscard]] const std::optional<RegionAccessDecision> &decision() const { return _decision; }
    [[nodiscard]] bool denied() const { return _decision && _decision->denied(); }

Q_SIGNALS:
    // The check began or ended, or the decision changed.
    void changed();
    // The recheck time of a refusal came.
    void retryDue();

private:
    struct Check;
    // The account's check, to its decision: "unknown" when it fails.
    static QCoro::Task<> runCheck(std::shared_ptr<Check> target, BootAccess &access);
    void scheduleRetry(const RegionAccessDecision &decision);

    BootAccess &_access;
    std::function<bool()> _isStarted;
    const bool &_viewUp;
    std::optional<RegionAccessDecision> _decision;
    std::shared_ptr<Check> _check;
    std::unique_ptr<ClockTimer> _retryTimer;
    Lifetime _lifetime;
};
