/*
 * Provides what the gateway tests share: it seals rescue bundles with AES-256-GCM, builds endpoint
 * tables, swaps the process-wide network targets for the length of a scope, and wires a complete
 * client over a temporary preferences file. Sealing reads the targets installed at that moment, so
 * a bundle made inside a TargetsScope follows the changed label.
 */
#include "resilience_fixture.h"

#include "common/antiblock/crypto.h"
#include "common/antiblock/signer.h"
#include "support/event_loop.h"

#include <QFile>
#include <QRandomGenerator>

#include <openssl/evp.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The result is base64 around a JSON object whose three members are base64 again.
QString sealRescueBundle(const nlohmann::ordered_json &content, const QByteArray &aad, bool flipTagByte) {
    const QByteArray key = GatewayCrypto::hkdf(AppSecret::bytes());
    const QByteArray plain = QByteArray::fromStdString(content.dump());
    QByteArray iv(12, '\0');
    // A fresh IV for each bundle, since GCM must not use one twice under the same key.
    for (auto &b : iv) b = char(QRandomGenerator::global()->bounded(256));
    QByteArray ct(plain.size(), '\0');
    QByteArray tag(16, '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    // The length is set after the cipher is chosen and before the IV is handed over, because the
    // IV is read with that length.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(iv.constData()));
    // A null output marks the input as associated data, which has to go in before the plain text.
    EVP_EncryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char *>(aad.constData()), int(aad.size()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(ct.data()), &n,
                      reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(ct.data()) + n, &n);
    // The tag exists only once the final step has run. GCM adds no padding, so the cipher text is
    // as long as the plain text.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
    EVP_CIPHER_CTX_free(ctx);
    // One changed bit makes authentication fail while the bundle still decodes and parses.
    if (flipTagByte) tag[3] = char(tag[3] ^ 0x01);
    const nlohmann::ordered_json outer{{"iv", iv.toBase64().toStdString()},
                                       {"ct", ct.toBase64().toStdString()},
                                       {"tag", tag.toBase64().toStdString()}};
    return QString::fromLatin1(QByteArray::fromStdString(outer.dump()).toBase64());
}

QString sealRescueBundle(const nlohmann::ordered_json &content) {
    return sealRescueBundle(content, NetworkTargets::current().rescueAad.toUtf8());
}

nlohmann::ordered_json loopbackTable(int port, const QStringList &ips, const char *host) {
    nlohmann::ordered_json e;
    e["id"] = 7;
    e["host"] = host;
    auto arr = nlohmann::ordered_json::array();
    for (const auto &ip : ips) arr.push_back(ip.toStdString());
    e["ips"] = arr;
    e["port"] = port;
    nlohmann::ordered_json map;
    for (const char *type : {"control", "auth", "sub"}) map[type] = nlohmann::ordered_json::array({e});
    return map;
}

// The change is made on a copy, so if it throws, the installed targets are untouched.
TargetsScope::TargetsScope(const std::function<void(NetworkTargets &)> &change) : _saved(NetworkTargets::current()) {
    NetworkTargets t = _saved;
    change(t);
    NetworkTargets::install(t);
}

TargetsScope::~TargetsScope() { NetworkTargets::install(_saved); }

QString writePem(const pelko::testing::TempDir &dir, const QList<QSslCertificate> &certs) {
    QByteArray pem;
    for (const auto &c : certs) pem += c.toPem();
    return QString::fromStdString(dir.write("extra_ca.pem", pem.toStdString()).string());
}

namespace {
// Unset limits keep the defaults of TransportLimits.
TransportLimits shortLimits() {
    TransportLimits l;
    l.connectTimeout = 400ms;
    l.exchangeTimeout = 1500ms;
    return l;
}
}  // namespace

// Members are built in the order the struct declares them, so the preferences, secrets and
// transport exist before the pool and client take them. Reordering the fields would break this.
ResilienceClient::ResilienceClient(const pelko::testing::TempDir &dir, QList<QSslCertificate> ca, GatewayWaits waits)
    : prefs(QString::fromStdString((dir.path() / "shared_preferences.json").string())),
      transport(waits == GatewayWaits::brief ? shortLimits() : TransportLimits{}, std::move(ca)),
      pool(transport, prefs), client(transport, pool, prefs, secrets) {
    // A fixed id makes the client behave alike on every machine.
    client.session().machineIdReader = [] { return std::optional<QString>(u"0123456789abcdef0123456789abcdef"_s); };
    if (waits == GatewayWaits::brief) pool.raceDeadline = 5s;
}

// The body runs before the members are destroyed, so tries still in flight find the pool alive. It
// gives up after five seconds rather than hang.
ResilienceClient::~ResilienceClient() {
    // Losers of won races and background work still run; let them end first.
    spinUntil([this] { return pool.triesInFlight() == 0; }, 5s);
}
