#include "boot_fixture.h"

#include "common/antiblock/gateway_request_path.h"
#include "common/antiblock/log.h"
#include "common/common_print.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Only "dnsNames" is overwritten; the other keys are filled in when absent, so {"slowMs": 50}
// keeps its 50. Anything but an object, null included, becomes an empty object first.
nlohmann::json withDefaults(nlohmann::json config) {
    if (!config.is_object()) config = nlohmann::json::object();
    config["dnsNames"] = {"gw-a.test"};
    if (!config.contains("addresses")) config["addresses"] = {{{"ip", OpsTest::kOk}, {"mode", "ok"}}};
    if (!config.contains("slowMs")) config["slowMs"] = 600;
    return config;
}

// The scheduler keeps a plain pointer to `client`, so the client has to exist before the
// controller fixture and outlive its use there.
ControllerFixtureOptions schedulingOver(GatewayClient &client, std::optional<SchedulerServices::Options> scheduler) {
    ControllerFixtureOptions options;
    if (scheduler) {
        scheduler->gateway = &client;
        options.scheduler = std::move(scheduler);
    }
    return options;
}

}  // namespace

StandInBootAccount::StandInBootAccount(OpsClient &ops, BootRig &rig)
    : GatewayBootAccount({ops.transport, ops.pool, ops.client, ops.prefs}), _ops(ops), _rig(rig) {}

QCoro::Task<> StandInBootAccount::loadToken() {
    auto loading = _ops.client.init();
    (void)co_await std::move(loading);
    // The table is set only once init has ended, whatever its result.
    _ops.table({QString::fromLatin1(OpsTest::kOk)});
}

// Every call is counted, and without a `repair` callback the answer is false.
QCoro::Task<bool> StandInBootAccount::repairConnection() {
    ++_rig.repairs;
    co_return _rig.repair ? _rig.repair() : false;
}

BootRig::BootRig(nlohmann::json gatewayConfig, std::optional<SchedulerServices::Options> scheduler)
    : gw(withDefaults(std::move(gatewayConfig))), ops(std::make_unique<OpsClient>(gw, dir)),
      f(schedulingOver(ops->client, std::move(scheduler))) {
    setGwLogSink([](const QString &line) { CommonPrint::instance().log(u"[GW] "_s + line); });
}

BootRig::~BootRig() {
    // The sequence refers to the account, the fakes and the controller, so it goes first, while
    // they still exist.
    boot.reset();
    setGwLogSink({});
}

void BootRig::makeBoot() {
    account = std::make_unique<StandInBootAccount>(*ops, *this);
    // This must be set before the boot installs its gateway hooks: FakeBootServices drops them
    // while the pointer is null.
    fakes.services.gateway = &ops->client;
    // No leftover engines to end here: other tests run engines of the same program.
    deps.attach.corePath =
        dir.path().string().empty() ? QString() : QString::fromStdString((dir.path() / "no-engine").string());
    deps.warmUpUrl = u"http://127.0.0.1:9/generate_204"_s;
    boot = std::make_unique<BootSequence>(*f.controller,
                                          BootRoles{fakes.screen, fakes.records, fakes.services, *account}, deps);
}

// Counts lines, not occurrences: a line that holds `part` twice adds one.
int BootRig::count(const QString &part) const {
    int n = 0;
    for (const QString &line : f.logLines())
        if (line.contains(part)) ++n;
    return n;
}

// The whole path must match, so `op` starts with a slash; a request without a path never counts.
int BootRig::requestsTo(const std::string &op) {
    int n = 0;
    for (const auto &r : gw.requests())
        if (r.value("path", std::string()) == "/api/v1" + op) ++n;
    return n;
}
