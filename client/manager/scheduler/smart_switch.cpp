/*
 * Moves a session whose data path fails to another node, and rations background rechecks of the
 * current one. maybeSwitch reads the groups through its ports, asks the selection engine for a
 * candidate, applies it and restarts the checks; undo goes back and blocks further switches until
 * reset. Both are coroutines that can resume after the flow has moved on or the object is gone, so
 * after an await they test the lifetime before touching members and the flow token before
 * announcing anything. NodeRecheckBudget shares no state with SmartSwitch.
 */
#include "manager/scheduler/smart_switch.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "common/locked_node.h"

using namespace Qt::StringLiterals;

namespace {

void switchLog(const QString &message) { CommonPrint::instance().log(message); }
QString flagText(bool b) { return b ? u"true"_s : u"false"_s; }

}  // namespace

namespace switch_groups {

// The result points into the caller's list and is valid only while that list lives unchanged,
// which is why mainGroupName holds its copy in a local.
const Group *mainGroup(const QList<Group> &groups) {
    for (const Group &g : groups)
        if (g.type == GroupType::Selector && g.name != u"GLOBAL"_s) return &g;
    return groups.isEmpty() ? nullptr : &groups.first();
}

namespace {
// An entry in the map wins over the group's own `now`, even when the entry is an empty string;
// with neither, the result is empty.
QString selectionOf(const Group &g, const QMap<QString, QString> &selected) {
    if (selected.contains(g.name)) return selected.value(g.name);
    return g.now.value_or(QString());
}
const Group *urlTestGroup(const QList<Group> &groups, const QString &name) {
    for (const Group &g : groups)
        if (g.type == GroupType::URLTest && g.name == name) return &g;
    return nullptr;
}
}  // namespace

std::optional<QString> autoGroupName(const QList<Group> &groups, const QMap<QString, QString> &selected) {
    const Group *main = mainGroup(groups);
    if (main == nullptr) return std::nullopt;
    const Group *automatic = urlTestGroup(groups, selectionOf(*main, selected));
    if (automatic == nullptr) return std::nullopt;
    return automatic->name;
}

QString currentNode(const QList<Group> &groups, const QMap<QString, QString> &selected) {
    const Group *main = mainGroup(groups);
    if (main == nullptr) return {};
    const QString selection = selectionOf(*main, selected);
    // If main selects "Auto", a URLTest group that is on "B", the answer is "B"; if main selects
    // "C" and no URLTest group has that name, it is "C". Only one level is followed.
    if (const Group *automatic = urlTestGroup(groups, selection)) return selectionOf(*automatic, selected);
    return selection;
}

QHash<QString, QString> candidateTypes(const QList<Group> &groups) {
    QHash<QString, QString> types;
    for (const Group &g : groups)
        for (const Proxy &p : g.all)
            if (!types.contains(p.name)) types.insert(p.name, p.type);
    return types;
}

}  // namespace switch_groups

NodeRecheckBudget::NodeRecheckBudget() : _started(Clock::instance().monotonic()) {}

// Milliseconds since construction on the monotonic clock, so changing the system time neither
// shortens nor stretches the window.
qint64 NodeRecheckBudget::now() const { return (Clock::instance().monotonic() - _started).count(); }

