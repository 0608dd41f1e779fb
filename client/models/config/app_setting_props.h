#pragma once

// General application settings inside the settings document.

#include "common/record.h"
#include "enum/enums.h"

#include <QList>
#include <QString>

#include <optional>

// The delay-test address used where a group has none: a build setting, or the
// run-time override file's "defaultTestUrl" (common/network_overrides.h).
QString defaultTestUrl();

// The dashboard list as stored: any entry that is not a known name (or not a
// text) gives the default list instead of failing the document; null gives the
// default list; a value that is not a list fails.
QList<DashboardWidget> dashboardWidgetsSafeFormJson(const Json *value);

struct AppSettingProps {
    std::optional<QString> locale;
    QList<DashboardWidget> dashboardWidgets = DashboardWidgetExt::defaultList();
    bool onlyStatisticsProxy = false;
    bool autoLaunch = false;
    bool silentLaunch = false;
    bool autoRun = false;
    bool smartSwitchNode = true;
    QString lockedNode;
    bool openLogs = false;
    bool closeConnections = true;
    QString testUrl = defaultTestUrl();
    bool isAnimateToPage = true;
    bool showLabel = false;
    bool disclaimerAccepted = false;
    bool crashlyticsTip = false;
    bool crashlytics = false;
    bool minimizeOnExit = true;
    bool hidden = false;
    bool developerMode = false;
    bool autoCheckUpdate = true;
    RestoreStrategy restoreStrategy = RestoreStrategy::compatible;
    bool showTrayTitle = true;

// clang-format off
#define APP_SETTING_PROPS_FIELDS(F)                                                                          \
    F(locale, "locale", Optional) F(dashboardWidgets, "dashboardWidgets", WriteOnly)                         \
    F(onlyStatisticsProxy, "onlyStatisticsProxy", Optional) F(autoLaunch, "autoLaunch", Optional)            \
    F(silentLaunch, "silentLaunch", Optional) F(autoRun, "autoRun", Optional)                                \
    F(smartSwitchNode, "smartSwitchNode", Optional) F(lockedNode, "lockedNode", Optional)                    \
    F(openLogs, "openLogs", Optional) F(closeConnections, "closeConnections", Optional)                      \
    F(testUrl, "testUrl", Optional) F(isAnimateToPage, "isAnimateToPage", Optional)                          \
    F(showLabel, "showLabel", Optional) F(disclaimerAccepted, "disclaimerAccepted", Optional)                \
    F(crashlyticsTip, "crashlyticsTip", Optional) F(crashlytics, "crashlytics", Optional)                    \
    F(minimizeOnExit, "minimizeOnExit", Optional) F(hidden, "hidden", Optional)                              \
    F(developerMode, "developerMode", Optional) F(autoCheckUpdate, "autoCheckUpdate", Optional)              \
    F(restoreStrategy, "restoreStrategy", Optional) F(showTrayTitle, "showTrayTitle", Optional)
    // clang-format on
    PELKO_RECORD(AppSettingProps, APP_SETTING_PROPS_FIELDS)
    PELKO_RECORD_TO_JSON(AppSettingProps, APP_SETTING_PROPS_FIELDS)
    // Plain fields through the record reader, the dashboard list through its
    // forgiving reader. Throws pelko::json::JsonError.
    void readJson(const Json &j);
    [[nodiscard]] static AppSettingProps fromJson(const Json &j);
    // Null gives the default record; malformed content still fails.
    [[nodiscard]] static AppSettingProps safeFromJson(const Json *j);
};
