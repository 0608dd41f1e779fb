#pragma once

#include <QtGlobal>

#include <mutex>

// Numeric ids of stored records (profiles, rules, scripts):
//   bit 63: 0 | bits 62..22: ms since 2024-01-01T00:00:00Z | bits 21..12: worker 1 | bits 11..0: sequence
// One generator for the whole process, shared by every thread, so two threads
// never hand out the same id.
class Snowflake {
public:
    static constexpr qint64 epochMs = 1'704'067'200'000;  // 2024-01-01T00:00:00Z
    static constexpr int workerId = 1;

    static Snowflake &instance();

    // The next id; strictly greater than every id this process made before.
    // When the wall clock steps backwards the generator keeps counting from the
    // last time it used instead of failing until the clock catches up, and
    // after 4,096 ids in one millisecond it moves on to the next millisecond.
    [[nodiscard]] qint64 id();

    // The millisecond time (Unix) encoded in an id.
    [[nodiscard]] static qint64 timestampOf(qint64 id) { return (id >> 22) + epochMs; }

private:
    std::mutex _mutex;
    qint64 _lastTimestamp = -1;
    int _sequence = 0;
};
