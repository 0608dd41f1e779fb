#pragma once

#include "common/antiblock/endpoint_pool.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/transport.h"
#include "common/antiblock/log.h"
#include "platform/preferences_store.h"
#include "standin_gateway.h"
#include "support/memory_secure_storage.h"

#include <QStringList>

#include <gtest/gtest.h>

// A gateway client wired to one stand-in gateway: its own preferences file, an
// in-memory keychain, short transport limits, and every endpoint type pointing
// at the given loopback addresses of the stand-in.
struct OpsClient {
    OpsClient(StandInGateway &gw, const pelko::testing::TempDir &dir);
    ~OpsClient();

    void table(const QStringList &ips);
    // init() and a guest session through the stand-in.
    void signInAsGuest();
    // The session's HMAC secret as the keychain holds it.
    [[nodiscard]] QByteArray hmacSecret() const;

    StandInGateway &gw;
    PreferencesStore prefs;
    pelko::testing::MemorySecureStorage secrets;
    AntiblockTransport transport;
    EndpointPool pool;
    GatewayClient client;
};

// Base of the operation tests: one stand-in with a working address (.2) and a
// silent one (.3), a known user, and the gateway log captured.
class OpsTest : public ::testing::Test {
public:
    static constexpr const char *kOk = "127.0.0.2";
    static constexpr const char *kSilent = "127.0.0.3";

protected:
    OpsTest();
    void SetUp() override;
    void TearDown() override;

    // The requests the stand-in recorded, of the given operation path only.
    [[nodiscard]] nlohmann::json requestsTo(const std::string &op);
    // Whether a log line contains `part`.
    [[nodiscard]] bool logged(const QString &part) const;

    StandInGateway gw;
    pelko::testing::TempDir dir;
    QStringList logs;
};

// The body keys of a recorded request, in order.
[[nodiscard]] std::vector<std::string> bodyKeys(const nlohmann::json &request);
[[nodiscard]] nlohmann::json bodyOf(const nlohmann::json &request);
[[nodiscard]] std::string headerOf(const nlohmann::json &request, const std::string &name);
