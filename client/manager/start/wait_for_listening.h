#pragma once

// Waiting for the engine's mixed port to accept connections before the system
// proxy is pointed at it: a probe at once, then one every 120 ms, within an
// overall budget, cancelled as soon as the start is superseded.

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

struct ListeningWait {
    std::chrono::milliseconds poll{120};
    std::chrono::milliseconds budget{12000};
};

// True once a probe answers true. False when cancelled ("cancelled after N
// probe(s)") or when the next pause would reach the budget. A probe that
// throws is logged and counts as not listening. Times come from the Clock.
QCoro::Task<bool> waitForListening(std::function<bool()> isCancelled, std::function<void(const QString &)> log,
                                   std::function<QCoro::Task<bool>()> probe, ListeningWait timing = {});

// One TCP connection attempt to 127.0.0.1 at `port`, closed at once; false on
// any error or when it takes longer than `timeout`.
QCoro::Task<bool> probeLoopbackPort(int port, std::chrono::milliseconds timeout = std::chrono::milliseconds(400));
