/*
 * Backs the proxies page in both its layouts, tabs and list. Watches on the tab state, search text
 * and stored choices, and listeners on the settings and providers, turn changes of program state
 * into the page's own signals; getters then read the state afresh or return what follow() kept.
 * Taps and folds go out through the page's actions. Group delay tests run as detached coroutines
 * on copies of their nodes, and touch the page again only if its lifetime has not ended.
 */
#include "views/proxies/proxies_page.h"

#include "common/detached_task.h"
#include "l10n/intl/intl_lookup.h"
#include "providers/state_container.h"
#include "views/proxies/providers_page.h"
#include "views/proxies/proxies_page_actions.h"
#include "views/proxies/proxy_card_rules.h"
#include "views/proxies/proxy_list_feed.h"
#include "views/proxies/proxy_list_model.h"
#include "views/proxies/proxy_metrics.h"
#include "views/proxies/proxy_tabs.h"

using namespace Qt::StringLiterals;

namespace {
// A scale that is switched off counts as 1.0, whatever number is stored with it.
ProxyLineHeights lines(const StateContainer &s) {
    const TextScale scale = s.config.themeSettingProvider.value().textScale;
    return ProxyLineHeights::atTextScale(scale.enable ? scale.scale : 1.0);
}
}  // namespace

ProxiesPage::ProxiesPage(Deps deps, QObject *parent)
    : QObject(parent), _s(deps.state), _actions(deps.actions), _delayTests(std::move(deps.delayTests)),
      _providerActions(deps.providerActions), _tab(_s.groups.proxiesTabStateProvider.watch()),
      _query(_s.view.queryProvider.watch(QueryTag::proxies)), _stored(_s.lookups.selectedMapProvider.watch()),
      _list(std::make_unique<ProxyListModel>()) {
    // The unique_ptr deletes the model, so the script engine must never collect it.
    QJSEngine::setObjectOwnership(_list.get(), QJSEngine::CppOwnership);
    StateContainer &s = _s;
    // A notifier works only while its QPropertyNotifier lives, hence the members that hold these
    // three.
    _tabChanged = _tab->cell.bindable().addNotifier([this] { follow(); });
    _queryChanged = _query->bindable().addNotifier([this] { Q_EMIT queryChanged(); });
    _storedChanged = _stored->cell.bindable().addNotifier([this] {
        // Raised before the signal, so a binding that wakes on it reads a new number.
        ++_storedVersion;
        Q_EMIT storedChoicesChanged();
    });
    s.config.proxiesStyleSettingProvider.listen(this, [this](const auto &, const auto &) {
        // The feed is made or dropped before the signals, so a view that reacts to isTab finds it
        // already switched.
        followLayout();
        Q_EMIT styleChanged();
        Q_EMIT measureChanged();
    });
    s.config.themeSettingProvider.listen(this, [this](const auto &, const auto &) {
        // Line heights follow the text scale; while the tabs are shown there is no feed to
        // remeasure.
        if (_listFeed) _listFeed->remeasure();
        Q_EMIT measureChanged();
    });
    s.app.providersProvider.listen(this, [this](const auto &, const auto &) { Q_EMIT hasProvidersChanged(); });
    follow();
    followLayout();
}

ProxiesPage::~ProxiesPage() {
    // The feed pushes into the list model: it goes first.
    _listFeed.reset();
}

void ProxiesPage::followLayout() {
    // Only the layout shown keeps its model up to date: 100,000 cards cost
    // nothing while the tabs are shown.
    if (isTab()) _listFeed.reset();
    else if (!_listFeed) _listFeed = std::make_unique<ProxyListFeed>(_s, *_list);
}

ProxiesTabState ProxiesPage::tab() const { return _tab->value(); }

// Sends groupNamesChanged only when tabsRebuildIndex() asks for a new tab bar, and
// currentGroupNameChanged only when the name differs from the one kept. measureChanged goes out
// every time, since the columns and card type come from the same state. Each field is set before
// its signal, because bindings may read the getter at once.
void ProxiesPage::follow() {
    const ProxiesTabState state = tab();
    QStringList names;
    names.reserve(state.groups.size());
    for (const Group &g : state.groups) names.push_back(g.name);
    if (const auto index = tabsRebuildIndex(_names, names, state.currentGroupName)) {
        _names = names;
        // A negative index opens the first tab: −1 becomes 0, while 2 stays 2.
        _initialIndex = int(std::max<qsizetype>(*index, 0));
        Q_EMIT groupNamesChanged();
    }
    if (_current != state.currentGroupName) {
        _current = state.currentGroupName;
        Q_EMIT currentGroupNameChanged();
    }
    Q_EMIT measureChanged();
}

