#pragma once

#include "common/record.h"

#include <QString>

// A byte amount in readable form: value text and unit ("B" ... "TB").
struct TrafficShow {
    QString value;
    QString unit;

#define TRAFFIC_SHOW_FIELDS(F) F(value, "value", Optional) F(unit, "unit", Optional)
    PELKO_RECORD(TrafficShow, TRAFFIC_SHOW_FIELDS)
#undef TRAFFIC_SHOW_FIELDS
};

namespace NumExt {
// Divides by 1024 while at least 1024, up to TB.
TrafficShow traffic(double bytes);
// One decimal, trailing zeros and "." dropped: 1.0 -> "1", 2.04 -> "2".
QString fixed(double x);
// Sizes that follow the text-scale factor f (0.8 to 1.4).
double ap(double n, double textScaleFactor);
double mAp(double n, double textScaleFactor);  // never grows
}  // namespace NumExt
