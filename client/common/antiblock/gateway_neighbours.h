#pragma once

#include "common/antiblock/scheduler_ticket.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <memory>

// The services of the connection-flow and scheduling side that the gateway
// operations call around their requests. That side hands its own
// implementation to the gateway client at start-up; until it does, the basic
// session below keeps the context, the request counter and the account
// binding, and takes no policy.
class GatewayNeighbours {
public:
    virtual ~GatewayNeighbours() = default;

    // Binds the session to a gateway user id; a new id forgets every policy
    // state and rotates the network context.
    virtual void bindAccount(qint64 uid) = 0;
    virtual void refreshSchedulerRuntime() = 0;
    virtual void rotateNetwork() = 0;
    [[nodiscard]] virtual QString schedulerContext() const = 0;
    virtual SchedulerRequestTicket beginRequest(const QString &context) = 0;
    // True when the answer's assignment or policy was accepted for the ticket.
    virtual QCoro::Task<bool> acceptAssignment(nlohmann::ordered_json data, SchedulerRequestTicket ticket) = 0;
    virtual QCoro::Task<void> acceptReceiptDelivery(nlohmann::ordered_json data) = 0;
    virtual void ingestLegacySchedulerHint(const nlohmann::ordered_json &data,
                                           const SchedulerRequestTicket &ticket) = 0;
    virtual void ingestNetworkObservation(const nlohmann::ordered_json &data, const QString &context,
                                          qint64 sequence) = 0;
    // {"network_scope": {"token": ...}} while an observation token is held, else {}.
    [[nodiscard]] virtual nlohmann::ordered_json observationRequestFields() const = 0;
    // Names of the current connection kinds ("wifi", "ethernet", "mobile",
    // "none", ...); empty when the platform cannot tell.
    virtual QCoro::Task<QStringList> connectionKinds() = 0;
};

// The stand-in used until the scheduling side installs its own.
class BasicGatewayNeighbours : public GatewayNeighbours {
public:
    BasicGatewayNeighbours();
    void bindAccount(qint64 uid) override;
    void refreshSchedulerRuntime() override {}
    void rotateNetwork() override;
    [[nodiscard]] QString schedulerContext() const override { return _context; }
    SchedulerRequestTicket beginRequest(const QString &context) override;
    QCoro::Task<bool> acceptAssignment(nlohmann::ordered_json data, SchedulerRequestTicket ticket) override;
    QCoro::Task<void> acceptReceiptDelivery(nlohmann::ordered_json) override;
    void ingestLegacySchedulerHint(const nlohmann::ordered_json &, const SchedulerRequestTicket &) override {}
    void ingestNetworkObservation(const nlohmann::ordered_json &, const QString &, qint64) override {}
    [[nodiscard]] nlohmann::ordered_json observationRequestFields() const override {
        return nlohmann::ordered_json::object();
    }
    QCoro::Task<QStringList> connectionKinds() override;

private:
    std::optional<qint64> _boundUid;
    QString _context;
    qint64 _requests = 0;
};

// The neighbours one gateway client's requests call: the basic ones until
// whoever makes others hands them over, and again once they are taken back.
class GatewayNeighboursSlot {
public:
    GatewayNeighboursSlot();

    [[nodiscard]] GatewayNeighbours &current() const { return *_current; }
    // The same, kept alive for a wait across which others may be handed over.
    [[nodiscard]] std::shared_ptr<GatewayNeighbours> shared() const { return _current; }
    // nullptr: the basic ones again.
    void install(std::shared_ptr<GatewayNeighbours> neighbours);

private:
    std::shared_ptr<GatewayNeighbours> _current;
};

// "wifi", "mobile" or "ethernet" when exactly one of them is present and "none"
// is not; "none" when it is the only kind; "unknown" otherwise.
[[nodiscard]] QString observedNetworkType(const QStringList &kinds);

// Binds the neighbours to the gateway user id, refreshes the scheduler runtime
// and answers the scheduler context requests carry.
[[nodiscard]] QString schedulerContextFor(GatewayNeighbours &neighbours, qint64 uid);
// The observed network kind of the neighbours' connection kinds, waiting at
// most one second for the platform ("unknown" then).
QCoro::Task<QString> observationNetworkType(std::shared_ptr<GatewayNeighbours> neighbours);