QString ProxiesPage::currentGroupName() const { return _current.value_or(QString()); }
int ProxiesPage::columns() const { return int(tab().columns); }
// cardType() and iconStyle() cast by number, so the enums must agree: shrink has to be 1 and min
// 2, standard 1 and icon 2.
static_assert(int(ProxiesPage::CardMin) == int(ProxyCardType::min) &&
              int(ProxiesPage::CardShrink) == int(ProxyCardType::shrink));
static_assert(int(ProxiesPage::IconAlone) == int(ProxiesIconStyle::icon) &&
              int(ProxiesPage::IconOnTile) == int(ProxiesIconStyle::standard));

ProxiesPage::CardType ProxiesPage::cardType() const { return CardType(int(tab().proxyCardType)); }

double ProxiesPage::cellHeight() const { return proxyCellHeight(tab().proxyCardType, lines(_s)); }

double ProxiesPage::bodyMediumLine() const { return lines(_s).bodyMedium; }
double ProxiesPage::bodySmallLine() const { return lines(_s).bodySmall; }
double ProxiesPage::labelSmallLine() const { return lines(_s).labelSmall; }

bool ProxiesPage::isStoredChoice(const QString &group, const QString &node) const {
    const QMap<QString, QString> stored = _stored->value();
    const auto it = stored.constFind(group);
    return it != stored.cend() && *it == node;
}

namespace {
// An unknown delay becomes no value rather than 0, so it can't be mixed up with a stored 0. A
// script number loses its fraction here: 120.7 goes on as 120.
DelayShown shownFor(bool known, double delay) {
    return delayShown(known ? std::optional<qint64>(qint64(delay)) : std::nullopt);
}
}  // namespace

QString ProxiesPage::delayLook(bool known, double delay) const { return delayLookName(shownFor(known, delay).look); }

QString ProxiesPage::delayText(bool known, double delay) const { return shownFor(known, delay).text; }

QColor ProxiesPage::delayColour(bool known, double delay) const { return shownFor(known, delay).colour; }

bool ProxiesPage::delayTapTests(bool known, double delay) const { return shownFor(known, delay).tapTests; }

bool ProxiesPage::isTab() const { return _s.config.proxiesStyleSettingProvider.value().type == ProxiesType::tab; }

bool ProxiesPage::hasProviders() const {
    const auto providers = _s.app.providersProvider.value();
    return providers && !providers->isEmpty();
}

QString ProxiesPage::query() const { return _query->value(); }

// The pointer leads into `state`, so the caller must keep that state in a local for as long as it
// uses the group. Null when no group has the name.
const Group *ProxiesPage::shown(const QString &name, const ProxiesTabState &state) const {
    for (const Group &g : state.groups)
        if (g.name == name) return &g;
    return nullptr;
}

QVariantMap ProxiesPage::group(const QString &name) const {
    const ProxiesTabState state = tab();
    const Group *g = shown(name, state);
    if (!g) return {};
    return {{u"type"_s, GroupTypeExtension::valueList().value(static_cast<int>(g->type))},
            {u"testUrl"_s, g->testUrl.value_or(QString())}};
}

void ProxiesPage::setQuery(const QString &text) { _query->set(text); }

void ProxiesPage::tabChanged(int index) {
    if (const auto name = groupAtTab(tab().groups, index)) _actions.openGroup(*name);
}

void ProxiesPage::tapNode(const QString &group, const QString &node) {
    const ProxiesTabState state = tab();
    const Group *g = shown(group, state);
    if (!g) return;
    const QMap<QString, QString> stored = _stored->value();
    // cardTap() decides from the group's type, the stored choice and the tapped node. A missing
    // choice is passed as no value, not as an empty name, and the name that comes back, not the
    // tapped one, is what gets chosen.
    const CardTap tap =
        cardTap(g->type, stored.contains(group) ? std::optional(stored.value(group)) : std::nullopt, node);
    if (!tap.selects) {
        _actions.notify(l10n::messageForKey(u"The current proxy group cannot be selected."_s, u"notSelectedTip"_s));
        return;
    }
    _actions.choose(group, tap.name);
}

void ProxiesPage::testNode(const QString &group, const QString &node) {
    const ProxiesTabState state = tab();
    const Group *g = shown(group, state);
    if (!g) return;
    // The loop doesn't stop at the first match: each node of that name in the group is tested.
    for (const Proxy &p : g->all)
        if (p.name == node) runDetached(proxyDelayTest(_delayTests, p, g->testUrl));
}

