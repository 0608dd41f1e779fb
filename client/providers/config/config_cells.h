#pragma once

// The settings cells: one per field of the settings document, and the derived
// cell that builds a new document from them. A change of any setting is seen
// (and saved) only when the rebuilt document is not equal to the previous one.

#include "models/config/config.h"
#include "providers/cells/state_cell.h"

#include <QList>

#include <optional>

class ConfigCells {
public:
    explicit ConfigCells(const Config &initial = Config{});
    ConfigCells(const ConfigCells &) = delete;
    ConfigCells &operator=(const ConfigCells &) = delete;

    // Hands every field of a document to its cell (start-up, restore).
    void apply(const Config &config);

    StateCell<AppSettingProps> appSettingProvider;
    StateCell<std::optional<DAVProps>> davSettingProvider;
    StateCell<NetworkProps> networkSettingProvider;
    StateCell<VpnProps> vpnSettingProvider;
    StateCell<ThemeProps> themeSettingProvider;
    StateCell<ProxiesStyleProps> proxiesStyleSettingProvider;
    StateCell<WindowProps> windowSettingProvider;
    StateCell<std::optional<qint64>> currentProfileIdProvider;
    StateCell<bool> overrideDnsProvider;
    // A list cell: compared by identity, replaced by a changed copy.
    StateCell<Shared<QList<HotKeyAction>>> hotKeyActionsProvider;
    StateCell<ClashConfig> patchClashConfigProvider;
    // Derived from the eleven cells above.
    StateCell<Config> configProvider;
};
