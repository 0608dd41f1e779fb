#pragma once

#include "common/analytics/client_report_records.h"
#include "common/antiblock/subscription_funnel_sink.h"
#include "common/clock.h"
#include "common/enum_meta.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ClientReportOutbox;

// What started a subscription download.
PELKO_ENUM(SubFunnelTrigger, boot, bootRetry, manual, purchase, connect, diag)
[[nodiscard]] QString subFunnelTriggerText(SubFunnelTrigger trigger);  // "boot", "boot_retry", ...

// The error code of a refusing subscription answer; none for no code or 0.
[[nodiscard]] std::optional<QString> subFetchBizErrCode(std::optional<int> code);

// The steps of one subscription download, each reported at most once: the
// first report of a step tells what happened, so a later, more general
// failure cannot overwrite it. Reports never wait for the outbox.
class SubscriptionFunnelSession final : public SubscriptionFunnelSink {
public:
    SubscriptionFunnelSession(SubFunnelTrigger trigger, QString flow, QString flowId, ClientReportOutbox &outbox);

    void fetchOk(qint64 elapsedMs, const QString &source) override;
    void fetchOk(qint64 elapsedMs) { fetchOk(elapsedMs, QStringLiteral("net")); }
    void fetchFail(const std::optional<GwError> &error, std::optional<int> bizCode, qint64 elapsedMs,
                   bool servedFromCache) override;
    // The same without a duration (a download that never started).
    void fetchFail(const std::optional<GwError> &error, std::optional<int> bizCode,
                   std::optional<qint64> elapsedMs = std::nullopt, bool servedFromCache = false);
    void decryptOk(qint64 elapsedMs) override;
    void decryptFail(qint64 elapsedMs) override;
    void decryptSkipped(const QString &reason) override;
    void decryptSkipped() { decryptSkipped(QStringLiteral("cached")); }
    // "sub_parse" from the proxies the subscription text lists.
    void parsed(const QString &subscriptionText);
    void parseFailed();
    void saveOk(qint64 elapsedMs);
    void saveFail(qint64 elapsedMs);

    // Runs the save and reports "profile_save" with its duration; a failure
    // of the save is reported and passed on unchanged.
    template <class T>
    QCoro::Task<T> guardSave(std::function<QCoro::Task<T>()> save);

    [[nodiscard]] SubFunnelTrigger trigger() const { return _trigger; }
    [[nodiscard]] const QString &flow() const { return _flow; }
    [[nodiscard]] const QString &flowId() const { return _flowId; }

private:
    void _record(const QString &step, ReportOutcome outcome, const Json &detail = Json::object(),
                 std::optional<qint64> elapsedMs = std::nullopt, std::optional<QString> errCode = std::nullopt,
                 GwLayer layer = GwLayer::none);

    SubFunnelTrigger _trigger;
    QString _flow;
    QString _flowId;
    ClientReportOutbox &_outbox;
    QSet<QString> _recorded;
};

namespace SubscriptionFunnel {
// A session for one download. A download the connect button started joins
// the running connect attempt's flow; every other one is a flow of its own.
[[nodiscard]] std::shared_ptr<SubscriptionFunnelSession> begin(SubFunnelTrigger trigger);
[[nodiscard]] std::shared_ptr<SubscriptionFunnelSession> begin(SubFunnelTrigger trigger, ClientReportOutbox &outbox);
}  // namespace SubscriptionFunnel

template <class T>
QCoro::Task<T> SubscriptionFunnelSession::guardSave(std::function<QCoro::Task<T>()> save) {
    const auto started = Clock::instance().monotonic();
    const auto elapsed = [started] { return (Clock::instance().monotonic() - started).count(); };
    try {
        auto task = save();
        T value = co_await task;
        saveOk(elapsed());
        co_return value;
    } catch (...) {
        saveFail(elapsed());
        throw;
    }
}
