#pragma once

#include "common/analytics/analytics_store.h"
#include "common/analytics/client_report_outbox.h"
#include "common/analytics/gateway_report_sender.h"

#include <QHash>
#include <QList>

#include <coroutine>
#include <deque>
#include <functional>
#include <optional>

// Preference values in memory. With `deferred` set, every operation waits
// until the test calls release(), so tests can order work around a pending
// read or write. `failWrites` makes every write report failure.
class MemoryReportStore final : public AnalyticsStateStore {
public:
    QCoro::Task<std::optional<QString>> readString(QString key) override;
    QCoro::Task<bool> writeString(QString key, QString value) override;
    QCoro::Task<std::optional<qint64>> readInt(QString key) override;
    QCoro::Task<bool> writeInt(QString key, qint64 value) override;
    QCoro::Task<bool> remove(QString key) override;

    // Resumes the oldest waiting operation; false when none waits.
    bool release();
    [[nodiscard]] int waiting() const { return static_cast<int>(_waiters.size()); }

    QHash<QString, QString> strings;
    QHash<QString, qint64> ints;
    bool deferred = false;
    bool failWrites = false;
    int writes = 0;

private:
    struct Gate;
    QCoro::Task<> pass();
    std::deque<std::coroutine_handle<>> _waiters;
};

// A sender whose answers the test scripts; it keeps what it was sent.
class ScriptedSender final : public ClientReportSender {
public:
    QCoro::Task<std::optional<ClientReportAck>> sendEvents(QList<Json> events) override;
    QCoro::Task<bool> sendCrash(Json crash) override;

    // Acknowledges every event sent, unless `eventsAnswer` is set.
    std::function<std::optional<ClientReportAck>(const QList<Json> &)> eventsAnswer;
    std::function<bool(const Json &)> crashAnswer = [](const Json &) { return true; };
    // Runs while a send is in flight (before it answers).
    std::function<void()> during;

    QList<QList<Json>> batches;
    QList<Json> crashes;
};

// An identity whose values the test sets (the run id is the outbox's own).
class TestReportIdentity final : public ReportIdentitySource {
public:
    [[nodiscard]] QString installId() const override { return values.installId; }
    [[nodiscard]] QString appVersion() const override { return values.appVersion; }
    [[nodiscard]] QString osVersion() const override { return values.osVersion; }
    [[nodiscard]] QString device() const override { return values.device; }

    client_report::ReportIdentity values;
};

// An outbox over the test's store, with a scripted sender and an identity the
// test sets.
struct TestOutbox {
    explicit TestOutbox(std::shared_ptr<AnalyticsStateStore> store) : outbox(std::move(store), sender, identity) {}

    ScriptedSender sender;
    TestReportIdentity identity;
    ClientReportOutbox outbox;
};
