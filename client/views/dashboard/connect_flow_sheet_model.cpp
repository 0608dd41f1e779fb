/*
 * Shows the steps of a connect flow as list rows and hands taps back to the flow through ports.
 * The rows are served from a kept snapshot, so count and contents stay in step until refresh()
 * pulls the next state and replaces it whole. The flow's stateChanged signal drives refresh(), and
 * a language switch only has the same rows read again.
 */
#include "views/dashboard/connect_flow_sheet_model.h"

#include "manager/connect_flow_model.h"
#include "views/dashboard/connect_flow_texts.h"

ConnectFlowSheetModel::ConnectFlowSheetModel(Ports ports, QObject *parent)
    : QAbstractListModel(parent), _ports(std::move(ports)) {
    if (_ports.flowState) _flow = _ports.flowState();
    connect(&_texts, &AppLocalizations::languageChanged, this, [this] {
        // With no steps the last row would be -1 and both indexes invalid, so nothing is emitted.
        if (!_flow.steps.isEmpty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    });
}

// The ports hold the flow by reference, so it must outlive every use of the model.
std::unique_ptr<ConnectFlowSheetModel> ConnectFlowSheetModel::forFlow(ConnectFlow &flow, QObject *parent) {
    Ports ports;
    ports.flowState = [&flow] { return flow.state(); };
    // The hooks come and go with the flow's manager: read them at the tap.
    ports.repair = [&flow](ConnectRepair repair) {
        // False tells the model's repair() that nobody took the request.
        if (!flow.onRepair) return false;
        flow.onRepair(repair);
        return true;
    };
    ports.recheck = [&flow] {
        if (flow.onRecheck) flow.onRecheck();
    };
    auto out = std::make_unique<ConnectFlowSheetModel>(std::move(ports), parent);
    connect(&flow, &ConnectFlow::stateChanged, out.get(), &ConnectFlowSheetModel::refresh);
    return out;
}

int ConnectFlowSheetModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_flow.steps.size());
}

QVariant ConnectFlowSheetModel::data(const QModelIndex &index, int role) const {
    // Turns away stale rows past the end, so at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const ConnectStepState &step = _flow.steps.at(index.row());
    switch (role) {
    case LabelRole:
        return connectStepLabel(_texts, step.id);
    case StatusRole:
        // The status reaches QML as a bare number, so the two enums must agree; renumbering fail
        // or pending in only one of them stops the build.
        static_assert(int(ConnectStepStatus::fail) == Fail && int(ConnectStepStatus::pending) == Pending);
        return int(step.status);
    case SubTextRole:
        return connectStepSubText(_texts, step);
    case RepairLabelRole:
        return step.repair ? connectRepairLabel(_texts, *step.repair) : QString();
    case LastRole:
        // Depends on the row count, which is safe to cache in a delegate because a changed count
        // resets the model.
        return index.row() == rowCount() - 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConnectFlowSheetModel::roleNames() const {
    return {{LabelRole, "label"},
            {StatusRole, "status"},
            {SubTextRole, "subText"},
            {RepairLabelRole, "repairLabel"},
            {LastRole, "last"}};
}

void ConnectFlowSheetModel::refresh() {
    ConnectFlowState next = _ports.flowState ? _ports.flowState() : ConnectFlowState{};
    if (next == _flow) return;
    // A new pass usually keeps the number of rows and changes their states:
    // rows that stay keep their delegates.
    const int before = int(_flow.steps.size());
    const int after = int(next.steps.size());
    // Going from 4 to 5 steps resets the list; 4 to 4 only reports rows 0 to 3 as changed. The
    // swap has to happen between the begin and end calls, as views may read the model at either.
    if (before != after) {
        beginResetModel();
        _flow = std::move(next);
        endResetModel();
    } else {
        _flow = std::move(next);
        if (after > 0) Q_EMIT dataChanged(index(0), index(after - 1));
    }
    Q_EMIT flowChanged();
}

void ConnectFlowSheetModel::recheck() {
    if (_ports.recheck) _ports.recheck();
}

void ConnectFlowSheetModel::repair(int row) {
    if (row < 0 || row >= rowCount()) return;
    // Copied out of the snapshot, because the signal and the port below may lead to refresh(),
    // which replaces the steps.
    const std::optional<ConnectRepair> repair = _flow.steps.at(row).repair;
    if (!repair) return;
    // For a node switch the sheet is asked to close before the repair runs, whether or not it is
    // taken; the node selection is requested afterwards, and only if it was.
    if (*repair == ConnectRepair::switchNode) Q_EMIT closeRequested();
    const bool handed = _ports.repair && _ports.repair(*repair);
    if (handed && *repair == ConnectRepair::switchNode) Q_EMIT selectNodeRequested();
}

#include "moc_connect_flow_sheet_model.cpp"
