/*
 * Turns changes of the followed cells, the group name and the query into list-model signals. Each
 * of them ends in refresh(), which builds the lookups from one reading of the inputs and hands
 * them to rebuild(); replaceRows() then compares the new rows with the old. Input changes are
 * queued and merged into one refresh, while the setters refresh at once.
 */
#include "views/proxies/proxy_rows_model.h"

#include "views/root/app_state_qml.h"
#include "providers/state_container.h"

#include <QMetaObject>

RowModelBase::RowModelBase(QObject *parent) : QAbstractListModel(parent) {}

template <class Row>
void RowModelBase::replaceRows(QList<Row> &rows, QList<Row> next) {
    // Names are compared in order, so a reordered list counts as a new shape just like an added or
    // removed row.
    bool sameShape = rows.size() == next.size();
    for (qsizetype i = 0; sameShape && i < rows.size(); ++i) sameShape = rows[i].name == next[i].name;
    if (!sameShape) {
        beginResetModel();
        rows = std::move(next);
        endResetModel();
        return;
    }
    qsizetype first = -1;
    // The loop goes one step past the end so that a run reaching the last row is still told. If
    // rows 1, 2 and 4 of five changed, it signals 1 to 2 at i = 3 and 4 to 4 at i = 5.
    for (qsizetype i = 0; i <= rows.size(); ++i) {
        const bool differs = i < rows.size() && !(rows[i] == next[i]);
        if (differs) {
            rows[i] = std::move(next[i]);
            if (first < 0) first = i;
        } else if (first >= 0) {
            Q_EMIT dataChanged(index(int(first)), index(int(i - 1)));
            first = -1;
        }
    }
}

RowModelBase::~RowModelBase() = default;

AppStateQml *RowModelBase::appState() const { return _appState; }

void RowModelBase::setAppState(AppStateQml *state) {
    if (_appState == state) return;
    _appState = state;
    if (state) follow(state->container());
    Q_EMIT appStateChanged();
}

void RowModelBase::follow(StateContainer &c) {
    _container = &c;
    _selected = c.lookups.selectedMapProvider.watch();
    Derived<QMap<QString, QString>> *selected = _selected.get();
    _inputs.bindTo([&c, selected]() -> RowLookupInputs {
        return RowLookupInputs{c.app.groupsProvider.value(), selected->value(), c.app.delayDataSourceProvider.value(),
                               c.config.appSettingProvider.value().testUrl};
    });
    // The notifier works only as long as the returned object lives, hence the member.
    _inputsChanged = _inputs.bindable().addNotifier([this] { scheduleRefresh(); });
    refresh();
}

void RowModelBase::scheduleRefresh() {
    if (_scheduled) return;
    _scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A refresh() called in the meantime, for instance by setQuery(), has cleared the flag
            // and done the work, so the queued call is skipped.
            if (_scheduled) refresh();
        },
        Qt::QueuedConnection);
}

void RowModelBase::refresh() {
    _scheduled = false;
    // A group name or query set before follow() is just stored; the refresh at the end of follow()
    // picks it up.
    if (!_container) return;
    ++_refreshes;
    const RowLookups lookups(_inputs.value());
    rebuild(lookups, *_container);
}

ProxyRowsModel::ProxyRowsModel(QObject *parent) : RecordRowsModel(parent) {}

void ProxyRowsModel::setGroupName(const QString &name) {
    if (_groupName == name) return;
    _groupName = name;
    Q_EMIT groupNameChanged();
    refresh();
}

void ProxyRowsModel::setQuery(const QString &query) {
    if (_query == query) return;
    _query = query;
    Q_EMIT queryChanged();
    refresh();
}

void ProxyRowsModel::rebuild(const RowLookups &lookups, StateContainer &) {
    QList<ProxyRow> next;
    const QString query = _query.toLower();
    // An unknown group leaves `next` empty, which empties the list.
    if (const Group *g = lookups.group(_groupName)) {
        next.reserve(g->all.size());
        for (const Proxy &p : g->all)
            if (query.isEmpty() || p.name.toLower().contains(query)) next.push_back(lookups.row(p, *g));
    }
    replaceRows<ProxyRow>(_rows, std::move(next));
}
