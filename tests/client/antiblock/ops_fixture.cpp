#include "ops_fixture.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QCoro::Task<void> pause(std::chrono::milliseconds ms) {
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
}

TransportLimits shortLimits() {
    TransportLimits l;
    l.connectTimeout = 400ms;
    l.exchangeTimeout = 1500ms;
    return l;
}

}  // namespace

OpsClient::OpsClient(StandInGateway &g, const pelko::testing::TempDir &dir)
    : gw(g), prefs(QString::fromStdString((dir.path() / "shared_preferences.json").string())),
      transport(shortLimits(), g.ca()), pool(transport, prefs), client(transport, pool, prefs, secrets) {
    // A fixed id replaces the machine's own, so results do not depend on the host.
    client.session().machineIdReader = [] { return std::optional<QString>(u"0123456789abcdef0123456789abcdef"_s); };
}

// Waits at most 300 rounds of 10 ms, about 3 seconds. The event loop runs during each pause, which
// lets the pending tries finish.
OpsClient::~OpsClient() {
    // Losers of won races still run; let them end before their owners go.
    for (int i = 0; i < 300 && pool.triesInFlight() > 0; ++i) QCoro::waitFor(pause(10ms));
}

void OpsClient::table(const QStringList &ips) {
    nlohmann::ordered_json e;
    e["id"] = 7;
    e["host"] = "gw-a.test";
    auto arr = nlohmann::ordered_json::array();
    for (const auto &ip : ips) arr.push_back(ip.toStdString());
    e["ips"] = arr;
    e["port"] = gw.port();
    nlohmann::ordered_json map;
    for (const char *type : {"control", "auth", "sub"}) map[type] = nlohmann::ordered_json::array({e});
    ASSERT_TRUE(pool.updateFrom(map, u"test"_s).ok());
}

void OpsClient::signInAsGuest() {
    // A failed ASSERT ends this helper and not the test that called it.
    ASSERT_TRUE(QCoro::waitFor(client.init()).ok());
    table({QString::fromLatin1(OpsTest::kOk)});
    auto r = QCoro::waitFor(client.guest());
    ASSERT_TRUE(r.ok()) << r.error().toString().toStdString();
    ASSERT_EQ(r.value()["success"], true) << r.value().dump();
    ASSERT_TRUE(client.hasSession());
    // The sign-in answer may carry an endpoint list of its own; keep ours.
    table({QString::fromLatin1(OpsTest::kOk)});
}

QByteArray OpsClient::hmacSecret() const {
    return QByteArray::fromBase64(secrets.entries().value(u"gw_hmac_secret"_s).toLatin1());
}

OpsTest::OpsTest()
    : gw(nlohmann::json{{"dnsNames", {"gw-a.test"}},
                        {"addresses", {{{"ip", kOk}, {"mode", "ok"}}, {{"ip", kSilent}, {"mode", "blackhole"}}}},
                        {"slowMs", 600},
                        {"users", {{{"email", "ann@example.test"}, {"passwd", "correct horse"}}}}}) {}

void OpsTest::SetUp() {
    ASSERT_TRUE(gw.ok()) << gw.error();
    setGwLogSink([this](const QString &m) { logs.append(m); });
}

// The sink captures this fixture, so it has to be removed before the fixture is destroyed.
void OpsTest::TearDown() { setGwLogSink({}); }

// The path must match in full, so "/devices" does not pick up "/devices/revoke".
nlohmann::json OpsTest::requestsTo(const std::string &op) {
    auto out = nlohmann::json::array();
    for (const auto &r : gw.requests())
        if (r.value("path", std::string()) == "/api/v1" + op) out.push_back(r);
    return out;
}

bool OpsTest::logged(const QString &part) const {
    for (const auto &l : logs)
        if (l.contains(part)) return true;
    return false;
}

nlohmann::json bodyOf(const nlohmann::json &request) {
    // The false turns exceptions off: a body that is not JSON gives a discarded value.
    return nlohmann::json::parse(request.value("body", std::string()), nullptr, false);
}

std::vector<std::string> bodyKeys(const nlohmann::json &request) {
    // The recorded body is text: read it keeping the order the client wrote.
    const auto body = nlohmann::ordered_json::parse(request.value("body", std::string()), nullptr, false);
    std::vector<std::string> keys;
    if (body.is_object())
        for (const auto &[k, v] : body.items()) keys.push_back(k);
    return keys;
}

// Names are compared exactly, so callers pass them in lower case. A missing header gives an empty
// text, which differs from "0".
std::string headerOf(const nlohmann::json &request, const std::string &name) {
    for (const auto &h : request.value("headers", nlohmann::json::array()))
        if (h[0] == name) return h[1];
    return {};
}
