#pragma once

// The first values of the application's run-time state cells. Built once at
// start-up; afterwards every value lives in its own cell.

#include "common/fixed_list.h"
#include "common/record.h"
#include "enum/enums.h"
#include "models/common/delay_state.h"
#include "models/core/external_provider.h"
#include "models/group.h"
#include "common/log.h"
#include "models/state/brightness.h"
#include "models/tracker_info.h"
#include "models/traffic.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

// A bounded ring held by identity: equal only to itself, so a cell that holds
// one is told only when a new ring is set.
template <class T>
using Ring = std::shared_ptr<FixedList<T>>;

template <class T>
Ring<T> makeRing(qsizetype capacity) {
    return std::make_shared<FixedList<T>>(capacity);
}

// One installed application for per-application access control. Nothing on
// this platform lists them, so the list stays empty.
struct Package {
    QString packageName;
    QString label;

#define PACKAGE_FIELDS(F) F(packageName, "", Skip) F(label, "", Skip)
    PELKO_RECORD(Package, PACKAGE_FIELDS)
#undef PACKAGE_FIELDS
};

// The colours and brightness the window asks of the system bars; nothing set
// by default.
struct SystemUiOverlayStyle {
    std::optional<qint64> statusBarColor;
    std::optional<qint64> systemNavigationBarColor;
    std::optional<Brightness> statusBarIconBrightness;

// clang-format off
#define SYSTEM_UI_OVERLAY_STYLE_FIELDS(F) \
    F(statusBarColor, "", Skip) F(systemNavigationBarColor, "", Skip) F(statusBarIconBrightness, "", Skip)
    // clang-format on
    PELKO_RECORD(SystemUiOverlayStyle, SYSTEM_UI_OVERLAY_STYLE_FIELDS)
#undef SYSTEM_UI_OVERLAY_STYLE_FIELDS
};

namespace pelko::record {
QString text(const QSizeF &v);
size_t hashOf(const QSizeF &v, size_t seed);
template <class T>
QString text(const Ring<T> &v) {
    return v ? QStringLiteral("FixedList(length: ") + QString::number(v->size()) + QStringLiteral(", maxLength: ") +
                   QString::number(v->maxLength()) + u')'
             : QStringLiteral("null");
}
template <class T>
size_t hashOf(const Ring<T> &v, size_t seed) {
    return combine(seed, std::hash<const void *>()(v.get()));
}
}  // namespace pelko::record

struct AppState {
    bool isInit = false;
    bool backBlock = false;
    PageLabel pageLabel = PageLabel::dashboard;
    QList<Package> packages;
    qint64 sortNum = 0;
    QSizeF viewSize{0, 0};
    double sideWidth = 0.0;
    DelayMap delayMap;
    QList<Group> groups;
    qint64 checkIpNum = 0;
    Brightness brightness = Brightness::light;
    std::optional<qint64> runTime;
    QList<ExternalProvider> providers;
    std::optional<QString> localIp;
    Ring<TrackerInfo> requests;
    qint64 version = 0;
    Ring<Log> logs;
    Ring<Traffic> traffics;
    Traffic totalTraffic;
    bool realTunEnable = false;
    SystemUiOverlayStyle systemUiOverlayStyle;
    CoreStatus coreStatus = CoreStatus::connecting;

// clang-format off
#define APP_STATE_FIELDS(F)                                                                                    \
    F(isInit, "", Skip) F(backBlock, "", Skip) F(pageLabel, "", Skip) F(packages, "", Skip) F(sortNum, "", Skip) \
    F(viewSize, "", Skip) F(sideWidth, "", Skip) F(delayMap, "", Skip) F(groups, "", Skip)                     \
    F(checkIpNum, "", Skip) F(brightness, "", Skip) F(runTime, "", Skip) F(providers, "", Skip)               \
    F(localIp, "", Skip) F(requests, "", Skip) F(version, "", Skip) F(logs, "", Skip) F(traffics, "", Skip)    \
    F(totalTraffic, "", Skip) F(realTunEnable, "", Skip) F(systemUiOverlayStyle, "", Skip) F(coreStatus, "", Skip)
    // clang-format on
    PELKO_RECORD(AppState, APP_STATE_FIELDS)
#undef APP_STATE_FIELDS

    // The start values: the three rings (1,000 connections, 1,000 log records,
    // 30 traffic samples) and zero traffic, with the platform's brightness and
    // the operating system's major version.
    [[nodiscard]] static AppState initial(Brightness brightness, qint64 osMajorVersion);
};
