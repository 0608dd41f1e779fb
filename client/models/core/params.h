#pragma once

// The parameter records the client sends as request data (as JSON text).
// All are written only.

#include "common/record.h"
#include "enum/enums.h"
#include "models/clash_config/tun.h"

#include <QMap>
#include <QString>

// Data of initClash.
struct InitParams {
    QString homeDir;
    int version = 0;

#define INIT_PARAMS_FIELDS(F) F(homeDir, "home-dir", WriteOnly) F(version, "version", WriteOnly)
    PELKO_RECORD(InitParams, INIT_PARAMS_FIELDS)
    PELKO_RECORD_TO_JSON(InitParams, INIT_PARAMS_FIELDS)
#undef INIT_PARAMS_FIELDS
};

// Data of setupConfig; the engine reads the configuration itself from
// config.yaml in the home directory.
struct SetupParams {
    QMap<QString, QString> selectedMap;
    QString testUrl;

#define SETUP_PARAMS_FIELDS(F) F(selectedMap, "selected-map", WriteOnly) F(testUrl, "test-url", WriteOnly)
    PELKO_RECORD(SetupParams, SETUP_PARAMS_FIELDS)
    PELKO_RECORD_TO_JSON(SetupParams, SETUP_PARAMS_FIELDS)
#undef SETUP_PARAMS_FIELDS
};

// Data of updateConfig: the engine settings that can change while it runs.
struct UpdateParams {
    Tun tun;
    int mixedPort = 0;
    bool allowLan = false;
    FindProcessMode findProcessMode = FindProcessMode::always;
    Mode mode = Mode::rule;
    LogLevel logLevel = LogLevel::error;
    bool ipv6 = false;
    bool tcpConcurrent = false;
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    bool unifiedDelay = false;

// clang-format off
#define UPDATE_PARAMS_FIELDS(F)                                                                          \
    F(tun, "tun", WriteOnly) F(mixedPort, "mixed-port", WriteOnly) F(allowLan, "allow-lan", WriteOnly)    \
    F(findProcessMode, "find-process-mode", WriteOnly) F(mode, "mode", WriteOnly)                         \
    F(logLevel, "log-level", WriteOnly) F(ipv6, "ipv6", WriteOnly) F(tcpConcurrent, "tcp-concurrent", WriteOnly) \
    F(externalController, "external-controller", WriteOnly) F(unifiedDelay, "unified-delay", WriteOnly)
    // clang-format on
    PELKO_RECORD(UpdateParams, UPDATE_PARAMS_FIELDS)
    PELKO_RECORD_TO_JSON(UpdateParams, UPDATE_PARAMS_FIELDS)
#undef UPDATE_PARAMS_FIELDS

    [[nodiscard]] UpdateParams copyWithTun(Tun value) const {
        UpdateParams p = *this;
        p.tun = std::move(value);
        return p;
    }
};

// Data of changeProxy.
struct ChangeProxyParams {
    QString groupName;
    QString proxyName;

#define CHANGE_PROXY_PARAMS_FIELDS(F) F(groupName, "group-name", WriteOnly) F(proxyName, "proxy-name", WriteOnly)
    PELKO_RECORD(ChangeProxyParams, CHANGE_PROXY_PARAMS_FIELDS)
    PELKO_RECORD_TO_JSON(ChangeProxyParams, CHANGE_PROXY_PARAMS_FIELDS)
#undef CHANGE_PROXY_PARAMS_FIELDS
};

// Data of updateGeoData.
struct UpdateGeoDataParams {
    QString geoType;
    QString geoName;

#define UPDATE_GEO_DATA_PARAMS_FIELDS(F) F(geoType, "geo-type", WriteOnly) F(geoName, "geo-name", WriteOnly)
    PELKO_RECORD(UpdateGeoDataParams, UPDATE_GEO_DATA_PARAMS_FIELDS)
    PELKO_RECORD_TO_JSON(UpdateGeoDataParams, UPDATE_GEO_DATA_PARAMS_FIELDS)
#undef UPDATE_GEO_DATA_PARAMS_FIELDS
};
