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
// The fourth and fifth say what the engine facade (CoreController) offers
// for it, under the name in the fifth:
//   own    written by hand (it shapes the reply or takes arguments), or none;
//   same   waits and hands the link's reply back unchanged;
//   wait   waits for the reply and hands back nothing;
//   detach returns at once, the reply is not waited for (flag only);
//   fire   returns at once (fire only).
// `ActionMethod`, its names, the link's operations of the kinds flag, text and
// fire and the facade's operations other than own are made from this list, so
// a new request is one line here (plus its operations when they are typed).
// A facade column that does not fit the kind does not compile.

// clang-format off
#define PELKO_ENGINE_ACTIONS(X)                                                            \
    X(message,                  message,                  none,  own,    -               ) \
    X(initClash,                init,                     typed, own,    -               ) \
    X(getIsInit,                isInit,                   flag,  own,    -               ) \
    X(forceGc,                  forceGc,                  flag,  wait,   requestGc       ) \
    X(shutdown,                 shutdown,                 none,  own,    -               ) \
    X(validateConfig,           validateConfig,           typed, own,    -               ) \
    X(updateConfig,             updateConfig,             typed, own,    -               ) \
    X(getConfig,                getConfig,                typed, own,    -               ) \
    X(getProxies,               getProxies,               typed, own,    -               ) \
    X(schedulerPolicy,          schedulerPolicy,          typed, own,    -               ) \
    X(changeProxy,              changeProxy,              typed, own,    -               ) \
    X(getTraffic,               getTraffic,               typed, own,    -               ) \
    X(getTotalTraffic,          getTotalTraffic,          typed, own,    -               ) \
    X(resetTraffic,             resetTraffic,             fire,  fire,   resetTraffic    ) \
    X(asyncTestDelay,           asyncTestDelay,           typed, own,    -               ) \
    X(asyncProbeData,           asyncProbeData,           typed, own,    -               ) \
    X(getConnections,           getConnections,           text,  own,    -               ) \
    X(closeConnections,         closeConnections,         flag,  detach, closeConnections) \
    X(resetConnections,         resetConnections,         flag,  detach, resetConnections) \
    X(closeConnection,          closeConnection,          typed, own,    -               ) \
    X(getExternalProviders,     getExternalProviders,     text,  own,    -               ) \
    X(getExternalProvider,      getExternalProvider,      typed, own,    -               ) \
    X(updateGeoData,            updateGeoData,            typed, own,    -               ) \
    X(updateExternalProvider,   updateExternalProvider,   typed, own,    -               ) \
    X(sideLoadExternalProvider, sideLoadExternalProvider, typed, own,    -               ) \
    X(startLog,                 startLog,                 fire,  fire,   startLog        ) \
    X(stopLog,                  stopLog,                  fire,  fire,   stopLog         ) \
    X(startListener,            startListener,            flag,  same,   startListener   ) \
    X(stopListener,             stopListener,             flag,  same,   stopListener    ) \
    X(getCountryCode,           getCountryCode,           none,  own,    -               ) \
    X(getMemory,                getMemory,                text,  own,    -               ) \
    X(crash,                    crash,                    flag,  wait,   crash           ) \
    X(setupConfig,              setupConfig,              typed, own,    -               ) \
    X(deleteFile,               deleteFile,               typed, own,    -               ) \
    X(setState,                 setState,                 none,  own,    -               ) \
    X(startTun,                 startTun,                 none,  own,    -               ) \
    X(stopTun,                  stopTun,                  none,  own,    -               ) \
    X(getRunTime,               getRunTime,               none,  own,    -               ) \
    X(updateDns,                updateDns,                none,  own,    -               ) \
    X(getAndroidVpnOptions,     getAndroidVpnOptions,     none,  own,    -               ) \
    X(getCurrentProfileName,    getCurrentProfileName,    none,  own,    -               )
// clang-format on
