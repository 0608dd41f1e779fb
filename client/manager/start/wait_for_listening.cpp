/*
 * Polls a port until it accepts a connection. One coroutine repeats whatever probe it is handed,
 * with a pause between tries, and looks for cancellation only before each probe; the other makes a
 * single loopback attempt that can serve as such a probe. In that attempt the socket's signals and
 * a timer all report through one completer.
 */
#include "manager/start/wait_for_listening.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/completer.h"
#include "common/future_ext.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <exception>

using namespace Qt::StringLiterals;

QCoro::Task<bool> waitForListening(std::function<bool()> isCancelled, std::function<void(const QString &)> log,
                                   std::function<QCoro::Task<bool>()> probe, ListeningWait timing) {
    Clock &clock = Clock::instance();
    const auto began = clock.monotonic();
    int probes = 0;
    while (!isCancelled()) {
        ++probes;
        bool listening = false;
        std::exception_ptr failure;
        try {
            QCoro::Task<bool> probing = probe();
            listening = co_await std::move(probing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) log(u"mixedPort: probe #"_s + QString::number(probes) + u" threw "_s + exceptionMessage(failure));
        const auto elapsed = clock.monotonic() - began;
        // Success is tested before budget and cancellation, so a probe that answers true counts
        // even if it ended late or the start was superseded meanwhile.
        if (listening) {
            log(u"mixedPort: listening (probe #"_s + QString::number(probes) + u", "_s +
                QString::number(elapsed.count()) + u"ms)"_s);
            co_return true;
        }
        // The coming pause is charged in advance: with the defaults a probe ending at 11880 ms is
        // the last, as 11880 + 120 reaches 12000, while one ending at 11879 ms still gets another
        // try.
        if (elapsed + timing.poll >= timing.budget) {
            log(u"mixedPort: NOT listening after "_s + QString::number(probes) + u" probe(s) / "_s +
                QString::number(timing.budget.count()) + u"ms deadline"_s);
            co_return false;
        }
        co_await sleepFor(timing.poll);
    }
    log(u"mixedPort: cancelled after "_s + QString::number(probes) + u" probe(s)"_s);
    co_return false;
}

QCoro::Task<bool> probeLoopbackPort(int port, std::chrono::milliseconds timeout) {
    // The cast to quint16 below would wrap a larger number, turning 65537 into port 1.
    if (port <= 0 || port > 65535) co_return false;
    QTcpSocket socket;
    QTimer limit;
    limit.setSingleShot(true);
    Completer<bool> answered;
    // The answer resumes this coroutine from the event loop, never from inside
    // a signal of the socket it is about to destroy. A refusal ends the probe
    // at once; only silence waits for the limit.
    auto answer = [answered](bool listening) {
        QTimer::singleShot(0, [answered, listening]() mutable { answered.complete(listening); });
    };
    QObject::connect(&socket, &QTcpSocket::connected, [answer] { answer(true); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [answer] { answer(false); });
    QObject::connect(&limit, &QTimer::timeout, [answer] { answer(false); });
    limit.start(timeout);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
    const bool listening = co_await answered;
    socket.abort();
    co_return listening;
}
