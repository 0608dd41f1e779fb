#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <qcoro/qcorotask.h>

// The roots that verify gateway and CDN certificates: the system's store and
// the extra roots the network targets name.
//
// Without extra roots a connection keeps Qt's default configuration, whose
// empty root list lets the TLS library look up the one root a chain needs in
// the system's certificate folders: nothing is parsed or held. A root list
// of our own turns that look-up off, so with extra roots the system's store
// is parsed in full: a few hundred certificates, about a tenth of a second
// and 3 MB that stay for the life of the process. That parse runs once per
// process, on a worker, and every connection shares its list (certificates
// are implicitly shared, so a copy of it costs pointers).
QCoro::Task<QSslConfiguration> verifyingTlsConfiguration(QList<QSslCertificate> extraRoots);

// The system's store, parsed once per process (see above).
QCoro::Task<QList<QSslCertificate>> systemTrustedRoots();

// The extra roots of test builds and local runs (the network targets' CA
// file); read on each call, since a run may change its targets.
[[nodiscard]] QList<QSslCertificate> extraTrustedRoots();
