#pragma once

#include "common/analytics/analytics_store.h"
#include "common/analytics/client_report_records.h"
#include "common/analytics/gateway_report_sender.h"
#include "common/analytics/report_chain.h"

#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The persistent queue of client reports: one record per step of a flow and
// one per crash, kept in the preferences store across restarts and sent to
// the gateway in batches. Producers never wait on the network: `record` and
// `recordCrash` complete once the record is stored (or dropped). Every change
// to the stored lists runs on one serial chain, so records, acknowledgements
// and removals never interleave. It sends through the sender it is made with
// and names the identity it is made with; the program's outbox is made over
// its gateway client (gateway_reports.h). UI thread only.
class ClientReportOutbox final {
public:
    static const QString kEventsKey;   // "client_report.v1.events"
    static const QString kCrashesKey;  // "client_report.v1.crashes"
    static const QString kSampleKey;   // "client_report.v1.sample"

    // The sender and the identity must outlive the outbox.
    ClientReportOutbox(std::shared_ptr<AnalyticsStateStore> store, ClientReportSender &sender,
                       const ReportIdentitySource &identity);
    ~ClientReportOutbox();
    ClientReportOutbox(const ClientReportOutbox &) = delete;
    ClientReportOutbox &operator=(const ClientReportOutbox &) = delete;

    // Queues one step. Dropped when it is a sampled success outside the
    // sample, its flow id is not 32 hexadecimal digits (dashes and case
    // aside) or its step is blank. The sequence number is fixed at the call.
    QCoro::Task<> record(ReportStep step);

    // Queues one crash of a known kind, once per dedupe key.
    QCoro::Task<> recordCrash(QString kind, QString name, qint64 occurredAtMs,
                              std::optional<QString> reason = std::nullopt,
                              std::optional<QString> stack = std::nullopt);

    // Records a request that failed on every endpoint, unless a flush is
    // running (a failing report must not report itself).
    QCoro::Task<> recordGatewayFailure(GwError unreachable);

    // None of the flushes fails on network errors; a refused send keeps
    // every record for the next flush.
    QCoro::Task<> flushEvents();
    QCoro::Task<> flushCrashes();
    QCoro::Task<> flushAll();

    [[nodiscard]] QString newFlowId() const;
    [[nodiscard]] int nextSeq(const QString &flowId);
    [[nodiscard]] bool reportsSuccessSteps() const;

    [[nodiscard]] static QString dedupeKeyFor(const QString &installId, const QString &kind, const QString &name,
                                              qint64 occurredAtMs, const QString &stack);

    [[nodiscard]] const QString &runId() const { return _runId; }
    [[nodiscard]] int sample() const { return _sample; }
    [[nodiscard]] bool busy() const { return _busy; }

    static constexpr int kMaxFlows = 64;

private:
    QCoro::Task<> _enqueue(std::function<QCoro::Task<>()> job) { return _chain.run(std::move(job)); }
    QCoro::Task<QList<Json>> _read(QString key);
    QCoro::Task<> _loadEvents();
    QCoro::Task<> _loadCrashes();
    QCoro::Task<> _writeEvents();
    QCoro::Task<> _writeCrashes();
    QCoro::Task<> _loadSample();
    [[nodiscard]] client_report::ReportIdentity identity() const;

    std::shared_ptr<AnalyticsStateStore> _store;
    ClientReportSender &_sender;
    const ReportIdentitySource &_identity;
    QString _runId;
    int _sample = 100;
    bool _sampleLoaded = false;
    std::optional<QList<Json>> _events;
    std::optional<QList<Json>> _crashes;
    QList<QPair<QString, qint64>> _sequences;  // least recently used first
    bool _busy = false;
    ReportChain _chain;
};

// The process's outbox: over the shared gateway client and the application's
// preferences (gateway_reports.cpp), made at first use.
[[nodiscard]] ClientReportOutbox &clientReportOutbox();
