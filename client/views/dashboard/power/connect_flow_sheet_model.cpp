/*
 * Keeps a copy of the connect flow's state and the rows worked out from it. A change of the flow
 * goes through refresh, which compares, rebuilds the rows and then signals; a language change
 * rebuilds them from the copy. Taps go the other way, through ports that hand them to the flow's
 * hooks.
 */
#include "views/dashboard/power/connect_flow_sheet_model.h"

#include "manager/connect_flow/connect_flow_model.h"
#include "views/dashboard/power/connect_flow_texts.h"

ConnectFlowSheetModel::ConnectFlowSheetModel(Ports ports, QObject *parent)
    : RecordListModel(parent), _ports(std::move(ports)) {
    if (_ports.flowState) _flow = _ports.flowState();
    _rows = rowsOf(_flow);
    // The flow is not asked again: only the words change, not the state behind them.
    connect(&_texts, &AppLocalizations::languageChanged, this, [this] { show(rowsOf(_flow)); });
}

std::unique_ptr<ConnectFlowSheetModel> ConnectFlowSheetModel::forFlow(ConnectFlow &flow, QObject *parent) {
    Ports ports;
    // The ports refer to the flow directly, so it must outlive this model.
    ports.flowState = [&flow] { return flow.state(); };
    // The hooks come and go with the flow's manager: read them at the tap.
    ports.repair = [&flow](ConnectRepair repair) {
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

QList<ConnectFlowSheetRow> ConnectFlowSheetModel::rowsOf(const ConnectFlowState &flow) const {
    QList<ConnectFlowSheetRow> rows;
    rows.reserve(flow.steps.size());
    for (const ConnectStepState &step : flow.steps) {
        ConnectFlowSheetRow r;
        r.label = connectStepLabel(_texts, step.id);
        // The cast below relies on both enums having the same order, so the build stops if their
        // ends drift apart.
        static_assert(int(ConnectStepStatus::fail) == Fail && int(ConnectStepStatus::pending) == Pending);
        r.status = int(step.status);
        r.subText = connectStepSubText(_texts, step);
        r.repairLabel = step.repair ? connectRepairLabel(_texts, *step.repair) : QString();
        rows.push_back(std::move(r));
    }
    if (!rows.isEmpty()) rows.back().last = true;
    return rows;
}

void ConnectFlowSheetModel::show(QList<ConnectFlowSheetRow> rows) {
    if (rows.size() != _rows.size()) {
        beginResetModel();
        _rows = std::move(rows);
        endResetModel();
    } else if (rows != _rows) {
        _rows = std::move(rows);
        // Equal sizes but different rows mean there is at least one row, so the last index is
        // valid.
        Q_EMIT dataChanged(index(0), index(int(_rows.size()) - 1));
    }
}

void ConnectFlowSheetModel::refresh() {
    ConnectFlowState next = _ports.flowState ? _ports.flowState() : ConnectFlowState{};
    if (next == _flow) return;
    // A new pass usually keeps the number of rows and changes their states.
    _flow = std::move(next);
    show(rowsOf(_flow));
    Q_EMIT flowChanged();
}

void ConnectFlowSheetModel::recheck() {
    if (_ports.recheck) _ports.recheck();
}

void ConnectFlowSheetModel::repair(int row) {
    if (row < 0 || row >= rowCount()) return;
    // Copied out, since the hook may change the flow and so replace _flow before the last check
    // below.
    const std::optional<ConnectRepair> repair = _flow.steps.at(row).repair;
    if (!repair) return;
    if (*repair == ConnectRepair::switchNode) Q_EMIT closeRequested();
    const bool handed = _ports.repair && _ports.repair(*repair);
    // The selection page is asked for only when a hook took the repair; the sheet has been told to
    // close either way.
    if (handed && *repair == ConnectRepair::switchNode) Q_EMIT selectNodeRequested();
}

#include "moc_connect_flow_sheet_model.cpp"
