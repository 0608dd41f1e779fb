// What verifying gateway and CDN certificates keeps resident. Without extra
// roots the TLS library looks the one root a chain needs up in the system's
// folders; with extra roots (test builds, local runs against the stand-ins)
// the system's whole store is parsed once and held for the life of the
// process. One iteration: the process parses the store only once.
#include "common/antiblock/trusted_roots.h"
#include "proc_figures.h"
#include "support/tls_identity.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <malloc.h>
#include <unistd.h>

namespace {

double residentAfter(auto &&work) {
    (void)::malloc_trim(0);
    const double before = pelko::bench::rssMb(::getpid());
    work();
    (void)::malloc_trim(0);
    return pelko::bench::rssMb(::getpid()) - before;
}

void BM_TrustedRootsResident(benchmark::State &state) {
    for (auto _ : state) {
        QSslConfiguration plain;
        const double withoutExtra = residentAfter([&] { plain = QCoro::waitFor(verifyingTlsConfiguration({})); });
        const QSslCertificate extra = pelko::testing::makeLoopbackTlsIdentity().ca;
        QSslConfiguration withExtra;
        QElapsedTimer parse;
        parse.start();
        const double withExtraMb =
            residentAfter([&] { withExtra = QCoro::waitFor(verifyingTlsConfiguration({extra})); });
        state.SetIterationTime(double(parse.nsecsElapsed()) / 1e9);
        state.counters["resident_MB_without_extra_roots"] = withoutExtra;
        state.counters["resident_MB_with_extra_roots"] = withExtraMb;
        state.counters["roots_held"] = double(withExtra.caCertificates().size());
    }
}
BENCHMARK(BM_TrustedRootsResident)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
