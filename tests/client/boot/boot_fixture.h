#pragma once

// The boot road over real peers: the stand-in gateway as a process on
// loopback (a gateway client with an in-memory keychain pointed at it), and
// one application controller with the stand-in engine as its child process
// in a temporary home. The boot's window, notices and repair are recorded.

#include "application/boot/boot_sequence.h"
#include "boot_fakes.h"
#include "controller/controller_fixture.h"
#include "controller/gateway_boot_account.h"
#include "antiblock/ops_fixture.h"

#include <QStringList>

#include <memory>
#include <optional>

struct BootRig;

// The program's account over the rig's gateway client, but for two things: a
// loaded session points the client at the stand-in's address, and the repair
// is the rig's (counted), not one that would walk the real recovery paths.
class StandInBootAccount final : public GatewayBootAccount {
public:
    StandInBootAccount(OpsClient &ops, BootRig &rig);

    QCoro::Task<> loadToken() override;
    QCoro::Task<bool> repairConnection() override;

private:
    OpsClient &_ops;
    BootRig &_rig;
};

struct BootRig {
    // `scheduler`: the program's node scheduling in the controller, hearing
    // the rig's gateway client; none: nothing is excluded.
    explicit BootRig(nlohmann::json gatewayConfig = {},
                     std::optional<SchedulerServices::Options> scheduler = std::nullopt);
    ~BootRig();

    // A boot state over the rig; `start()` is the caller's.
    void makeBoot();
    // The log lines (of the client and its gateway) that contain `part`.
    [[nodiscard]] int count(const QString &part) const;
    bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return f.drive(done, limit);
    }
    [[nodiscard]] int requestsTo(const std::string &op);

    StandInGateway gw;
    pelko::testing::TempDir dir;
    // Before the controller: its scheduler may hear the gateway client.
    std::unique_ptr<OpsClient> ops;
    ControllerFixture f;
    BootSequence::Deps deps;
    // The window (shows counted), its notices, the records and services.
    FakeBootRoles fakes;
    std::unique_ptr<StandInBootAccount> account;
    std::unique_ptr<BootSequence> boot;
    int repairs = 0;
    // What a repair does; none: it finds nothing.
    std::function<bool()> repair;
};
