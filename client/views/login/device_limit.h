#pragma once

// The device-limit answer (code 4001) as the dialog shows it: the limit, and
// one row per listed device. Only a device with an install id can be signed
// out from here.

#include "common/json.h"

#include <QList>
#include <QString>

struct DeviceLimitRow {
    QString title;     // its name, else its platform, else empty (the caller's "Device")
    QString subtitle;  // platform and last seen, two blanks between
    QString installId;
    friend bool operator==(const DeviceLimitRow &, const DeviceLimitRow &) = default;
};

struct DeviceLimit {
    qint64 limit = 0;  // "max" when given, else the number of devices
    QList<DeviceLimitRow> devices;

    [[nodiscard]] static DeviceLimit fromData(const Json &data);
};
