#pragma once

#include "common/analytics/client_report_records.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

class GatewayClient;

// Delivers client reports. Neither operation fails: a refusal, a network
// failure and an unreadable answer all read as "not delivered".
class ClientReportSender {
public:
    virtual ~ClientReportSender() = default;
    // The server's acknowledgement of the batch, or none.
    virtual QCoro::Task<std::optional<ClientReportAck>> sendEvents(QList<Json> events) = 0;
    // True only when the server accepted the crash.
    virtual QCoro::Task<bool> sendCrash(Json crash) = 0;
};

// Reports through the operator's gateway ("/client/events", "/client/crash").
class GatewayReportSender final : public ClientReportSender {
public:
    explicit GatewayReportSender(GatewayClient &client);

    QCoro::Task<std::optional<ClientReportAck>> sendEvents(QList<Json> events) override;
    QCoro::Task<bool> sendCrash(Json crash) override;

private:
    GatewayClient &_client;
};
