#pragma once

// A signed-in account whose every read answers at once with nothing in it.
// Tests derive from it and override only the answers their pages show.

#include "views/account/account_backend.h"

namespace pelko::testing {

class QuietAccount : public AccountBackend {
public:
    [[nodiscard]] bool isLoggedIn() const override { return true; }
    [[nodiscard]] bool isGuestSession() const override { return false; }
    QCoro::Task<Json> userInfo() override { co_return Json{{"data", nullptr}}; }
    QCoro::Task<GwOutcome<Json>> plans() override { co_return GwOutcome<Json>::success(Json::object()); }
    QCoro::Task<> signOut() override { co_return; }
    QCoro::Task<GwOutcome<std::optional<Json>>> usage() override {
        co_return GwOutcome<std::optional<Json>>::success(std::nullopt);
    }
    QCoro::Task<std::optional<Json>> trafficResetStatus() override { co_return std::nullopt; }
    QCoro::Task<std::optional<GwResult>> trafficResetRequest() override { co_return std::nullopt; }
    QCoro::Task<GwOutcome<std::vector<Json>>> listDevices() override {
        co_return GwOutcome<std::vector<Json>>::success({});
    }
    QCoro::Task<GwOutcome<bool>> revokeDevice(QString) override { co_return GwOutcome<bool>::success(true); }
};

}  // namespace pelko::testing
