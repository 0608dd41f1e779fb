/*
 * Sends client event batches and crash records through the gateway client and reduces each reply
 * to a simple answer. A failed reply, a non-zero code, absent data or a std::exception all come
 * back as "not acknowledged" instead of reaching the caller as an error.
 */
#include "common/analytics/gateway_report_sender.h"

#include "common/antiblock/gateway_client.h"

GatewayReportSender::GatewayReportSender(GatewayClient &client) : _client(client) {}

QCoro::Task<std::optional<ClientReportAck>> GatewayReportSender::sendEvents(QList<Json> events) {
    // An empty batch makes no request and returns the same nullopt as a failed one.
    if (events.isEmpty()) co_return std::nullopt;
    try {
        Json list = Json::array();
        for (auto &e : events) list.push_back(std::move(e));
        auto call = _client.reportClientEvents(std::move(list));
        const auto reply = co_await call;
        if (!reply || reply.value().code != 0 || !reply.value().data) co_return std::nullopt;
        co_return ClientReportAck::tryParse(*reply.value().data);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> GatewayReportSender::sendCrash(Json crash) {
    try {
        auto call = _client.reportClientCrash(std::move(crash));
        const auto reply = co_await call;
        if (!reply || reply.value().code != 0 || !reply.value().data) co_return false;
        const Json &data = *reply.value().data;
        if (!data.is_object()) co_return false;
        const auto accepted = data.find("accepted");
        // Only a literal boolean true counts; a missing field, or 1 or "true", means not accepted.
        co_return accepted != data.end() && accepted->is_boolean() && accepted->get<bool>();
    } catch (const std::exception &) {
        co_return false;
    }
}
