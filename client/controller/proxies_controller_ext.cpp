// The groups and providers as the engine reports them, pins, and the view
// state of the proxy lists. Selection changes are in proxies_selection.cpp.

#include "controller/proxies_controller_ext.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "common/debouncer.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "models/locked_node.h"
#include "common/task/freed_in_worker.h"
#include "controller/app_controller.h"
#include "core/core_controller.h"
#include "providers/state_container.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace ProxiesControllerExt {

namespace {

void log(const QString &line, LogLevel level = LogLevel::info) { CommonPrint::instance().log(line, level); }

// The settings are read afresh on each attempt and copied before the wait, so a retry uses a sort
// type, test URL or selection changed since the last try, while one read works from one set of
// values throughout. An empty list is returned as it is; whether to try again is decided in
// updateGroups.
QCoro::Task<QList<Group>> readGroupsOnce(AppController &c, int attempt) {
    log(u"updateGroups attempt "_s + QString::number(attempt));
    StateContainer &s = c.ref();
    const ProxiesSortType sortType = s.config.proxiesStyleSettingProvider.value().sortType;
    const DelayMap delays = *s.app.delayDataSourceProvider.value();
    const QString testUrl = s.config.appSettingProvider.value().testUrl;
    const QMap<QString, QString> selected = c.selectedMap();
    QCoro::Task<QList<Group>> reading = c.core().getProxiesGroups(testUrl, delays, selected, sortType);
    QList<Group> groups = co_await std::move(reading);
    log(u"updateGroups attempt "_s + QString::number(attempt) + u" got "_s + QString::number(groups.size()) +
        u" groups"_s);
    co_return groups;
}

}  // namespace

// Only an empty answer is retried. An exception from the engine call leaves the loop at once and
// ends in the same handler as the last empty attempt.
QCoro::Task<> updateGroups(AppController &c) {
    log(u"updateGroups start"_s);
    QList<Group> groups;
    try {
        for (int attempt = 1;; ++attempt) {
            QCoro::Task<QList<Group>> reading = readGroupsOnce(c, attempt);
            groups = co_await std::move(reading);
            if (!groups.isEmpty()) break;
            // Tested before the pause, so the last attempt does not wait for nothing: 20 attempts
            // have 19 pauses between them, 9.5 s of waiting at most, besides the time of the
            // reads.
            if (attempt == kGroupReadAttempts) throw std::runtime_error("retry error");
            QCoro::Task<> pause = sleepFor(kGroupReadPause);
            co_await std::move(pause);
        }
    } catch (...) {
        // The earlier groups are replaced by an empty list rather than kept. An awaiting caller
        // gets no exception, so it can tell a failure only by the empty cell, as
        // applyProfileChecked does by counting the groups.
        log(u"updateGroups error: "_s + exceptionMessage(std::current_exception()));
        c.ref().app.groupsProvider.set(makeShared<QList<Group>>());
        co_return;
    }
    // Both counts are taken here because the list is moved away below; the closing log line could
    // not ask it for its size any more.
    const qsizetype count = groups.size();
    qsizetype members = 0;
    // Memberships are counted, not distinct nodes: three groups listing the same 400 nodes give
    // 1200, which is over the limit of 1000 and sends the list to a worker.
    for (const Group &g : groups) members += g.all.size();
    // A subscription's groups run to thousands of nodes: once replaced, such a
    // list is freed in a worker, whoever held on to it last. A short one is
    // freed where it is let go: the hop to a worker would cost more, and wake
    // a pooled thread after every refresh of a client in the tray.
    c.ref().app.groupsProvider.set(members > kMembersFreedInPlace ? pelko::task::shareFreedInWorker(std::move(groups))
                                                                  : makeShared<QList<Group>>(std::move(groups)));
    log(u"updateGroups done, groups count: "_s + QString::number(count));
}

// Returns before anything has been read. Code that needs the new groups for its next step has to
// await updateGroups instead.
void updateGroupsDebounce(AppController &c) {
    c.debouncer().call(FunctionTag::updateGroups, c.guarded([&c] { runDetached(updateGroups(c)); }));
}

// The order matters: the sync takes its selection context and looks at the groups cell only after
// the read has ended. It also runs after a failed read, and then finds the cell empty.
QCoro::Task<GlobalSyncResult> refreshGroupsAndSyncGlobal(AppController &c) {
    QCoro::Task<> reading = updateGroups(c);
    co_await std::move(reading);
    QCoro::Task<GlobalSyncResult> syncing = syncGlobalSelection(c);
    co_return co_await std::move(syncing);
}

// The profile is changed by copying it, editing the copy and putting that back whole. Without a
// current profile the choice is not remembered; with the same node already stored nothing is put,
// which spares a needless write.
void updateCurrentSelectedMap(AppController &c, const QString &group, const QString &node) {
    const auto profile = c.currentProfile();
    if (!profile || profile->selectedMap.value(group) == node) return;
    Profile next = *profile;
    next.selectedMap = profile->selectedMap.with(group, node);
    c.ref().profiles.put(next);
}

