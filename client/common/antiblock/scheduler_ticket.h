#pragma once

#include <QString>

// One outgoing gateway request as the scheduler session counts it: the
// context the request carried and the counter value it was given.
struct SchedulerRequestTicket {
    QString schedulerContext;
    qint64 sequence = 0;

    friend bool operator==(const SchedulerRequestTicket &, const SchedulerRequestTicket &) = default;
};
