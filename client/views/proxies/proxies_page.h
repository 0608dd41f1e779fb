#pragma once

// One opening of the proxies page: the groups its tabs show (after the search
// text), which tab is current, how tall a card cell is, and what a tap, a
// delay test and locate do. Made by the home services for the page, which
// destroys it when it closes; a delay test it started runs on after that.

#include "common/lifetime.h"
#include "models/state/groups_state.h"
#include "providers/derived_cell.h"
#include "providers/state_cell.h"

#include <QCoroTask>
#include <QObject>
#include <QPropertyNotifier>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppController;

class ProxiesPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home services")
    // Changes only when the list of names does: a new selection or delay
    // never makes the tab bar anew.
    Q_PROPERTY(QStringList groupNames READ groupNames NOTIFY groupNamesChanged)
    // The tab a new bar opens at (the current group's, else the first).
    Q_PROPERTY(int initialIndex READ initialIndex NOTIFY groupNamesChanged)
    Q_PROPERTY(QString currentGroupName READ currentGroupName NOTIFY currentGroupNameChanged)
    Q_PROPERTY(int columns READ columns NOTIFY measureChanged)
    Q_PROPERTY(int cardType READ cardType NOTIFY measureChanged)
    Q_PROPERTY(double cellHeight READ cellHeight NOTIFY measureChanged)
    // One line of the card's text styles: {bodyMedium, bodySmall, labelSmall}.
    Q_PROPERTY(QVariantMap lineHeights READ lineHeights NOTIFY measureChanged)
    // The current profile's stored choices, group → node (the pin marks).
    Q_PROPERTY(QVariantMap storedChoices READ storedChoices NOTIFY storedChoicesChanged)
    Q_PROPERTY(bool isTab READ isTab NOTIFY styleChanged)
    Q_PROPERTY(bool hasProviders READ hasProviders NOTIFY hasProvidersChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)

public:
    explicit ProxiesPage(AppController &controller, QObject *parent = nullptr);
    ~ProxiesPage() override;

    [[nodiscard]] QStringList groupNames() const { return _names; }
    [[nodiscard]] int initialIndex() const { return _initialIndex; }
    [[nodiscard]] QString currentGroupName() const;
    [[nodiscard]] int columns() const;
    [[nodiscard]] int cardType() const;
    [[nodiscard]] double cellHeight() const;
    [[nodiscard]] QVariantMap lineHeights() const;
    [[nodiscard]] QVariantMap storedChoices() const;
    [[nodiscard]] bool isTab() const;
    [[nodiscard]] bool hasProviders() const;
    [[nodiscard]] QString query() const;

    // The group's type ("Selector", …) and test address ("" for none).
    Q_INVOKABLE QVariantMap group(const QString &name) const;
    // Every change of the search text goes to the page's query.
    Q_INVOKABLE void setQuery(const QString &text);
    // A card's delay element for a delay (undefined: none stored):
    // {look: "untested" | "testing" | "timeout" | "fast" | "slow", text, colour, tapTests}.
    Q_INVOKABLE QVariantMap delayShown(const QVariant &delay) const;
    // A tab became the open one: its group becomes the profile's current one.
    Q_INVOKABLE void tabChanged(int index);
    // A card was tapped: store and send the choice, or tell why not.
    Q_INVOKABLE void tapNode(const QString &group, const QString &node);
    Q_INVOKABLE void testNode(const QString &group, const QString &node);
    // Tests the nodes the current group's tab shows; delayTestFinished
    // follows when the test ends.
    Q_INVOKABLE void testCurrentGroup();
    // Where a tab page that can scroll as far as `maxScroll` goes to show
    // its selected card; −1 when it stays where it is.
    Q_INVOKABLE double locateTarget(const QString &group, double maxScroll) const;
    // A tab page's scroll position, kept for the process under the profile.
    Q_INVOKABLE double scrollPosition(const QString &group) const;
    Q_INVOKABLE void keepScrollPosition(const QString &group, double position);

Q_SIGNALS:
    void groupNamesChanged();
    void currentGroupNameChanged();
    void measureChanged();
    void styleChanged();
    void hasProvidersChanged();
    void storedChoicesChanged();
    void queryChanged();
    void delayTestFinished();

private:
    [[nodiscard]] ProxiesTabState tab() const;
    [[nodiscard]] const Group *shown(const QString &name, const ProxiesTabState &state) const;
    void follow();
    QCoro::Task<> runGroupTest(QList<Proxy> proxies, std::optional<QString> testUrl);

    AppController &_c;
    Watch<Derived<ProxiesTabState>> _tab;
    Watch<StateCell<QString>> _query;
    Watch<Derived<QMap<QString, QString>>> _stored;
    QStringList _names;
    int _initialIndex = 0;
    std::optional<QString> _current;
    QPropertyNotifier _tabChanged;
    QPropertyNotifier _queryChanged;
    QPropertyNotifier _storedChanged;
    Lifetime _lifetime;
};