// The pin is cleared in any case. With a stale node, each remembered choice of that node goes too,
// whatever its group: from A→n1, B→n2, C→n1 and stale n1 only B→n2 is left, in its old order.
void clearLockedNode(AppController &c, const std::optional<QString> &staleNode) {
    c.ref().config.appSettingProvider.update([](AppSettingProps p) {
        p.lockedNode.clear();
        return p;
    });
    if (!staleNode || staleNode->isEmpty()) return;
    const auto profile = c.currentProfile();
    if (!profile) return;
    QList<OrderedStringMap::Entry> kept;
    for (const auto &entry : profile->selectedMap.entries())
        if (entry.second != *staleNode) kept.push_back(entry);
    // Entries are only ever left out above, so an equal size means that none matched and the
    // profile can stay untouched.
    if (kept.size() == profile->selectedMap.size()) return;
    Profile next = *profile;
    next.selectedMap = OrderedStringMap(kept);
    c.ref().profiles.put(next);
}

// Tests the pin against the groups now in the cell, so it belongs after a refresh of them. The pin
// is held in a local copy because clearLockedNode empties the setting first and still needs the
// name to drop the remembered choices.
void reconcileLockedNode(AppController &c) {
    const QString pin = c.ref().config.appSettingProvider.value().lockedNode;
    const QStringList candidates = mainGroupCandidateNames(*c.ref().app.groupsProvider.value());
    if (!shouldClearLockedNode(candidates, pin)) return;
    log(u"[pin] locked node \""_s + pin + u"\" is gone from the main group ("_s + QString::number(candidates.size()) +
            u" candidates) → clearing the pin, auto mode resumes"_s,
        LogLevel::warning);
    clearLockedNode(c, pin);
}

// An empty node name is what asks the engine to release a group's fixed choice. Groups of other
// types are passed over, since for them the choice is the user's own. One refresh is requested
// after the loop, even when no group was released.
void clearAutoGroupPin(AppController &c) {
    for (const Group &g : *c.ref().app.groupsProvider.value()) {
        if (g.type != GroupType::URLTest) continue;
        // Not awaited: the release needs no confirmation, the refresh below shows it.
        runDetached(c.core().changeProxy(ChangeProxyParams{g.name, QString()}));
        log(u"clearAutoGroupPin: released \""_s + g.name + u'"');
    }
    updateGroupsDebounce(c);
}

void setDelay(AppController &c, const Delay &delay) { c.ref().app.setDelay(delay); }

// Unlike updateGroups this catches nothing: if the read fails, the cell keeps the former providers
// and the exception goes to the awaiting caller.
QCoro::Task<> updateProviders(AppController &c) {
    QCoro::Task<QList<ExternalProvider>> reading = c.core().getExternalProviders();
    QList<ExternalProvider> providers = co_await std::move(reading);
    c.ref().app.providersProvider.set(makeShared<QList<ExternalProvider>>(std::move(providers)));
}

// An engine message is returned as text, while an exception is passed on after the flag is
// lowered. The provider is taken by value because the coroutine still uses its name after the
// first wait.
QCoro::Task<QString> updateProvider(AppController &c, ExternalProvider provider) {
    auto flag = c.ref().view.isUpdatingProvider.watch(ExternalProviderExt::updatingKey(provider));
    flag->set(true);
    QString message;
    try {
        QCoro::Task<QString> updating = c.core().updateExternalProvider(provider.name);
        message = co_await std::move(updating);
        // An empty message means success, and only then is this one provider read again and put
        // into the cell; after a refusal the shown entry stays as it was.
        if (message.isEmpty()) {
            QCoro::Task<std::optional<ExternalProvider>> reading = c.core().getExternalProvider(provider.name);
            setProvider(c, co_await std::move(reading));
        }
    } catch (...) {
        // Lowered on this path as well, or the provider would go on showing as updating after a
        // failed call.
        flag->set(false);
        throw;
    }
    flag->set(false);
    co_return message;
}

void setProvider(AppController &c, const std::optional<ExternalProvider> &provider) {
    c.ref().app.setProvider(provider);
}

void updateCurrentGroupName(AppController &c, const QString &name) {
    const auto profile = c.currentProfile();
    if (!profile || profile->currentGroupName == name) return;
    Profile next = *profile;
    next.currentGroupName = name;
    c.ref().profiles.put(next);
}

// There is no comparison with the stored set here, so every call with a current profile puts it
// again, even for an equal set.
void updateCurrentUnfoldSet(AppController &c, const OrderedStringSet &unfoldSet) {
    const auto profile = c.currentProfile();
    if (!profile) return;
    Profile next = *profile;
    next.unfoldSet = unfoldSet;
    c.ref().profiles.put(next);
}

// Raising the number makes the cell's value differ from the last one on each call, without any
// sort setting being changed.
void addSortNum(AppController &c) {
    auto &cell = c.ref().app.sortNumProvider;
    cell.set(cell.value() + 1);
}

}  // namespace ProxiesControllerExt
