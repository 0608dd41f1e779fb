/*
 * Counts consecutive taps by the gap between neighbours.
 */
#include "views/secret_gate/secret_tap_series.h"

bool SecretTapSeries::tap(std::chrono::milliseconds now) {
    // A gap of exactly 5000 ms already restarts the count.
    if (_count > 0 && now - _last >= kWindow) _count = 0;
    _last = now;
    if (++_count < kRequiredTaps) return false;
    _count = 0;
    return true;
}
