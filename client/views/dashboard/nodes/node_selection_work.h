#pragma once

// What the node selection page sets going: the test of all nodes, the
// subscription refresh, one node's test, selections and the pin. It lives as
// long as the application: a test or refresh started on the page runs on to
// its end after the page is closed, and its results still reach the shared
// state; only the page's own flags and receipts are skipped then.

#include "common/lifetime.h"
#include "views/dashboard/nodes/node_rows.h"
#include "views/dashboard/selector/refresh_result.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class AppController;
class SmartSelectEngine;
class StateContainer;

class NodeSelectionWork : public QObject {
    Q_OBJECT

public:
    struct Ports {
        std::function<QCoro::Task<>(QList<Proxy>)> delayTest;
        std::function<QCoro::Task<>(Proxy)> proxyDelayTest;
        std::function<QCoro::Task<>(QStringList)> recheckBlocked;
        std::function<QCoro::Task<SubscriptionRefreshResult>()> refreshSubscription;
        std::function<void(const QString &group, const QString &node)> select;  // debounced
        std::function<void()> clearLockedNode;
        std::function<void(const QString &text)> showNotifier;
        NodeRankPorts rank;
    };
    using RefreshPort = std::function<QCoro::Task<SubscriptionRefreshResult>()>;

    NodeSelectionWork(StateContainer &container, Ports ports, QObject *parent = nullptr);
    // Over the controller, the engine's delay test, the shared smart selection
    // and scheduler, and the subscription refresher.
    static std::unique_ptr<NodeSelectionWork> forController(AppController &c, SmartSelectEngine &smart,
                                                            RefreshPort refresh, QObject *parent = nullptr);
    ~NodeSelectionWork() override;

    [[nodiscard]] StateContainer &container() const { return _container; }
    [[nodiscard]] const Ports &ports() const { return _ports; }

    // The nodes a test of all covers, from the current group list.
    [[nodiscard]] QList<Proxy> selectableProxies() const;
    // Tests them all, then has the blocked ones among them probed again.
    QCoro::Task<> testAll();
    // Refreshes the subscription; once refreshed, re-probes the blocked nodes
    // of the new group list.
    QCoro::Task<SubscriptionRefreshResult> refresh();
    // One node's test.
    QCoro::Task<> testNode(QString name);

    // A tap on a node row: a pin on another node is removed first.
    void selectNode(const QString &group, const QString &node);
    // A tap on an automatic-selection row: any pin is removed first.
    void selectAuto(const QString &group, const QString &autoGroup);
    void pin(const QString &group, const QString &node);
    void unpin();

Q_SIGNALS:
    // Probe records, scheduler hints or the scheduler's selection changed:
    // the node lists rank again.
    void rankingInputsChanged();

private:
    QCoro::Task<> recheckSelectable();

    StateContainer &_container;
    Ports _ports;
    Lifetime _lifetime;
};