void ProxiesPage::testCurrentGroup() {
    const ProxiesTabState state = tab();
    const Group *g = shown(currentGroupName(), state);
    // A group the tabs do not show tests nothing, and still raises the sort counter.
    runDetached(runGroupTest(g ? g->all : QList<Proxy>{}, g ? g->testUrl : std::nullopt));
}

// Takes its arguments by value, because the caller's tab state is gone while the test still runs.
QCoro::Task<> ProxiesPage::runGroupTest(QList<Proxy> proxies, std::optional<QString> testUrl) {
    const Lifetime::Token life = _lifetime.token();
    co_await delayTest(_delayTests, std::move(proxies), std::move(testUrl));
    if (life.ended()) co_return;
    Q_EMIT delayTestFinished();
}

// The chosen node's index among the shown nodes becomes a row offset, using the column count and
// cell height, and tabLocateTarget() turns that into a target or none. A group that is not shown
// and a missing target both give −1.
double ProxiesPage::locateTarget(const QString &group, double maxScroll) const {
    const ProxiesTabState state = tab();
    const Group *g = shown(group, state);
    if (!g) return -1;
    const QString selected = _actions.chosen(group);
    const double row = selectedRowOffset(selectedProxyIndex(g->all, selected), state.columns, cellHeight());
    return tabLocateTarget(row, maxScroll).value_or(-1);
}

namespace {
// Without a current profile the id is 0, so positions kept then share that id.
qint64 profileId(StateContainer &s) {
    const auto profile = s.lookups.currentProfileProvider.watch()->value();
    return profile ? profile->id : 0;
}
}  // namespace

double ProxiesPage::scrollPosition(const QString &group) const {
    return ProxyTabScrollPositions::instance().at(ProxyTabScrollPositions::key(profileId(_s), group));
}

void ProxiesPage::keepScrollPosition(const QString &group, double position) {
    ProxyTabScrollPositions::instance().put(ProxyTabScrollPositions::key(profileId(_s), group), position);
}

ProxiesPage::IconStyle ProxiesPage::iconStyle() const {
    return IconStyle(int(_s.config.proxiesStyleSettingProvider.value().iconStyle));
}

void ProxiesPage::toggleFold(const QString &group) { _actions.toggleFold(group); }

QVariantMap ProxiesPage::testingGroups() const {
    QVariantMap out;
    for (const QString &group : _testingGroups) out.insert(group, true);
    return out;
}

void ProxiesPage::testGroup(const QString &group) {
    // The group's name is the lock: it stays in _testingGroups until runHeaderTest() takes it out.
    if (_testingGroups.contains(group)) return;
    const qsizetype position = _list->groupPosition(group);
    if (position < 0) return;
    const Group &g = _list->groups().at(position);
    // Marked before the test starts, because a QCoro task runs at once up to its first suspension.
    // A test that ended right there would otherwise clear the mark before it was set and leave the
    // header testing for good. One test moves the version twice, say from 0 to 1 and then to 2.
    _testingGroups.push_back(group);
    ++_testingVersion;
    Q_EMIT testingGroupsChanged();
    runDetached(runHeaderTest(group, g.all, g.testUrl));
}

QCoro::Task<> ProxiesPage::runHeaderTest(QString group, QList<Proxy> proxies, std::optional<QString> testUrl) {
    const Lifetime::Token life = _lifetime.token();
    co_await delayTest(_delayTests, std::move(proxies), std::move(testUrl));
    if (life.ended()) co_return;
    _testingGroups.removeAll(group);
    ++_testingVersion;
    Q_EMIT testingGroupsChanged();
}

double ProxiesPage::listLocateTarget(const QString &group, double minScroll, double maxScroll) const {
    const QString selected = _actions.chosen(group);
    return _list->locateTarget(group, selected, minScroll, maxScroll);
}

double ProxiesPage::listScrollPosition() const {
    // One fixed key for all profiles, unlike the tab positions, which are kept by profile and
    // group. keepListScrollPosition() must use the same key.
    return ProxyTabScrollPositions::instance().at(QStringLiteral("proxies_list"));
}

void ProxiesPage::keepListScrollPosition(double position) {
    ProxyTabScrollPositions::instance().put(QStringLiteral("proxies_list"), position);
}

ProvidersPage *ProxiesPage::createProviders() {
    // Released without a parent, so handing it to the script engine is what gets the model
    // deleted.
    auto *providers = std::make_unique<ProvidersPage>(_s, _providerActions).release();
    QJSEngine::setObjectOwnership(providers, QJSEngine::JavaScriptOwnership);
    return providers;
}
