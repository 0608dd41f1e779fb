#pragma once

// Keeps the list layout's model in step with the application while the page
// shows that layout: the groups as the search leaves them, the fold set, the
// card size and columns, the text scale (header and cell heights), and the
// delays and selections the cards show. Changes within one event-loop turn
// reach the model once.

#include "common/lifetime.h"
#include "models/state/groups_state.h"
#include "providers/derived/row_lookups.h"
#include "providers/cells/derived_cell.h"
#include "providers/cells/state_cell.h"

#include <QMap>
#include <QPropertyNotifier>

class StateContainer;
class ProxyListModel;

class ProxyListFeed {
public:
    ProxyListFeed(StateContainer &state, ProxyListModel &model);
    ~ProxyListFeed();
    Q_DISABLE_COPY_MOVE(ProxyListFeed)

    // The measures changed (text scale): items and offsets anew.
    void remeasure();

private:
    void schedule(bool groups);
    void apply();

    StateContainer &_s;
    ProxyListModel &_model;
    Watch<Derived<ProxiesListState>> _state;
    Watch<Derived<QMap<QString, QString>>> _selected;
    StateCell<RowLookupInputs> _inputs;
    QPropertyNotifier _stateChanged;
    QPropertyNotifier _inputsChanged;
    bool _groupsDue = false;
    bool _lookupsDue = false;
    bool _scheduled = false;
    Lifetime _lifetime;
};
