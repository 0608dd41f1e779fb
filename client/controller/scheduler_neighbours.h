#pragma once

// What the gateway's requests ask of the scheduling side, answered by the
// program's scheduler session, hint, receipts and network observation. The
// connection kinds stay the platform's.

#include "common/antiblock/gateway_neighbours.h"
#include "controller/scheduler_parts.h"

#include <functional>

class SchedulerNeighbours final : public BasicGatewayNeighbours {
public:
    using Parts = SchedulerParts;

    explicit SchedulerNeighbours(Parts parts);

    void bindAccount(qint64 uid) override;
    void refreshSchedulerRuntime() override;
    void rotateNetwork() override;
    [[nodiscard]] QString schedulerContext() const override;
    SchedulerRequestTicket beginRequest(const QString &context) override;
    QCoro::Task<bool> acceptAssignment(nlohmann::ordered_json data, SchedulerRequestTicket ticket) override;
    QCoro::Task<void> acceptReceiptDelivery(nlohmann::ordered_json data) override;
    void ingestLegacySchedulerHint(const nlohmann::ordered_json &data, const SchedulerRequestTicket &ticket) override;
    void ingestNetworkObservation(const nlohmann::ordered_json &data, const QString &context, qint64 sequence) override;
    [[nodiscard]] nlohmann::ordered_json observationRequestFields() const override;

private:
    Parts _parts;
};
