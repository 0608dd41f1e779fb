#pragma once

// The rows of the connection details: one per check of the current attempt,
// with what the row shows already worked out, and the sheet's two actions.
// It mirrors the process-wide connect flow while anything shows it and holds
// nothing of its own; the sheet that shows it may close at any time.

#include "common/connect_flow/connect_flow_state.h"
#include "l10n/app_localizations.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ConnectFlow;

class ConnectFlowSheetModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool empty READ empty NOTIFY flowChanged)
    Q_PROPERTY(bool autoRepaired READ autoRepaired NOTIFY flowChanged)
    Q_PROPERTY(int count READ count NOTIFY flowChanged)

public:
    enum Role {
        LabelRole = Qt::UserRole + 1,
        StatusRole,  // a StepStatus
        SubTextRole,
        RepairLabelRole,  // empty: the step offers no repair
        LastRole,
    };
    Q_ENUM(Role)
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

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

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
    Ports _ports;
    ConnectFlowState _flow;
    AppLocalizations _texts;
};
