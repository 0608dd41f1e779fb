#pragma once

// Everything the tray icon, its tooltip and its menu are built from; the tray
// is rebuilt whenever this record changes.

#include "common/record.h"
#include "enum/enums.h"
#include "models/group.h"
#include "models/state/brightness.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

struct TrayState {
    Mode mode = Mode::rule;
    qint64 port = 0;
    bool autoLaunch = false;
    bool systemProxy = false;
    bool tunEnable = false;
    bool isStart = false;
    std::optional<QString> locale;
    Brightness brightness = Brightness::dark;
    QList<Group> groups;
    QMap<QString, QString> selectedMap;
    bool showTrayTitle = true;

// clang-format off
#define TRAY_STATE_FIELDS(F)                                                                                \
    F(mode, "", Skip) F(port, "", Skip) F(autoLaunch, "", Skip) F(systemProxy, "", Skip)                    \
    F(tunEnable, "", Skip) F(isStart, "", Skip) F(locale, "", Skip) F(brightness, "", Skip) F(groups, "", Skip) \
    F(selectedMap, "", Skip) F(showTrayTitle, "", Skip)
    // clang-format on
    PELKO_RECORD(TrayState, TRAY_STATE_FIELDS)
#undef TRAY_STATE_FIELDS
};
