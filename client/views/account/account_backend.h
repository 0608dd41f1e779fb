#pragma once

// What the account pages ask of the signed-in account: the panel facade's
// user information, plans and sign-out, and the gateway's usage, traffic-reset
// and device operations. The program's is PanelAccountBackend.

#include "common/antiblock/gw_error.h"
#include "common/antiblock/gw_result.h"
#include "common/json.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

class AccountBackend {
public:
    virtual ~AccountBackend() = default;

    [[nodiscard]] virtual bool isLoggedIn() const = 0;
    [[nodiscard]] virtual bool isGuestSession() const = 0;
    // {"data": null} without a session, else {"data": info}.
    virtual QCoro::Task<Json> userInfo() = 0;
    // A shop result map.
    virtual QCoro::Task<GwOutcome<Json>> plans() = 0;
    // Forgets the panel's keys and ends the gateway session.
    virtual QCoro::Task<> signOut() = 0;

    // The /usage data; none when refused or signed out.
    virtual QCoro::Task<GwOutcome<std::optional<Json>>> usage() = 0;
    // None on any failure.
    virtual QCoro::Task<std::optional<Json>> trafficResetStatus() = 0;
    virtual QCoro::Task<std::optional<GwResult>> trafficResetRequest() = 0;
    // A failure only when the gateway cannot be reached.
    virtual QCoro::Task<GwOutcome<std::vector<Json>>> listDevices() = 0;
    // True when the gateway signed the device out.
    virtual QCoro::Task<GwOutcome<bool>> revokeDevice(QString installId) = 0;
};
