#pragma once

// What the register screen asks of the account: the e-mail code, a new
// account, and the binding of the current guest session to an e-mail.

#include "common/antiblock/gw_error.h"
#include "common/json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class RegisterAccount {
public:
    virtual ~RegisterAccount() = default;
    // {"status": "success" | "fail", "message"}.
    virtual QCoro::Task<GwOutcome<Json>> sendEmailVerify(QString email) = 0;
    virtual QCoro::Task<GwOutcome<Json>> registerAccount(QString email, QString emailCode,
                                                         std::optional<QString> inviteCode, QString password) = 0;
    virtual QCoro::Task<GwOutcome<Json>> guestBind(QString email, QString emailCode, QString password) = 0;
    [[nodiscard]] virtual bool isGuestSession() const = 0;
};
