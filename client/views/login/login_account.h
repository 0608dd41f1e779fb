#pragma once

// What the sign-in screens ask of the account: the sign-in maps of the panel
// facade, the guest trial, the connection repair and the success event.

#include "common/antiblock/gw_error.h"
#include "common/json.h"

#include <QCoroTask>
#include <QString>

class LoginAccount {
public:
    virtual ~LoginAccount() = default;
    virtual QCoro::Task<GwOutcome<Json>> login(QString email, QString password, bool forceReplace, QString target) = 0;
    virtual QCoro::Task<GwOutcome<Json>> guest() = 0;
    // True when the repair found a way through to the gateway.
    virtual QCoro::Task<bool> repair() = 0;
    virtual void trackLoginSuccess() = 0;
};
