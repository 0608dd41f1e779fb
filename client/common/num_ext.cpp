/*
 * Turns numbers into short display text and scales sizes with the text factor.
 */
#include "common/num_ext.h"

#include "enum/enums.h"

#include <algorithm>

namespace NumExt {

TrafficShow traffic(double bytes) {
    double value = bytes;
    int unit = 0;
    // Stopping at 4 keeps the cast below on the last unit; 1536 divides once, giving "1.5" with
    // unit 1.
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    return TrafficShow{fixed(value), pelko::enumName(static_cast<TrafficUnit>(unit))};
}

QString fixed(double x) {
    QString s = QString::number(x, 'f', 1);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    return s;
}

// Half the factor's change applies: 1.4 scales n by 1.2.
double ap(double n, double f) { return n * ((f - 1) * 0.5 + 1); }
double mAp(double n, double f) { return n * std::min(1.0, (f - 1) * 0.5 + 1); }

}  // namespace NumExt
