#include "common/antiblock/trusted_roots.h"

#include "common/antiblock/network_targets.h"
#include "common/task/worker.h"

#include <QCoroFuture>
#include <QFuture>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QtConcurrent/QtConcurrentRun>

QCoro::Task<QList<QSslCertificate>> systemTrustedRoots() {
    // Made on the first call (the UI thread in the client); the one parse
    // runs on the pool and every later caller finds it finished.
    static const QFuture<QList<QSslCertificate>> loading =
        QtConcurrent::run(pelko::task::workerJob([] { return QSslConfiguration::systemCaCertificates(); }));
    if (!loading.isFinished()) {
        // Awaited as a plain future: the result is read once, below.
        QFuture<void> done(loading);
        co_await done;
    }
    co_return loading.result();
}

QCoro::Task<QSslConfiguration> verifyingTlsConfiguration(QList<QSslCertificate> extraRoots) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (extraRoots.isEmpty()) co_return tls;
    auto roots = systemTrustedRoots();
    QList<QSslCertificate> trusted = co_await roots;
    trusted += extraRoots;
    tls.setCaCertificates(trusted);
    co_return tls;
}

QList<QSslCertificate> extraTrustedRoots() {
    const QString extra = NetworkTargets::current().extraCaFile;
    if (extra.isEmpty()) return {};
    return QSslCertificate::fromPath(extra);
}
