#pragma once

// The node selection page: a tab for each region of the region table, each
// with its node list, the line saying when the node list was last
// updated, and the page's two actions with their busy flags. Made per opening of the page; the work it
// starts runs in NodeSelectionWork and outlives it.

#include "common/lifetime.h"
#include "models/profile/profile.h"
#include "providers/cells/derived_cell.h"
#include "views/dashboard/nodes/node_list_model.h"

#include <QDateTime>
#include <QCoroTask>
#include <QObject>
#include <QProperty>
#include <QQmlListProperty>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

class NodeSelectionWork;

// "HH:mm" on today's date (local time), else "MM-dd HH:mm".
[[nodiscard]] QString nodeListUpdatedTime(const QDateTime &updated, const QDateTime &now);

class NodeSelectionPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application for each opening of the page")
    // The region labels, shown as they stand in every language.
    Q_PROPERTY(QStringList tabs READ tabs CONSTANT)
    Q_PROPERTY(QQmlListProperty<NodeListModel> lists READ listProperty CONSTANT)
    Q_PROPERTY(QString updatedAt READ updatedAt NOTIFY updatedAtChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY testingChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit NodeSelectionPageModel(NodeSelectionWork &work, QObject *parent = nullptr);
    ~NodeSelectionPageModel() override;

    // The fifteen tabs, in the region table's order; a region without nodes
    // keeps its tab, which then shows nothing at all.
    [[nodiscard]] QStringList tabs() const;
    // The lists of those tabs, in the same order.
    [[nodiscard]] QList<NodeListModel *> lists() const;
    [[nodiscard]] QQmlListProperty<NodeListModel> listProperty();
    // The time text of the updated-at line; "" hides the line.
    [[nodiscard]] QString updatedAt() const { return _updatedAt; }
    [[nodiscard]] bool testing() const { return _testing; }
    [[nodiscard]] bool refreshing() const { return _refreshing; }
    [[nodiscard]] NodeSelectionWork &work() const { return _work; }

    // The page's first frame is up: the test of all starts, once per page.
    Q_INVOKABLE void shown();
    // Ignored while running.
    Q_INVOKABLE void testAll();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void selectNode(const QString &group, const QString &node);
    Q_INVOKABLE void selectAuto(const QString &group, const QString &autoGroup);
    Q_INVOKABLE void pin(const QString &group, const QString &node);
    Q_INVOKABLE void unpin();

Q_SIGNALS:
    void updatedAtChanged();
    void testingChanged();
    void refreshingChanged();
    // A receipt for the page's message bar: "speedTestDone" or "subRefreshSuccess", shown for `ms`.
    void receipt(const QString &key, int ms);
    // The refresh failed while the page was shown; the connection-trouble
    // dialog answers it (with refresh() as its retry).
    void refreshFailed(const QString &error);

private:
    QCoro::Task<> runTestAll();
    QCoro::Task<> runRefresh();
    void setTesting(bool on);
    void setRefreshing(bool on);
    void readUpdatedAt();

    NodeSelectionWork &_work;
    // Every region's list, in table order, and the same as the tabs' view of them.
    std::vector<std::unique_ptr<NodeListModel>> _lists;
    std::vector<NodeListModel *> _tabs;
    Watch<Derived<std::optional<Profile>>> _profile;
    QPropertyNotifier _profileChanged;
    QMetaObject::Connection _ranking;
    QString _updatedAt;
    bool _testing = false;
    bool _refreshing = false;
    bool _shown = false;
    Lifetime _lifetime;
};
