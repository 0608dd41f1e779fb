/*
 * Measures how long a TCP connection and an optional TLS handshake take. The two phases run one
 * after the other on the same socket, each with its own latch and limit, and a phase that does not
 * reach its goal aborts the socket and returns nothing. No application data is sent.
 */
#include "common/antiblock/tls_probe.h"

#include "common/antiblock/trusted_roots.h"
#include "common/antiblock/wait_latch.h"
#include "common/clock.h"

#include <QSslConfiguration>
#include <QSslSocket>

namespace {
enum ProbeOutcome { kDone = 1, kFailed = 2 };
}

QCoro::Task<std::optional<qint64>> tlsProbe(TlsProbeSpec spec) {
    // Before the clock starts: with extra roots the first probe of a run
    // waits for the system's store to be parsed.
    auto configuring = verifyingTlsConfiguration(spec.extraRoots);
    const QSslConfiguration tls = co_await configuring;
    const auto started = Clock::instance().monotonic();
    QSslSocket socket;
    socket.setSslConfiguration(tls);

    {
        // A latch of its own for each phase, so a signal from connecting cannot settle the wait
        // for the handshake.
        GwLatch connected;
        QObject::connect(&socket, &QAbstractSocket::connected, &connected, [&] { connected.fire(kDone); });
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &connected, [&] { connected.fire(kFailed); });
        socket.connectToHost(spec.address, quint16(spec.port));
        auto wait = waitLatch(&connected, spec.connectLimit);
        const int outcome = co_await wait;
        QObject::disconnect(&socket, nullptr, &connected, nullptr);
        if (outcome != kDone) {
            socket.abort();
            co_return std::nullopt;
        }
    }
    if (!spec.serverName.isEmpty()) {
        GwLatch handshake;
        QObject::connect(&socket, &QSslSocket::encrypted, &handshake, [&] { handshake.fire(kDone); });
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &handshake, [&] { handshake.fire(kFailed); });
        QObject::connect(&socket, &QSslSocket::sslErrors, &handshake, [&] { handshake.fire(kFailed); });
        // A peer that hangs up ends the wait at once instead of using up the handshake limit.
        QObject::connect(&socket, &QAbstractSocket::disconnected, &handshake, [&] { handshake.fire(kFailed); });
        // The connection was opened to spec.address, so the name to verify has to be set here,
        // before the handshake starts.
        socket.setPeerVerifyName(spec.serverName);
        socket.startClientEncryption();
        auto wait = waitLatch(&handshake, spec.handshakeLimit);
        const int outcome = co_await wait;
        QObject::disconnect(&socket, nullptr, &handshake, nullptr);
        if (outcome != kDone || !socket.isEncrypted()) {
            socket.abort();
            co_return std::nullopt;
        }
    }
    // Covers both phases but not the loading of the roots. With the default limits the two waits
    // add up to at most about 2400 ms.
    const qint64 ms = (Clock::instance().monotonic() - started).count();
    socket.abort();
    co_return ms;
}
