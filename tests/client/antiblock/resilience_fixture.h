#pragma once

#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/gateway_parts.h"
#include "common/antiblock/network_targets.h"
#include "common/antiblock/transport.h"
#include "platform/preferences_store.h"
#include "support/memory_secure_storage.h"
#include "support/temp_home.h"

#include <QSslCertificate>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>

// A rescue bundle as the operator's tool seals it; `aad` and a flipped tag
// byte make the two kinds of forgery.
QString sealRescueBundle(const nlohmann::ordered_json &content, const QByteArray &aad, bool flipTagByte = false);
QString sealRescueBundle(const nlohmann::ordered_json &content);

// An endpoint table with one entry per type, all on `ips` at `port`.
nlohmann::ordered_json loopbackTable(int port, const QStringList &ips, const char *host = "gw-a.test");

// Installs changed network targets for one test and puts the old ones back.
class TargetsScope {
public:
    explicit TargetsScope(const std::function<void(NetworkTargets &)> &change);
    ~TargetsScope();
    TargetsScope(const TargetsScope &) = delete;
    TargetsScope &operator=(const TargetsScope &) = delete;

private:
    NetworkTargets _saved;
};

// Writes the certificates as one PEM file and answers its path.
QString writePem(const pelko::testing::TempDir &dir, const QList<QSslCertificate> &certs);

// How long the client waits on the stand-in. Brief limits make a dead or
// silent address fail fast; a test in which every address answers waits as
// long as the program does, so a busy machine's slow handshake is never
// taken for a fault.
enum class GatewayWaits { brief, patient };

// One gateway client over its own preferences file and keychain.
struct ResilienceClient {
    ResilienceClient(const pelko::testing::TempDir &dir, QList<QSslCertificate> ca,
                     GatewayWaits waits = GatewayWaits::brief);
    ~ResilienceClient();
    [[nodiscard]] GatewayParts parts() { return {transport, pool, client, prefs}; }

    PreferencesStore prefs;
    pelko::testing::MemorySecureStorage secrets;
    AntiblockTransport transport;
    EndpointPool pool;
    GatewayClient client;
};
