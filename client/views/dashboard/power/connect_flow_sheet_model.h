#pragma once

// The rows of the connection details: one per check of the current attempt,
// with what the row shows already worked out, and the sheet's two actions.
// It mirrors the process-wide connect flow while anything shows it and holds
// nothing of its own; the sheet that shows it may close at any time.

#include "common/connect_states/connect_flow_state.h"
#include "common/record_list_model.h"
#include "l10n/app_localizations.h"

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ConnectFlow;

// One check as its row shows it; the keys are the sheet's roles.
struct ConnectFlowSheetRow {
    QString label;
    int status = 0;  // a StepStatus
    QString subText;
    QString repairLabel;  // empty: the step offers no repair
    bool last = false;

#define CONNECT_FLOW_SHEET_ROW_FIELDS(F)                                                                               \
    F(label, "label", Required)                                                                                        \
    F(status, "status", Required)                                                                                      \
    F(subText, "subText", Required) F(repairLabel, "repairLabel", Required) F(last, "last", Required)
    PELKO_RECORD(ConnectFlowSheetRow, CONNECT_FLOW_SHEET_ROW_FIELDS)
#undef CONNECT_FLOW_SHEET_ROW_FIELDS
};

// moc and the QML type registration see the Qt base: the template adds no meta-object.
#ifdef Q_MOC_RUN
class ConnectFlowSheetModel : public QAbstractListModel {
#else
class ConnectFlowSheetModel : public RecordListModel<ConnectFlowSheetRow> {
#endif
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool empty READ empty NOTIFY flowChanged)
    Q_PROPERTY(bool autoRepaired READ autoRepaired NOTIFY flowChanged)
    Q_PROPERTY(int count READ count NOTIFY flowChanged)

public:
    // A step's status as the views compare it (ConnectStepStatus, in its order).
    enum StepStatus { Pending, Running, Ok, Warn, Fail };
    Q_ENUM(StepStatus)

    struct Ports {
        std::function<ConnectFlowState()> flowState;
        // Hands the repair to the running flow; false when nothing takes it.
        std::function<bool(ConnectRepair)> repair{};
        // Asks the running flow for a new check pass.
        std::function<void()> recheck{};
    };
    explicit ConnectFlowSheetModel(Ports ports, QObject *parent = nullptr);
    // Over the process-wide flow and the hooks its manager installs.
    static std::unique_ptr<ConnectFlowSheetModel> forFlow(ConnectFlow &flow, QObject *parent = nullptr);

    [[nodiscard]] bool empty() const { return _flow.steps.isEmpty(); }
    // The chip is shown only together with steps.
    [[nodiscard]] bool autoRepaired() const { return _flow.autoRepaired && !_flow.steps.isEmpty(); }
    [[nodiscard]] int count() const { return int(_flow.steps.size()); }

    Q_INVOKABLE void recheck();
    // The repair button of a row. Picking another node closes the sheet first.
    Q_INVOKABLE void repair(int row);
    // The flow changed (its owner calls this).
    void refresh();

Q_SIGNALS:
    void flowChanged();
    // The sheet showing these rows should close.
    void closeRequested();
    // The user asked to pick another node: opens the node selection page.
    void selectNodeRequested();

private:
    [[nodiscard]] QList<ConnectFlowSheetRow> rowsOf(const ConnectFlowState &flow) const;
    // Shows new rows: a reset when their number changed, else a change of every row
    // (rows that stay keep their delegates).
    void show(QList<ConnectFlowSheetRow> rows);

    Ports _ports;
    ConnectFlowState _flow;
    AppLocalizations _texts;
};
