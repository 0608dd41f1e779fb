// Signing one 64 KiB request body and verifying one 64 KiB answer.
#include "common/antiblock/crypto.h"
#include "common/antiblock/signer.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

// Computes the answer's signature once outside the timed loop, then has each iteration draw a
// fresh nonce, sign the request and verify the answer, so the cost of the nonce is part of the
// figure.
static void BM_SignAndVerify64KiB(benchmark::State &state) {
    const QByteArray body(64 * 1024, 'x');
    const QString text = QString::fromUtf8(body);
    const QByteArray key(32, 'k');
    const QString answerSign =
        GatewayCrypto::hmacHex(key, (u"1\n1700000000000\n"_s + GatewayCrypto::sha256Hex(body)).toUtf8());
    for (auto _ : state) {
        const QString nonce = GatewaySigner::newNonce();
        benchmark::DoNotOptimize(
            GatewaySigner::sign(body, key, nonce, u"/api/v1/heartbeat"_s, u"1700000000000"_s, u"12"_s));
        benchmark::DoNotOptimize(GatewaySigner::verifyResponse(text, key, u"1700000000000"_s, answerSign));
    }
    // Both bodies count: 65,536 * 2 = 131,072 bytes an iteration.
    state.SetBytesProcessed(state.iterations() * body.size() * 2);
}
BENCHMARK(BM_SignAndVerify64KiB)->Unit(benchmark::kMicrosecond);
