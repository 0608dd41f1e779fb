#pragma once

// The probe the heartbeat reports. The session policy and snapshot live with
// the network observation, the usage tracker and sample clock with the proxy
// usage, node transports with smart selection.

#include "common/json.h"
#include "manager/scheduler/network_observation.h"
#include "manager/scheduler/proxy_usage.h"
#include "manager/scheduler/scheduler_session.h"
#include "manager/scheduler/smart_select.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

struct SessionProbe {
    qint64 bytes = -1;
    QString errCode;
    QString layer;
    qint64 ms = -1;
    bool ok = false;
    QString node;
    QString transport;
    QString source;
};
