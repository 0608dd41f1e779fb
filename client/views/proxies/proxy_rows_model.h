#pragma once

// The per-row lookups of the proxy lists as roles of list models, so hundreds
// of rows need no object each. ProxyRowsModel lists the members of one group,
// with delay, description and whether it is selected. It follows the cells it
// reads and, once per event-loop turn, tells the view only the rows whose
// values changed (a new list of rows resets the model).

#include "common/record_list_model.h"
#include "models/state/groups_state.h"
#include "providers/derived/row_lookups.h"
#include "providers/cells/derived_cell.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QProperty>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AppStateQml;
class StateContainer;

// Common part: the inputs of the lookups and the coalesced refresh.
class RowModelBase : public QAbstractListModel {
    Q_OBJECT
    Q_MOC_INCLUDE("views/root/app_state_qml.h")
    Q_PROPERTY(AppStateQml *appState READ appState WRITE setAppState NOTIFY appStateChanged)

public:
    explicit RowModelBase(QObject *parent = nullptr);
    ~RowModelBase() override;

    [[nodiscard]] AppStateQml *appState() const;
    void setAppState(AppStateQml *state);
    // For C++ users: follow this container.
    void follow(StateContainer &container);
    // Brings the rows up to date now (the model does it by itself at the end
    // of the turn in which an input changed).
    void refresh();
    // How often rows were computed (benchmarks read it).
    [[nodiscard]] quint64 refreshes() const { return _refreshes; }

Q_SIGNALS:
    void appStateChanged();

protected:
    virtual void rebuild(const RowLookups &lookups, StateContainer &container) = 0;
    void scheduleRefresh();
    // Replaces `rows` by `next`: a reset when the list of row names changed,
    // else one change signal per run of changed rows. Defined beside its users.
    template <class Row>
    void replaceRows(QList<Row> &rows, QList<Row> next);
    StateContainer *_container = nullptr;

private:
    QPointer<AppStateQml> _appState;
    Watch<Derived<QMap<QString, QString>>> _selected;
    StateCell<RowLookupInputs> _inputs;
    QPropertyNotifier _inputsChanged;
    bool _scheduled = false;
    quint64 _refreshes = 0;
};

// The rows of both lists with their roles; the name is the display text too.
template <class Row>
class RecordRowsModel : public RecordListModel<Row, RowModelBase> {
public:
    using RecordListModel<Row, RowModelBase>::RecordListModel;

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override {
        static const int nameRole = RecordListModel<Row, RowModelBase>::roleOf("name");
        return RecordListModel<Row, RowModelBase>::data(index, role == Qt::DisplayRole ? nameRole : role);
    }
};

// moc and the QML type registration see the Qt base: the template adds no meta-object.
#ifdef Q_MOC_RUN
class ProxyRowsModel : public RowModelBase {
#else
class ProxyRowsModel : public RecordRowsModel<ProxyRow> {
#endif
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY groupNameChanged)
    // Only members whose name holds this text, letter case aside.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

public:
    explicit ProxyRowsModel(QObject *parent = nullptr);

    [[nodiscard]] QString groupName() const { return _groupName; }
    void setGroupName(const QString &name);
    [[nodiscard]] QString query() const { return _query; }
    void setQuery(const QString &query);

Q_SIGNALS:
    void groupNameChanged();
    void queryChanged();

protected:
    void rebuild(const RowLookups &lookups, StateContainer &container) override;

private:
    QString _groupName;
    QString _query;
};