QCoro::Task<std::optional<bool>>
NodeRecheckBudget::run(std::function<bool()> allowed,
                       std::function<QCoro::Task<std::optional<bool>>(std::function<bool()> isCurrent)> task) {
    const qint64 start = now();
    if (_running || !allowed()) co_return std::nullopt;
    // Measured from start to start: after a run begun at 10,000 ms, calls are refused until
    // 310,000 ms.
    if (_lastRunStart && start - *_lastRunStart < kWindow.count()) co_return std::nullopt;
    _running = true;
    // Stored before the task is awaited, so a run that throws or comes to nothing uses up its
    // window too.
    _lastRunStart = start;
    const qint64 epoch = _epoch;
    // The task has to poll this, as nothing here interrupts it. It turns false when invalidate()
    // raises the epoch, when `allowed` withdraws, or 12,000 ms after the start.
    const auto current = [this, epoch, allowed, start] {
        return _epoch == epoch && allowed() && now() - start < kRunBudget.count();
    };
    std::optional<bool> result;
    try {
        QCoro::Task<std::optional<bool>> probing = task(current);
        result = co_await std::move(probing);
    } catch (...) {
        logCaught(u"[smart-switch] node recheck"_s);
        _running = false;  // the next window may try again
        co_return std::nullopt;
    }
    _running = false;
    // A late answer is dropped even if the task ignored the test: for a run begun at 0, one
    // arriving at 12,000 ms is already out.
    if (!current()) co_return std::nullopt;
    co_return result;
}

SmartSwitch::SmartSwitch(Ports ports, SmartSelectEngine &smartSelect)
    : _ports(std::move(ports)), _smartSelect(smartSelect) {}

// The lifetime is tested first because the closure can outlive this object; short-circuiting then
// keeps `_ports` untouched.
SmartSwitch::IsCurrent SmartSwitch::currentFor(qint64 token) const {
    return [this, token, life = _lifetime.token()] {
        return !life.ended() && _ports.flowToken() == token && _ports.viewPresent();
    };
}

QString SmartSwitch::mainGroupName() const {
    const QList<Group> groups = _ports.groups();
    const Group *main = switch_groups::mainGroup(groups);
    return main ? main->name : QString();
}

void SmartSwitch::reset() {
    _tried.clear();
    _switchCount = 0;
    _pendingTarget.reset();
    _suspended = false;
}

