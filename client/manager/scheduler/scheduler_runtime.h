#pragma once

// Turns the session's active policy and the identity manifest of the applied
// configuration into rules per proxy name, and has the installer put the
// excluded names into the engine. Only what the engine acknowledged becomes
// visible to node selection. When the policy lapses or stops being active, a
// fresh core context without rules withdraws the exclusions.

#include "common/clock.h"
#include "common/completer.h"
#include "manager/scheduler/scheduler_identity.h"
#include "manager/scheduler/scheduler_installer.h"
#include "manager/scheduler/scheduler_policy.h"

#include <QHash>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class SchedulerRuntime {
public:
    // `onStatusChanged` runs after every change of status.
    SchedulerRuntime(SchedulerCoreInstaller::EngineCall call, std::function<void()> onStatusChanged);
    ~SchedulerRuntime();
    SchedulerRuntime(const SchedulerRuntime &) = delete;
    SchedulerRuntime &operator=(const SchedulerRuntime &) = delete;

    QCoro::Task<SchedulerInstallResult> update(std::optional<QString> configSha256, QString schedulerContext,
                                               std::optional<SchedulerIdentityManifest> manifest,
                                               std::shared_ptr<SchedulerPolicyState> policy);
    void invalidateCore();
    void coreReady();

    [[nodiscard]] std::optional<SchedulerNodeRule> ruleForProxy(const QString &proxy) const;
    [[nodiscard]] const QString &status() const { return _status; }
    [[nodiscard]] const std::optional<QString> &coreContext() const { return _coreContext; }
    [[nodiscard]] const std::optional<qint64> &installedEngineGeneration() const { return _installedGeneration; }
    [[nodiscard]] SchedulerCoreInstaller &installer() { return _installer; }

private:
    void setStatus(const QString &status);
    void forgetInstalled();

    SchedulerCoreInstaller _installer;
    std::function<void()> _onStatusChanged;
    std::unique_ptr<ClockTimer> _expiryTimer;
    std::optional<QString> _identityKey;
    std::optional<QString> _coreContext;
    std::optional<QString> _requestKey;
    std::optional<QString> _lastDigest;
    qint64 _updateGeneration = 0;
    qint64 _lastRevision = 0;
    std::optional<qint64> _lastCoreExpiry;
    std::optional<Completer<SchedulerInstallResult>> _lastResult;
    std::shared_ptr<SchedulerPolicyState> _installedPolicy;
    qint64 _installedRevision = 0;
    std::optional<qint64> _installedGeneration;
    std::optional<QString> _installedSnapshotId;
    QHash<QString, SchedulerNodeRule> _installedRules;
    QString _status = QStringLiteral("idle");
    bool _engineReady = true;
};
