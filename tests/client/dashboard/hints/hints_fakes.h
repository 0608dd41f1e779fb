#pragma once

// The hints' outside world in memory: the preferences store (which can be
// made to fail), the takeover switch, the mode change and the undo.

#include "views/dashboard/hints/dashboard_hints.h"
#include "views/dashboard/hints/secondary_controls_model.h"

#include <QHash>
#include <QList>
#include <QString>

#include <stdexcept>

struct HintsWorld {
    StateCell<bool> dataStuck{false};
    StateCell<bool> enhanced{false};
    StateCell<std::optional<ConnectSwitchInfo>> notice;

    QHash<QString, qint64> store;
    bool storeThrows = false;
    QList<bool> takeovers;
    QList<Mode> modes;
    // What the notice held when each undo ran.
    QList<std::pair<ConnectSwitchInfo, bool>> undos;

    DashboardHints::Cells cells() { return {dataStuck, enhanced, notice}; }

    DashboardHints::Ports hintPorts() {
        DashboardHints::Ports p;
        p.readInt = [this](QString key) -> QCoro::Task<std::optional<qint64>> {
            if (storeThrows) throw std::runtime_error("store unavailable");
            co_return store.contains(key) ? std::optional<qint64>(store.value(key)) : std::nullopt;
        };
        p.writeInt = [this](QString key, qint64 value) -> QCoro::Task<bool> {
            store.insert(key, value);
            co_return true;
        };
        p.setTakeoverMode = [this](bool tun) { takeovers.push_back(tun); };
        p.undoSwitch = [this](ConnectSwitchInfo info) { undos.push_back({info, notice.value().has_value()}); };
        return p;
    }

    SecondaryControlsModel::Ports controlPorts() {
        SecondaryControlsModel::Ports p;
        p.changeMode = [this](Mode m) { modes.push_back(m); };
        p.setTakeoverMode = [this](bool tun) { takeovers.push_back(tun); };
        return p;
    }
};
