/*
 * Watches the application's list state and lookup inputs and passes their changes to the model.
 * The notifiers only mark what is due through schedule(); one queued apply() then clears the marks
 * and delivers. The constructor applies directly, so the model is filled as soon as the feed
 * exists.
 */
#include "views/proxies/proxy_list_feed.h"

#include "providers/state_container.h"
#include "views/proxies/proxy_list_model.h"
#include "views/proxies/proxy_metrics.h"

#include <QMetaObject>

#include <utility>

ProxyListFeed::ProxyListFeed(StateContainer &state, ProxyListModel &model)
    : _s(state), _model(model), _state(state.groups.proxiesListStateProvider.watch()),
      _selected(state.lookups.selectedMapProvider.watch()) {
    StateContainer &c = _s;
    // The binding keeps this raw pointer; `_selected` is declared before `_inputs` and so is
    // destroyed after it.
    Derived<QMap<QString, QString>> *selected = _selected.get();
    _inputs.bindTo([&c, selected]() -> RowLookupInputs {
        return RowLookupInputs{c.app.groupsProvider.value(), selected->value(), c.app.delayDataSourceProvider.value(),
                               c.config.appSettingProvider.value().testUrl};
    });
    _stateChanged = _state->cell.bindable().addNotifier([this] { schedule(true); });
    _inputsChanged = _inputs.bindable().addNotifier([this] { schedule(false); });
    _model.setLookups(_inputs.value());
    _groupsDue = true;
    apply();
}

ProxyListFeed::~ProxyListFeed() { _lifetime.end(); }

void ProxyListFeed::remeasure() { schedule(true); }

void ProxyListFeed::schedule(bool groups) {
    (groups ? _groupsDue : _lookupsDue) = true;
    // A call is already queued; the flag set above is enough for it to cover this change too.
    if (_scheduled) return;
    _scheduled = true;
    // The call is queued on the model, which may outlive the feed; the token stops it from
    // reaching a destroyed feed.
    const Lifetime::Token life = _lifetime.token();
    QMetaObject::invokeMethod(
        &_model,
        [this, life] {
            if (!life.ended()) apply();
        },
        Qt::QueuedConnection);
}

void ProxyListFeed::apply() {
    _scheduled = false;
    // Lookups go first, so whatever the view rereads because of setGroups() is computed from the
    // new delays and selections.
    if (std::exchange(_lookupsDue, false)) _model.setLookups(_inputs.value());
    if (!std::exchange(_groupsDue, false)) return;
    const ProxiesListState state = _state->value();
    const TextScale scale = _s.config.themeSettingProvider.value().textScale;
    const ProxyLineHeights lines = ProxyLineHeights::atTextScale(scale.enable ? scale.scale : 1.0);
    _model.setGroups(state.groups, state.currentUnfoldSet, state.columns, proxyListHeaderHeight(lines),
                     proxyCellHeight(state.proxyCardType, lines));
}
