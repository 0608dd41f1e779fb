#pragma once

// The settings document: everything the user configures, a few remembered
// values and the engine patch. Saved as JSON under the preference key "config".

#include "common/record.h"
#include "models/clash_config/clash_config.h"
#include "models/config/app_setting_props.h"
#include "models/config/dav_props.h"
#include "models/config/hot_key_action.h"
#include "models/config/network_props.h"
#include "models/config/proxies_style_props.h"
#include "models/config/theme_props.h"
#include "models/config/vpn_props.h"
#include "models/config/window_props.h"

#include <QList>
#include <QString>

#include <optional>

struct ConfigReadOutcome;

struct Config {
    std::optional<qint64> currentProfileId;
    bool overrideDns = false;
    QList<HotKeyAction> hotKeyActions;
    AppSettingProps appSettingProps;
    std::optional<DAVProps> davProps;
    NetworkProps networkProps;
    VpnProps vpnProps;
    ThemeProps themeProps = defaultThemeProps();
    ProxiesStyleProps proxiesStyleProps;
    WindowProps windowProps;
    ClashConfig patchClashConfig = defaultPatchClashConfig();

// clang-format off
#define CONFIG_FIELDS(F)                                                                                  \
    F(currentProfileId, "currentProfileId", Optional) F(overrideDns, "overrideDns", Optional)             \
    F(hotKeyActions, "hotKeyActions", Optional) F(appSettingProps, "appSettingProps", Optional)           \
    F(davProps, "davProps", Optional) F(networkProps, "networkProps", Optional)                           \
    F(vpnProps, "vpnProps", Optional) F(themeProps, "themeProps", WriteOnly)                              \
    F(proxiesStyleProps, "proxiesStyleProps", Optional) F(windowProps, "windowProps", Optional)           \
    F(patchClashConfig, "patchClashConfig", Optional)
    // clang-format on
    PELKO_RECORD(Config, CONFIG_FIELDS)
    PELKO_RECORD_TO_JSON(Config, CONFIG_FIELDS)
    // Throws pelko::json::JsonError on the first value that does not read.
    void readJson(const Json &j);

    // The document, or the reason it does not read.
    [[nodiscard]] static ConfigReadOutcome fromJson(const Json &j);
    // Null gives the default document.
    [[nodiscard]] static ConfigReadOutcome realFromJson(const Json *j);
};

struct ConfigReadOutcome {
    std::optional<Config> value;
    QString error;
    [[nodiscard]] bool ok() const { return value.has_value(); }
};
