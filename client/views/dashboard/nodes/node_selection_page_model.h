#pragma once

// The node selection page: a tab for "All" and for each region that lists a
// node, each with its node list, the line saying when the node list was last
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

class AppLocalizations;
class NodeSelectionWork;

// "HH:mm" on today's date (local time), else "MM-dd HH:mm".
[[nodiscard]] QString nodeListUpdatedTime(const QDateTime &updated, const QDateTime &now);

class NodeSelectionPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application for each opening of the page")
    Q_PROPERTY(QStringList tabs READ tabs NOTIFY tabsChanged)
    // The tabs' names in the current language, in the same order.
    Q_PROPERTY(QStringList tabTitles READ tabTitles NOTIFY tabTitlesChanged)
    Q_PROPERTY(QQmlListProperty<NodeListModel> lists READ listProperty NOTIFY tabsChanged)
    Q_PROPERTY(QString updatedAt READ updatedAt NOTIFY updatedAtChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY testingChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit NodeSelectionPageModel(NodeSelectionWork &work, QObject *parent = nullptr);
    ~NodeSelectionPageModel() override;

    // The tabs offered, in the region table's order: "All" always, a region
    // only while its list has rows (fifteen tabs, most of them blank, hid
    // the few that mattered beyond the strip's edge).
    [[nodiscard]] QStringList tabs() const;
    [[nodiscard]] QStringList tabTitles() const;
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
    void tabsChanged();
    void tabTitlesChanged();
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
    void readOffered();

    NodeSelectionWork &_work;
    // Every region's list, in table order, and the ones offered as tabs.
    std::vector<std::unique_ptr<NodeListModel>> _lists;
    std::vector<NodeListModel *> _offered;
    Watch<Derived<std::optional<Profile>>> _profile;
    QPropertyNotifier _profileChanged;
    QMetaObject::Connection _ranking;
    QString _updatedAt;
    bool _testing = false;
    bool _refreshing = false;
    bool _shown = false;
    std::unique_ptr<AppLocalizations> _texts;
    Lifetime _lifetime;
};
