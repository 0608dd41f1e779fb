#pragma once

// After a paid order: download the account's subscription and add it as a
// new profile, made current and applied. Each run adds a profile with a
// fresh id; an earlier profile of the same address stays as it was.

#include "common/request/http_client.h"
#include "models/profile/profile.h"
#include "common/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

class StoreSubscriptionRoles {
public:
    virtual ~StoreSubscriptionRoles() = default;
    // The subscription's address while signed in.
    [[nodiscard]] virtual std::optional<QString> subscribeUrl() const = 0;
    // The application's controller is attached (the program runs its core).
    [[nodiscard]] virtual bool isAttached() const = 0;
    virtual QCoro::Task<Result<HttpResponse>> download(QString url) = 0;
    virtual QCoro::Task<Result<Profile>> saveFile(Profile profile, QByteArray bytes) = 0;
    // Stores the profile, makes it current and applies it.
    virtual QCoro::Task<> putAndApply(Profile profile) = 0;
};

// Runs the download and answers the notice to show: "Subscription added",
// the advice to refresh later when there is nothing to fetch, or, after a
// failure (logged), the advice to refresh by hand.
QCoro::Task<QString> autoFetchSubscription(StoreSubscriptionRoles &roles);
