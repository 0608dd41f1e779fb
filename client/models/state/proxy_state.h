#pragma once

// What the system proxy is set from; the manager acts on every unequal value.

#include "common/record.h"

#include <QList>
#include <QString>

struct ProxyState {
    bool isStart = false;
    bool systemProxy = false;
    QList<QString> bassDomain;
    qint64 port = 0;

#define PROXY_STATE_FIELDS(F) F(isStart, "", Skip) F(systemProxy, "", Skip) F(bassDomain, "", Skip) F(port, "", Skip)
    PELKO_RECORD(ProxyState, PROXY_STATE_FIELDS)
#undef PROXY_STATE_FIELDS
};
