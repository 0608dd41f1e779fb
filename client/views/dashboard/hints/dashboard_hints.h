#pragma once

// The dashboard's two banners and the smart-switch notice. Each only shows a
// cell that the connection machinery raises and writes back to it; none
// decides by itself when to appear. The Ignore counters are what keeps a
// banner from coming back after the second Ignore.

#include "common/connect_states/connect_flow_state.h"
#include "controller/connection_check_controller_ext.h"
#include "providers/cells/state_cell.h"

#include <QCoroTask>
#include <QObject>
#include <QProperty>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppController;
class AppFlowScreen;
class StateContainer;
class SystemOperations;

class DashboardHints : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool dataStuckVisible READ dataStuckVisible NOTIFY dataStuckVisibleChanged)
    Q_PROPERTY(bool enhancedVisible READ enhancedVisible NOTIFY enhancedVisibleChanged)
    Q_PROPERTY(bool smartSwitchNode READ smartSwitchNode NOTIFY smartSwitchNodeChanged)
    Q_PROPERTY(bool hasSwitchInfo READ hasSwitchInfo NOTIFY switchInfoChanged)

public:
    // The preference keys that count each banner's Ignores.
    static QString dataStuckIgnoresKey() {
        return QString::fromLatin1(ConnectionCheckControllerExt::kDataStuckIgnoresKey);
    }
    static QString enhancedIgnoresKey() {
        return QString::fromLatin1(ConnectionCheckControllerExt::kEnhancedIgnoresKey);
    }
    // A store that does not answer within this is given up on; the banner is
    // hidden already.
    static constexpr std::chrono::milliseconds kStoreLimit{5'000};

    struct Cells {
        StateCell<bool> &dataStuckHint;
        StateCell<bool> &enhancedHint;
        StateCell<std::optional<ConnectSwitchInfo>> &switchNotice;
    };
    struct Ports {
        // The preferences store; a missing key reads as none.
        std::function<QCoro::Task<std::optional<qint64>>(QString key)> readInt;
        std::function<QCoro::Task<bool>(QString key, qint64 value)> writeInt;
        // TUN on and the system proxy off (or the other way round).
        std::function<void(bool tun)> setTakeoverMode;
        // The connection flow's undo of an automatic switch; does nothing
        // while the flow has installed none.
        std::function<void(ConnectSwitchInfo info)> undoSwitch;
    };

    DashboardHints(StateContainer &container, Cells cells, Ports ports, QObject *parent = nullptr);
    // Over the application's cells, preferences store, system operations and
    // the process-wide connect flow.
    static std::unique_ptr<DashboardHints> forServices(AppController &c, SystemOperations &system,
                                                       AppFlowScreen &screen, QObject *parent = nullptr);
    ~DashboardHints() override;

    [[nodiscard]] bool dataStuckVisible() const { return _cells.dataStuckHint.value(); }
    [[nodiscard]] bool enhancedVisible() const { return _cells.enhancedHint.value(); }
    [[nodiscard]] bool smartSwitchNode() const { return _smartSwitchNode; }
    [[nodiscard]] bool hasSwitchInfo() const { return _cells.switchNotice.value().has_value(); }

    // Hide the banner at once, then count the Ignore.
    Q_INVOKABLE void ignoreDataStuck();
    Q_INVOKABLE void ignoreEnhanced();
    // Hides the data-stuck banner and asks for the node selection page; not
    // an Ignore.
    Q_INVOKABLE void selectNode();
    // TUN on, then the enhanced-mode banner hidden; not an Ignore.
    Q_INVOKABLE void enhancedMode();
    // Clears the notice (the toast then plays its exit).
    Q_INVOKABLE void dismissSwitch();
    // Clears the notice first, so the toast leaves whatever the undo does,
    // then undoes the switch that was shown.
    Q_INVOKABLE void switchBack();

    // The counter's read and write, with failures swallowed; done when the
    // write has landed or been given up on.
    static QCoro::Task<> countIgnore(Ports ports, QString key);

Q_SIGNALS:
    void dataStuckVisibleChanged();
    void enhancedVisibleChanged();
    void smartSwitchNodeChanged();
    // Every change of the notice, a replacing info included.
    void switchInfoChanged();
    void nodeSelectionRequested();

private:
    StateContainer &_container;
    Cells _cells;
    Ports _ports;
    bool _smartSwitchNode = true;
    std::vector<QPropertyNotifier> _notifiers;
};
