#include "common/snowflake.h"

#include "common/clock.h"

Snowflake &Snowflake::instance() {
    static Snowflake generator;
    return generator;
}

qint64 Snowflake::id() {
    const qint64 now = Clock::instance().now().toMSecsSinceEpoch();
    std::lock_guard lock(_mutex);
    if (now > _lastTimestamp) {
        _lastTimestamp = now;
        _sequence = 0;
    } else {
        // Same millisecond, or the clock went back: continue from the last time.
        _sequence = (_sequence + 1) & 0xFFF;
        if (_sequence == 0) ++_lastTimestamp;
    }
    return ((_lastTimestamp - epochMs) << 22) | (qint64(workerId) << 12) | _sequence;
}
