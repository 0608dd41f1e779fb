#pragma once

// Every request of the engine link, one line each, in the engine's order. The
// first column is the wire name (the engine and the helper speak it); the
// second the link's operation for it; the third what that operation is:
//   typed  written by hand, for its arguments or its reply (the link checks
//          at compile time that it exists);
//   flag   no data, the reply is a bool, false when none comes;
//   text   no data, the reply is a text, "" when none comes;
//   fire   no data, sent without waiting for the reply;
//   none   no operation: the client never asks for it.
// `ActionMethod`, its names, and the operations of the kinds flag, text and
// fire are made from this list, so a new request is one line here (plus its
// operation when it is typed).

// clang-format off
#define PELKO_ENGINE_ACTIONS(X)                                     \
    X(message,                  message,                  none)     \
    X(initClash,                init,                     typed)    \
    X(getIsInit,                isInit,                   flag)     \
    X(forceGc,                  forceGc,                  flag)     \
    X(shutdown,                 shutdown,                 none)     \
    X(validateConfig,           validateConfig,           typed)    \
    X(updateConfig,             updateConfig,             typed)    \
    X(getConfig,                getConfig,                typed)    \
    X(getProxies,               getProxies,               typed)    \
    X(schedulerPolicy,          schedulerPolicy,          typed)    \
    X(changeProxy,              changeProxy,              typed)    \
    X(getTraffic,               getTraffic,               typed)    \
    X(getTotalTraffic,          getTotalTraffic,          typed)    \
    X(resetTraffic,             resetTraffic,             fire)     \
    X(asyncTestDelay,           asyncTestDelay,           typed)    \
    X(asyncProbeData,           asyncProbeData,           typed)    \
    X(getConnections,           getConnections,           text)     \
    X(closeConnections,         closeConnections,         flag)     \
    X(resetConnections,         resetConnections,         flag)     \
    X(closeConnection,          closeConnection,          typed)    \
    X(getExternalProviders,     getExternalProviders,     text)     \
    X(getExternalProvider,      getExternalProvider,      typed)    \
    X(updateGeoData,            updateGeoData,            typed)    \
    X(updateExternalProvider,   updateExternalProvider,   typed)    \
    X(sideLoadExternalProvider, sideLoadExternalProvider, typed)    \
    X(startLog,                 startLog,                 fire)     \
    X(stopLog,                  stopLog,                  fire)     \
    X(startListener,            startListener,            flag)     \
    X(stopListener,             stopListener,             flag)     \
    X(getCountryCode,           getCountryCode,           none)     \
    X(getMemory,                getMemory,                text)     \
    X(crash,                    crash,                    flag)     \
    X(setupConfig,              setupConfig,              typed)    \
    X(deleteFile,               deleteFile,               typed)    \
    X(setState,                 setState,                 none)     \
    X(startTun,                 startTun,                 none)     \
    X(stopTun,                  stopTun,                  none)     \
    X(getRunTime,               getRunTime,               none)     \
    X(updateDns,                updateDns,                none)     \
    X(getAndroidVpnOptions,     getAndroidVpnOptions,     none)     \
    X(getCurrentProfileName,    getCurrentProfileName,    none)
// clang-format on
