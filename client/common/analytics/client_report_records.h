#pragma once

// The records of the client-report outbox and the pure rules that shape them:
// clipping, flow-id normalisation, event ids, dedupe keys and the wire form.

#include "common/antiblock/gw_error.h"
#include "common/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// How a reported step ended; the name is the wire value.
enum class ReportOutcome { ok, fail, timeout, skip, cancel };
[[nodiscard]] QString reportOutcomeName(ReportOutcome outcome);

// Whether a successful step may be dropped for installs outside the sample.
enum class ReportSampling {
    sampled,     // ok steps are kept only for installs inside the server's sample
    alwaysFull,  // always kept
};

// One step as a producer hands it to the outbox. Optional fields left empty
// are simply not reported.
struct ReportStep {
    QString flow;
    QString flowId;
    QString step;
    ReportOutcome outcome = ReportOutcome::ok;
    std::optional<Json> detail;  // a JSON object
    std::optional<qint64> elapsedMs;
    std::optional<QString> errCode;
    GwLayer layer = GwLayer::none;
    std::optional<QString> node;
    ReportSampling sampling = ReportSampling::sampled;
    std::optional<int> seq;
};

// What the server acknowledged of one "/client/events" batch.
struct ClientReportAck {
    QStringList acked;          // event ids, none empty
    std::optional<int> sample;  // 0..100

    // None for anything that is not an acknowledgement (not an object, or an
    // "accepted" that is present but not a number).
    [[nodiscard]] static std::optional<ClientReportAck> tryParse(const Json &data);
};

// Who the records are from, asked whenever a record is written or sent: the
// install id (empty until it is known), the client's and the system's
// versions, and the device.
class ReportIdentitySource {
public:
    virtual ~ReportIdentitySource() = default;
    [[nodiscard]] virtual QString installId() const = 0;
    [[nodiscard]] virtual QString appVersion() const = 0;
    [[nodiscard]] virtual QString osVersion() const = 0;
    [[nodiscard]] virtual QString device() const = 0;
};

namespace client_report {

inline constexpr int kMaxEvents = 300;
inline constexpr int kMaxCrashes = 10;
inline constexpr int kMaxBatch = 100;
inline constexpr int kMaxDetailBytes = 2048;
inline constexpr int kDedupeStackChars = 512;

// Trims both ends, then keeps the first `max` UTF-16 code units.
[[nodiscard]] QString clip(const QString &text, int max);

// Lower-case, trimmed, without dashes; none unless 32 hexadecimal digits remain.
[[nodiscard]] std::optional<QString> normaliseFlowId(const QString &flowId);

// SHA-256 of "installId|flowId|seq|step" (step clipped to 40).
[[nodiscard]] QString eventIdFor(const QString &installId, const QString &flowId, int seq, const QString &step);

// The crash kinds the server files; anything else is not reported.
[[nodiscard]] bool isCrashKind(const QString &kind);

// SHA-256 of "installId|kind|name|stack (first 512)|yyyy-MM-dd (UTC)".
// `name` and `stack` are taken as given (callers clip them first).
[[nodiscard]] QString dedupeKeyFor(const QString &installId, const QString &kind, const QString &name,
                                   qint64 occurredAtMs, const QString &stack);

// The detail when its compact JSON is at most 2,048 UTF-8 bytes; none when
// larger, not an object, or not encodable.
[[nodiscard]] std::optional<Json> boundedDetail(const std::optional<Json> &detail);

// The identity of this install and build at the time a record is written.
struct ReportIdentity {
    QString installId;
    QString appVersion;
    QString osVersion;
    QString device;
    QString runId;
};

// The stored step record (keys in wire order, "_run" last). `step.flowId` is
// already normalised and `seq` fixed.
[[nodiscard]] Json stepRecord(const ReportStep &step, int seq, const ReportIdentity &identity, qint64 occurredAtMs);

// A crash as reported, with its dedupe key fixed at that moment.
struct CrashReport {
    QString kind;
    QString name;  // clipped to 128
    QString reason;
    QString stack;  // clipped to 16,384
    qint64 occurredAtMs = 0;
    QString dedupeKey;
    bool sendDedupeKey = false;  // the install id was known when it was reported
};

// The stored crash record (keys in wire order, "_run" and "_dk" last).
[[nodiscard]] Json crashRecord(const CrashReport &crash, const ReportIdentity &identity);

// A stored crash record's local key: "_dk", else "dedupe_key", else "".
[[nodiscard]] QString crashLocalKey(const Json &record);

// The record as sent: local "_" keys dropped; records of this run gain the
// current app and OS version and device where they have none.
[[nodiscard]] Json wireForm(const Json &record, const ReportIdentity &identity);

// The detail object of one failed gateway try.
[[nodiscard]] Json attemptDetail(const GwAttempt &attempt);

}  // namespace client_report