QCoro::Task<bool> SmartSwitch::maybeSwitch(bool dataFrozen) {
    const qint64 token = _ports.flowToken();
    const IsCurrent isCurrent = currentFor(token);
    const Lifetime::Token life = _lifetime.token();
    if (!_ports.smartSwitchEnabled()) co_return false;
    if (_suspended) {
        switchLog(u"[smart-switch] suspended by user undo this session"_s);
        co_return false;
    }
    // This snapshot is used again after the pick, so the target is applied to the same group
    // layout its candidates came from.
    const QList<Group> groups = _ports.groups();
    const QMap<QString, QString> selected = _ports.selectedMap();
    const QString current = switch_groups::currentNode(groups, selected);
    if (!_ports.lockedNode().isEmpty()) {
        switchLog(u"[smart-switch] a node is pinned by user, auto-switch disabled"_s);
        co_return false;
    }
    if (_switchCount >= kMaxSwitches) {
        switchLog(u"[smart-switch] reached max 4 this session, leaving manual switch"_s);
        co_return false;
    }
    QStringList candidates;
    for (const QString &name :
         mainGroupCandidateNames(groups, current.isEmpty() ? std::nullopt : std::optional(current)))
        if (!_tried.contains(name)) candidates.append(name);
    if (candidates.isEmpty()) co_return false;

    QCoro::Task<SmartPickResult> picking =
        _smartSelect.pickBest(candidates, _tried, switch_groups::candidateTypes(groups), _ports.testUrl());
    const SmartPickResult pick = co_await std::move(picking);
    if (life.ended() || !isCurrent()) co_return false;

    std::optional<QString> target = pick.picked;
    const bool verified = target.has_value();
    // A fallback is accepted unless a fresh record says it failed. No record or a good one lets it
    // through, but it is still reported as unverified.
    if (!target && pick.fallback) {
        const auto record = _smartSelect.freshRecord(*pick.fallback);
        if (!record || record->success) target = pick.fallback;
    }
    if (!target) {
        switchLog(u"[smart-switch] no usable candidate among "_s + QString::number(candidates.size()) +
                  u", leaving manual switch"_s);
        co_return false;
    }

    // Counted before the change is tried, so a failed change also uses one of the four and its
    // target is not offered again until reset.
    _tried.insert(*target);
    ++_switchCount;
    const std::optional<QString> automaticGroup = switch_groups::autoGroupName(groups, selected);
    const ConnectSwitchInfo info{current, *target, automaticGroup.has_value()};
    switchLog(u"[smart-switch] auto-switching to \""_s + *target + u"\" (verified="_s + flagText(verified) +
              u", auto="_s + flagText(info.isAuto) + u"), "_s + QString::number(_switchCount) + u"/4"_s);

    // Without an automatic group the main group's own selection changes, and the pending target is
    // visible while that runs. It stays set on success and is cleared on failure. Otherwise the
    // main selection is left alone and only the automatic group's member changes.
    if (!automaticGroup) {
        _pendingTarget = *target;
        QCoro::Task<bool> changing = _ports.changeProxyUnified(mainGroupName(), *target, isCurrent);
        const bool changed = co_await std::move(changing);
        // Must come before the failure branch, which writes a member.
        if (life.ended()) co_return false;
        if (!changed) {
            _pendingTarget.reset();
            co_return false;
        }
    } else {
        QCoro::Task<bool> changing = _ports.changeProxyCoreOnly(*automaticGroup, *target, isCurrent);
        const bool changed = co_await std::move(changing);
        if (life.ended() || !changed) co_return false;
        _ports.updateGroupsDebounce();
    }
    // The node has changed by now, but if the flow has moved on, the notifier, the report and the
    // checks are no longer this call's to touch.
    if (!isCurrent()) co_return false;

    _ports.setNotifier(info);
    // `hop` is the count after the increment, so the first switch of a session reports 1.
    _ports.queueTelemetry(Json{{"e", "smart_switch"},
                               {"from", current},
                               {"to", *target},
                               {"reason", dataFrozen ? "frozen" : "unreachable"},
                               {"hop", _switchCount},
                               {"auto", info.isAuto},
                               {"verified", verified}});
    _ports.recordNodeSwitch(false, current, _switchCount, dataFrozen, *target, verified);
    _ports.beginRound(info);
    _ports.scheduleChecks();
    co_return true;
}

QCoro::Task<> SmartSwitch::undo(ConnectSwitchInfo info) {
    const qint64 token = _ports.flowToken();
    const IsCurrent isCurrent = currentFor(token);
    const Lifetime::Token life = _lifetime.token();
    // Set ahead of the early returns, so an undo with no origin node, or one whose change fails,
    // still stops automatic switching until reset.
    _suspended = true;
    switchLog(u"[smart-switch] user undo: back to \""_s + info.from + u"\", auto-switch suspended"_s);
    if (info.from.isEmpty()) co_return;
    if (info.isAuto) {
        // Looked up afresh, because the main group may have been moved since the switch; if it no
        // longer selects an automatic group, nothing is changed.
        const std::optional<QString> automaticGroup =
            switch_groups::autoGroupName(_ports.groups(), _ports.selectedMap());
        if (!automaticGroup) co_return;
        QCoro::Task<bool> changing = _ports.changeProxyCoreOnly(*automaticGroup, info.from, isCurrent);
        const bool changed = co_await std::move(changing);
        if (life.ended() || !changed) co_return;
        _ports.updateGroupsDebounce();
    } else {
        _pendingTarget = info.from;
        QCoro::Task<bool> changing = _ports.changeProxyUnified(mainGroupName(), info.from, isCurrent);
        const bool changed = co_await std::move(changing);
        if (life.ended()) co_return;
        if (!changed) {
            _pendingTarget.reset();
            co_return;
        }
    }
    if (!isCurrent()) co_return;
    // Reached only after a successful change, so a failed undo leaves the notifier in place.
    _ports.setNotifier(std::nullopt);
    _ports.showSwitchedBack();
    _ports.scheduleChecks();
}
