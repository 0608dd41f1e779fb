#pragma once

// One region tab's rows as a list model. The rows are ranked again only when
// something the ranking stands on changes: the sort counter (bumped after a
// test of all), the pin, the listed groups or selections, the probe records
// and the scheduler's hints (rankingInputsChanged), and in "All" the engine's
// groups and the node each automatic row resolves to. A single delay changing
// ranks nothing again: each delay cell of the screen watches its own node.

#include "common/record_list_model.h"
#include "models/state/groups_state.h"
#include "providers/cells/derived_cell.h"
#include "views/dashboard/nodes/node_rows.h"

#include <QAbstractListModel>
#include <QProperty>
#include <QtQml/qqmlregistration.h>

#include <vector>

class StateContainer;

// moc and the QML type registration see the Qt base: the template adds no meta-object.
#ifdef Q_MOC_RUN
class NodeListModel : public QAbstractListModel {
#else
class NodeListModel : public RecordListModel<NodeRow> {
#endif
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the node selection page")
    Q_PROPERTY(QString region READ region CONSTANT)

public:
    NodeListModel(StateContainer &container, QString region, NodeRankPorts ports, QObject *parent = nullptr);
    ~NodeListModel() override;

    [[nodiscard]] QString region() const { return _region; }
    // Probe records, scheduler hints or the scheduler's selection changed.
    void rankingInputsChanged();
    // Builds now when a build is pending (otherwise it runs at the end of the
    // turn in which an input changed).
    void refresh();
    // How often the rows were ranked (tests and benchmarks read it).
    [[nodiscard]] quint64 ranks() const { return _ranks; }

private:
    struct Inputs {
        qint64 sortNum = 0;
        QString pinned;
        QList<Group> groups;
        QMap<QString, QString> selected;
        Shared<QList<Group>> engineGroups;  // "All" only
        bool operator==(const Inputs &) const = default;
    };
    void schedule();
    void rebuild();
    void watchAutoDelays();
    [[nodiscard]] NodeListInputs listInputs() const;

    StateContainer &_container;
    QString _region;
    NodeRankPorts _ports;
    Watch<Derived<GroupsState>> _groups;
    Watch<Derived<QMap<QString, QString>>> _selected;
    StateCell<Inputs> _inputs;
    QPropertyNotifier _inputsChanged;
    // The delays the automatic rows resolve through, and what they resolved to.
    std::vector<Watch<Derived<std::optional<qint64>>>> _autoDelays;
    std::vector<QPropertyNotifier> _autoDelayNotifiers;
    QMap<QString, QString> _resolved;
    bool _scheduled = false;
    quint64 _ranks = 0;
};
