#pragma once

// The process-wide state of server-forced nodes: the held directive and its
// expiry, the node the force put in place, what to restore afterwards,
// per-node cool-downs, finished rounds and first reports. Directive and
// restore survive restarts in one preference; the rest lives in memory.
// UI thread only.

#include "common/clock.h"
#include "common/lifetime.h"
#include "manager/forced_node/forced_node_directive.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// Where the stored form lives ("node_force_state_v1"); none: absent.
class NodeForceStore {
public:
    virtual ~NodeForceStore() = default;
    virtual QCoro::Task<std::optional<QString>> read() = 0;
    virtual QCoro::Task<> write(QString text) = 0;
    virtual QCoro::Task<> remove() = 0;
};

class PreferencesStore;

// The stored form in the preferences file, written off the UI thread.
[[nodiscard]] std::shared_ptr<NodeForceStore> preferencesNodeForceStore(std::shared_ptr<PreferencesStore> prefs);

class NodeForceState final {
public:
    static constexpr const char *kPreferenceKey = "node_force_state_v1";

    explicit NodeForceState(std::shared_ptr<NodeForceStore> store, Clock &clock = Clock::instance());
    ~NodeForceState();
    NodeForceState(const NodeForceState &) = delete;
    NodeForceState &operator=(const NodeForceState &) = delete;

    [[nodiscard]] std::optional<NodeForceDirective> active() const;
    [[nodiscard]] const std::optional<NodeForceDirective> &held() const { return _held; }
    NodeForceTransition ingestHeartbeat(const Json &data);
    NodeForceTransition checkExpiry();

    [[nodiscard]] bool inCooldown(const QString &id, const QString &node) const;
    void cool(const NodeForceDirective &directive, const QString &node);
    QDateTime markExecuted(const NodeForceDirective &directive);
    [[nodiscard]] bool shouldExecuteOnIngest(const NodeForceDirective &directive,
                                             const std::optional<QString> &currentNode) const;
    bool firstReport(const QString &id, NodeForceResult result, const QString &node);

    [[nodiscard]] const std::optional<NodeForceRestore> &restore() const { return _restore; }
    void setRestore(std::optional<NodeForceRestore> restore);

    [[nodiscard]] const std::optional<QString> &forcedNode() const { return _forced; }
    void setForcedNode(std::optional<QString> node) { _forced = std::move(node); }
    void onSessionEnd() { _forced.reset(); }

    QCoro::Task<> load();
    // A write is on its way to the store.
    [[nodiscard]] bool writing() const { return _writing; }

    std::function<void(const NodeForceTransition &)> listener;

    [[nodiscard]] std::optional<QDateTime> expiry() const { return _expiry; }

private:
    NodeForceTransition apply(std::optional<NodeForceDirective> directive);
    void armExpiry();
    void persist();
    QCoro::Task<> drainWrites();
    [[nodiscard]] std::optional<QString> storedForm() const;

    static QString keyOf(const QString &id, const QString &node);

    std::shared_ptr<NodeForceStore> _store;
    Clock &_clock;
    std::optional<NodeForceDirective> _held;
    std::optional<QDateTime> _expiry;
    std::unique_ptr<ClockTimer> _expiryTimer;
    QHash<QString, QDateTime> _cooldowns;
    QHash<QString, QDateTime> _executed;
    std::optional<QString> _forced;
    std::optional<NodeForceRestore> _restore;
    QSet<QString> _reported;

    // Writes run one at a time; a write asked for while one runs replaces any
    // other waiting one, so the last state asked for is the one that lands.
    struct PendingWrite {
        std::optional<QString> text;  // none: remove
    };
    std::optional<PendingWrite> _pending;
    bool _writing = false;
    Lifetime _lifetime;
};
