#pragma once

// Moves a failing connection to another node of the main group: the smart
// selection engine chooses, the switch applies it inside the automatic group
// the main group selects or as the main group's own selection, announces it
// with an undo, reports it and restarts the checks. At most four switches a
// session; an undo suspends switching for the rest of the session.
//
// Also the node recheck budget: one background probe of the current node per
// 300 s, each allowed 12 s.

#include "common/clock.h"
#include "common/connect_flow/connect_flow_state.h"
#include "common/json.h"
#include "common/lifetime.h"
#include "manager/scheduler/smart_select.h"
#include "models/group.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

// The engine's groups as the main selector sees them.
namespace switch_groups {
// The first Selector not named "GLOBAL", else the first group; none without groups.
[[nodiscard]] const Group *mainGroup(const QList<Group> &groups);
// The URLTest group the main group selects, if any.
[[nodiscard]] std::optional<QString> autoGroupName(const QList<Group> &groups, const QMap<QString, QString> &selected);
// The main group's selection, or the member the automatic group it selects is on.
[[nodiscard]] QString currentNode(const QList<Group> &groups, const QMap<QString, QString> &selected);
// Every member name of every group to its type; the first occurrence wins.
[[nodiscard]] QHash<QString, QString> candidateTypes(const QList<Group> &groups);
}  // namespace switch_groups

class NodeRecheckBudget {
public:
    static constexpr std::chrono::milliseconds kWindow{300'000};
    static constexpr std::chrono::milliseconds kRunBudget{12'000};

    NodeRecheckBudget();

    // None when a run is in progress, not allowed, or the window since the
    // last run's start has not passed; else the task's answer while still
    // current (same epoch, allowed, within 12 s), none otherwise.
    QCoro::Task<std::optional<bool>>
    run(std::function<bool()> allowed,
        std::function<QCoro::Task<std::optional<bool>>(std::function<bool()> isCurrent)> task);
    void invalidate() { ++_epoch; }
    [[nodiscard]] bool running() const { return _running; }

private:
    [[nodiscard]] qint64 now() const;

    std::chrono::milliseconds _started;
    std::optional<qint64> _lastRunStart;
    bool _running = false;
    qint64 _epoch = 0;
};

class SmartSwitch {
public:
    static constexpr int kMaxSwitches = 4;

    using IsCurrent = std::function<bool()>;
    struct Ports {
        std::function<bool()> smartSwitchEnabled;
        std::function<QString()> lockedNode;
        std::function<QList<Group>()> groups;
        std::function<QMap<QString, QString>()> selectedMap;
        std::function<QString()> testUrl;
        // The connect flow's generation and whether the manager's view exists.
        std::function<qint64()> flowToken;
        std::function<bool()> viewPresent;
        std::function<QCoro::Task<bool>(QString group, QString proxy, IsCurrent isCurrent)> changeProxyUnified;
        std::function<QCoro::Task<bool>(QString group, QString proxy, IsCurrent isCurrent)> changeProxyCoreOnly;
        std::function<void()> updateGroupsDebounce;
        // The smart-switch notifier of the global state.
        std::function<void(std::optional<ConnectSwitchInfo>)> setNotifier;
        std::function<void(Json event)> queueTelemetry;
        // One "node_switch" step of the connect report.
        std::function<void(bool entry, QString from, int hop, bool dataFrozen, QString to, bool verified)>
            recordNodeSwitch;
        // A new flow round carrying the switch, and its checks scheduled.
        std::function<void(const ConnectSwitchInfo &info)> beginRound;
        std::function<void()> scheduleChecks;
        // "Switched back".
        std::function<void()> showSwitchedBack;
    };

    SmartSwitch(Ports ports, SmartSelectEngine &smartSelect);

    // True when a switch was made and the checks restarted.
    QCoro::Task<bool> maybeSwitch(bool dataFrozen);
    QCoro::Task<> undo(ConnectSwitchInfo info);
    void reset();

    [[nodiscard]] int switchCount() const { return _switchCount; }
    [[nodiscard]] bool suspended() const { return _suspended; }
    [[nodiscard]] const QSet<QString> &triedNodes() const { return _tried; }
    [[nodiscard]] const std::optional<QString> &pendingTarget() const { return _pendingTarget; }

private:
    [[nodiscard]] IsCurrent currentFor(qint64 token) const;
    [[nodiscard]] QString mainGroupName() const;

    Ports _ports;
    SmartSelectEngine &_smartSelect;
    QSet<QString> _tried;
    int _switchCount = 0;
    std::optional<QString> _pendingTarget;
    bool _suspended = false;
    // Switches wait on the engine, whose link may outlive this switch.
    Lifetime _lifetime;
};
