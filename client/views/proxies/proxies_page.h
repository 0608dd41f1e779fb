#pragma once

// One opening of the proxies page: the groups its tabs show (after the search
// text), which tab is current, how tall a card cell is, and what a tap, a
// delay test and locate do. Made by the home services for the page, which
// destroys it when it closes; a delay test it started runs on after that.

#include "common/lifetime.h"
#include "models/state/groups_state.h"
#include "providers/cells/derived_cell.h"
#include "providers/cells/state_cell.h"
#include "views/shared/delay_test.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPropertyNotifier>
#include <QJSEngine>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class ProviderSheetActions;
class ProxiesPageActions;
class StateContainer;
class ProvidersPage;
class ProxyListFeed;
class ProxyListModel;

class ProxiesPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home services")
    Q_MOC_INCLUDE("views/proxies/proxy_list_model.h")
    Q_MOC_INCLUDE("views/proxies/providers_page.h")
    // Changes only when the list of names does: a new selection or delay
    // never makes the tab bar anew.
    Q_PROPERTY(QStringList groupNames READ groupNames NOTIFY groupNamesChanged FINAL)
    // The tab a new bar opens at (the current group's, else the first).
    Q_PROPERTY(int initialIndex READ initialIndex NOTIFY groupNamesChanged FINAL)
    Q_PROPERTY(QString currentGroupName READ currentGroupName NOTIFY currentGroupNameChanged FINAL)
    Q_PROPERTY(int columns READ columns NOTIFY measureChanged FINAL)
    Q_PROPERTY(CardType cardType READ cardType NOTIFY measureChanged FINAL)
    Q_PROPERTY(double cellHeight READ cellHeight NOTIFY measureChanged FINAL)
    // One line of each of the card's text styles.
    Q_PROPERTY(double bodyMediumLine READ bodyMediumLine NOTIFY measureChanged FINAL)
    Q_PROPERTY(double bodySmallLine READ bodySmallLine NOTIFY measureChanged FINAL)
    Q_PROPERTY(double labelSmallLine READ labelSmallLine NOTIFY measureChanged FINAL)
    // Moves whenever the current profile's stored choices (the pin marks)
    // change: a binding that asks isStoredChoice reads it to follow them.
    Q_PROPERTY(int storedChoicesVersion READ storedChoicesVersion NOTIFY storedChoicesChanged FINAL)
    Q_PROPERTY(bool isTab READ isTab NOTIFY styleChanged FINAL)
    Q_PROPERTY(bool hasProviders READ hasProviders NOTIFY hasProvidersChanged FINAL)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged FINAL)
    // The list layout's items, kept up to date while the page shows that layout.
    Q_PROPERTY(ProxyListModel *list READ list CONSTANT FINAL)
    // The list layout's header icons.
    Q_PROPERTY(IconStyle iconStyle READ iconStyle NOTIFY styleChanged FINAL)
    // Groups whose header started a delay test that has not ended.
    // {name: true} for each.
    Q_PROPERTY(QVariantMap testingGroups READ testingGroups NOTIFY testingGroupsChanged FINAL)
    // Moves whenever that set does: a binding that asks isTestingGroup reads
    // it to follow (a header made as the list scrolls reads no script map).
    Q_PROPERTY(int testingVersion READ testingVersion NOTIFY testingGroupsChanged FINAL)

