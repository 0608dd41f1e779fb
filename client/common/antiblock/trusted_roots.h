#pragma once

#include <QList>
#include <QSslCertificate>

#include <qcoro/qcorotask.h>

// The roots that verify gateway and CDN certificates: the system's store and
// the extra roots the network targets name.
//
// The system's store holds a few hundred certificates and parsing it takes
// about a tenth of a second, which the start-up once paid twice on the UI
// thread before its first frame. It is parsed once per process, on a worker,
// when the first connection asks for it; every connection shares that one
// list (certificates are implicitly shared, so a copy of it costs pointers).
QCoro::Task<QList<QSslCertificate>> systemTrustedRoots();

// The extra roots of test builds and local runs (the network targets' CA
// file); read on each call, since a run may change its targets.
[[nodiscard]] QList<QSslCertificate> extraTrustedRoots();
