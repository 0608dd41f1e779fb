/*
 * Replaces the host and the subscription source of a request with objects whose fields a test sets
 * directly. The host's getters return those fields as they stand at the call; the source records
 * the arguments of each fetch and then returns `answer`, which is a failure until a test sets
 * another.
 */
#pragma once

// The two roles a Request is made with, as settable values.

#include "common/request/request_environment.h"

#include <QList>

#include <optional>
#include <utility>

struct FakeRequestHost final : RequestHost {
    bool isAttached = false;
    bool isStarted = false;
    int mixedPort = 0;
    QString app = QStringLiteral("PelkoSettingsUA/2");
    QString package = QStringLiteral("Tovarine/v1.0.0 clash-verge Platform/windows");

    [[nodiscard]] bool attached() const override { return isAttached; }
    [[nodiscard]] bool started() const override { return isStarted; }
    [[nodiscard]] int port() const override { return mixedPort; }
    [[nodiscard]] QString appUa() const override { return app; }
    [[nodiscard]] QString packageUa() const override { return package; }
};

struct FakeSubscriptionSource final : SubscriptionSource {
    // The sink is kept as a bare pointer, neither owned nor called here, so it is valid only while
    // the caller keeps it alive.
    struct Call {
        bool force;
        SubscriptionFunnelSink *funnel;
    };
    QList<Call> calls;
    GwOutcome<SubscriptionResult> answer{GwError::subscriptionUnavailable(QStringLiteral("no answer set"))};

    QCoro::Task<GwOutcome<SubscriptionResult>> fetchSubscription(bool force, SubscriptionFunnelSink *funnel) override {
        calls.append({force, funnel});
        co_return std::as_const(answer);  // a copy: the next call gets the same answer
    }
};
