#pragma once

// What the check-in card asks of the signed-in account and of the client
// reports. The program's is GatewayCheckinBackend.

#include "common/analytics/client_report_records.h"
#include "common/antiblock/gw_result.h"
#include "common/json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class CheckinBackend {
public:
    virtual ~CheckinBackend() = default;

    // A user id, both session keys and an install id.
    [[nodiscard]] virtual bool hasAccount() const = 0;
    // The remote configuration's data; none for a refused answer, data that
    // is not an object, or no answer at all.
    virtual QCoro::Task<std::optional<Json>> remoteConfig() = 0;
    // The status answer's data; none when there is no answer.
    virtual QCoro::Task<std::optional<Json>> status() = 0;
    // The claim's answer; none when signed out or the transport failed.
    virtual QCoro::Task<std::optional<GwResult>> claim() = 0;

    [[nodiscard]] virtual QString newFlowId() = 0;
    // Completes once the step is queued.
    virtual QCoro::Task<> report(ReportStep step) = 0;
    // Sends what is queued; nobody waits for it.
    virtual void flushReports() = 0;
};