public:
    // The stored card and header-icon styles, by name for the views.
    enum CardType { CardExpand, CardShrink, CardMin };
    Q_ENUM(CardType)
    enum IconStyle { IconNone, IconOnTile, IconAlone };
    Q_ENUM(IconStyle)

    // What the page reads and changes; the actions outlive the page.
    struct Deps {
        StateContainer &state;
        ProxiesPageActions &actions;
        // The latency tests of its cards and headers.
        DelayTestPorts delayTests;
        // What the providers sheet it opens does.
        ProviderSheetActions &providerActions;
    };
    explicit ProxiesPage(Deps deps, QObject *parent = nullptr);
    ~ProxiesPage() override;

    [[nodiscard]] QStringList groupNames() const { return _names; }
    [[nodiscard]] int initialIndex() const { return _initialIndex; }
    [[nodiscard]] QString currentGroupName() const;
    [[nodiscard]] int columns() const;
    [[nodiscard]] CardType cardType() const;
    [[nodiscard]] double cellHeight() const;
    [[nodiscard]] double bodyMediumLine() const;
    [[nodiscard]] double bodySmallLine() const;
    [[nodiscard]] double labelSmallLine() const;
    [[nodiscard]] int storedChoicesVersion() const { return _storedVersion; }
    [[nodiscard]] bool isTab() const;
    [[nodiscard]] bool hasProviders() const;
    [[nodiscard]] QString query() const;
    [[nodiscard]] ProxyListModel *list() const { return _list.get(); }
    [[nodiscard]] IconStyle iconStyle() const;
    [[nodiscard]] QVariantMap testingGroups() const;
    [[nodiscard]] int testingVersion() const { return _testingVersion; }
    Q_INVOKABLE bool isTestingGroup(const QString &group) const { return _testingGroups.contains(group); }

    // The group's type ("Selector", …) and test address ("" for none).
    Q_INVOKABLE QVariantMap group(const QString &name) const;
    // Every change of the search text goes to the page's query.
    Q_INVOKABLE void setQuery(const QString &text);
    // Whether `node` is the user's stored choice for `group`.
    Q_INVOKABLE bool isStoredChoice(const QString &group, const QString &node) const;
    // A card's delay element for a delay (`known` false: none stored), in
    // plain values a card binds with no script object made per card:
    // "untested" | "testing" | "timeout" | "fast" | "slow", the "N ms" text,
    // its colour, and whether a tap tests the node.
    Q_INVOKABLE QString delayLook(bool known, double delay) const;
    Q_INVOKABLE QString delayText(bool known, double delay) const;
    Q_INVOKABLE QColor delayColour(bool known, double delay) const;
    Q_INVOKABLE bool delayTapTests(bool known, double delay) const;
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

    // The model of one opening of the providers sheet, which owns it.
    Q_INVOKABLE ProvidersPage *createProviders();

    // The list layout. A header's fold toggle (the view has brought the
    // header into view first): the profile's unfold set with the group
    // added or taken out.
    Q_INVOKABLE void toggleFold(const QString &group);
    // A header's delay test of the nodes its group shows; a second one for
    // the same group is ignored while the first runs.
    Q_INVOKABLE void testGroup(const QString &group);
    // Where locate scrolls the list to for the group's selected node.
    Q_INVOKABLE double listLocateTarget(const QString &group, double minScroll, double maxScroll) const;
    // The list's scroll position, kept for the process.
    Q_INVOKABLE double listScrollPosition() const;
    Q_INVOKABLE void keepListScrollPosition(double position);

Q_SIGNALS:
    void groupNamesChanged();
    void currentGroupNameChanged();
    void measureChanged();
    void styleChanged();
    void hasProvidersChanged();
    void storedChoicesChanged();
    void queryChanged();
    void delayTestFinished();
    void testingGroupsChanged();

private:
    [[nodiscard]] ProxiesTabState tab() const;
    [[nodiscard]] const Group *shown(const QString &name, const ProxiesTabState &state) const;
    void follow();
    QCoro::Task<> runGroupTest(QList<Proxy> proxies, std::optional<QString> testUrl);
    QCoro::Task<> runHeaderTest(QString group, QList<Proxy> proxies, std::optional<QString> testUrl);
    void followLayout();

    StateContainer &_s;
    ProxiesPageActions &_actions;
    DelayTestPorts _delayTests;
    ProviderSheetActions &_providerActions;
    Watch<Derived<ProxiesTabState>> _tab;
    Watch<StateCell<QString>> _query;
    Watch<Derived<QMap<QString, QString>>> _stored;
    QStringList _names;
    int _initialIndex = 0;
    std::optional<QString> _current;
    QPropertyNotifier _tabChanged;
    QPropertyNotifier _queryChanged;
    QPropertyNotifier _storedChanged;
    int _storedVersion = 0;
    std::unique_ptr<ProxyListModel> _list;
    std::unique_ptr<ProxyListFeed> _listFeed;
    QStringList _testingGroups;
    int _testingVersion = 0;
    Lifetime _lifetime;
};
