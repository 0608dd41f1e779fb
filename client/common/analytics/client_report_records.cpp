/*
 * Holds the stateless rules that shape client reports between producer, store and wire. A step or
 * crash becomes a stored record with clipped texts, a hashed id or key and private fields that
 * start with an underscore. wireForm later strips those fields and, for records of the current
 * run, fills in identity values that were still missing. tryParse reads the server's answer, whose
 * ids are matched against the event ids made here.
 */
#include "common/analytics/client_report_records.h"

#include "common/antiblock/crypto.h"
#include "common/antiblock/gw_layer.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString reportOutcomeName(ReportOutcome outcome) {
    switch (outcome) {
    case ReportOutcome::ok:
        return u"ok"_s;
    case ReportOutcome::fail:
        return u"fail"_s;
    case ReportOutcome::timeout:
        return u"timeout"_s;
    case ReportOutcome::skip:
        return u"skip"_s;
    case ReportOutcome::cancel:
        return u"cancel"_s;
    }
    // Reached only by a value outside the enumerators.
    return u"ok"_s;
}

namespace {

// Strings come without their JSON quotes and a number as its digits, so an id sent as 7 or as "7"
// gives the same text.
QString jsonText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return {};
    return QString::fromStdString(value.dump());
}

}  // namespace

// An empty object is a valid acknowledgement that confirms nothing, while a missing result means
// the answer was not one at all.
std::optional<ClientReportAck> ClientReportAck::tryParse(const Json &data) {
    if (!data.is_object()) return std::nullopt;
    if (const auto it = data.find("accepted"); it != data.end() && !it->is_number()) return std::nullopt;
    ClientReportAck ack;
    if (const auto it = data.find("acked"); it != data.end() && it->is_array())
        for (const auto &id : *it)
            if (QString text = jsonText(id); !text.isEmpty()) ack.acked.append(std::move(text));
    if (const auto it = data.find("sample"); it != data.end() && it->is_number()) {
        const double v = it->get<double>();
        // The limits are tested on the double, so a huge number never reaches the cast: 250 gives
        // 100, -3 gives 0 and 12.9 gives 12.
        ack.sample = v >= 100 ? 100 : v <= 0 ? 0 : static_cast<int>(v);
    }
    return ack;
}

namespace client_report {

namespace {

const QString kPlatform = u"windows"_s;

// A value that is blank after trimming adds no key, so absent is the one form of unknown in a
// record.
void putClipped(Json &record, const char *key, const QString &value, int max) {
    if (QString v = clip(value, max); !v.isEmpty()) record[key] = v;
}

}  // namespace

// Trimming comes first, so leading blanks do not use up the limit.
QString clip(const QString &text, int max) { return text.trimmed().left(max); }

std::optional<QString> normaliseFlowId(const QString &flowId) {
    static const QRegularExpression kHex32(u"^[0-9a-f]{32}$"_s);
    // Dashes go before the match, so an upper-case UUID in its usual 36-character form passes as
    // 32 lower-case digits.
    QString id = flowId.trimmed().toLower();
    id.remove(u'-');
    if (!kHex32.match(id).hasMatch()) return std::nullopt;
    return id;
}

// The same install, flow, number and step give the same id again. The step is clipped to 40 as in
// stepRecord, so the id agrees with the stored text.
QString eventIdFor(const QString &installId, const QString &flowId, int seq, const QString &step) {
    const QString text = installId + u'|' + flowId + u'|' + QString::number(seq) + u'|' + clip(step, 40);
    return GatewayCrypto::sha256Hex(text.toUtf8());
}

bool isCrashKind(const QString &kind) {
    static const QStringList kKinds{u"crash"_s, u"fatal"_s, u"anr"_s, u"ext_oom"_s, u"ext_stop"_s, u"init_failed"_s};
    return kKinds.contains(kind);
}

QString dedupeKeyFor(const QString &installId, const QString &kind, const QString &name, qint64 occurredAtMs,
                     const QString &stack) {
    // The first ten characters of the ISO text are the date: 86400000 gives "1970-01-02". The same
    // crash keeps its key within one UTC day and gets a new one the next day.
    const QString day = QDateTime::fromMSecsSinceEpoch(occurredAtMs, Qt::UTC).toString(Qt::ISODate).left(10);
    const QString text = installId + u'|' + kind + u'|' + name + u'|' + stack.left(kDedupeStackChars) + u'|' + day;
    return GatewayCrypto::sha256Hex(text.toUtf8());
}

std::optional<Json> boundedDetail(const std::optional<Json> &detail) {
    if (!detail || !detail->is_object()) return std::nullopt;
    try {
        // The dump is UTF-8, so this counts bytes, not characters. A larger detail is left out
        // whole, since cutting it would break the JSON.
        if (detail->dump().size() > static_cast<std::size_t>(kMaxDetailBytes)) return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;  // text that is not UTF-8 cannot be sent
    }
    return detail;
}

Json stepRecord(const ReportStep &step, int seq, const ReportIdentity &identity, qint64 occurredAtMs) {
    const QString flow = clip(step.flow, 24);
    Json r = Json::object();
    // Fixed when the record is made; an install id that becomes known later does not change it, so
    // acknowledgements still match.
    r["event_id"] = eventIdFor(identity.installId, step.flowId, seq, step.step);
    r["flow"] = flow.isEmpty() ? u"other"_s : flow;
    r["flow_id"] = step.flowId;
    r["seq"] = seq;
    r["step"] = clip(step.step, 40);
    r["outcome"] = reportOutcomeName(step.outcome);
    // A layer is written only for fail and timeout, even if the producer set one on another
    // outcome.
    const bool failed = step.outcome == ReportOutcome::fail || step.outcome == ReportOutcome::timeout;
    if (failed && step.layer != GwLayer::none) r["layer"] = gwLayerName(step.layer);
    if (step.errCode) putClipped(r, "err_code", *step.errCode, 40);
    if (step.elapsedMs && *step.elapsedMs >= 0) r["elapsed_ms"] = *step.elapsedMs;
    if (step.node) putClipped(r, "node", *step.node, 64);
    if (auto detail = boundedDetail(step.detail)) r["detail"] = std::move(*detail);
    r["platform"] = kPlatform;
    putClipped(r, "app_ver", identity.appVersion, 32);
    putClipped(r, "os_ver", identity.osVersion, 48);
    r["occurred_at_ms"] = occurredAtMs;
    r["_run"] = identity.runId;
    return r;
}

Json crashRecord(const CrashReport &crash, const ReportIdentity &identity) {
    Json r = Json::object();
    r["kind"] = crash.kind;
    putClipped(r, "name", crash.name, 128);
    putClipped(r, "reason", crash.reason, 512);
    putClipped(r, "stack", crash.stack, 16384);
    r["platform"] = kPlatform;
    putClipped(r, "app_ver", identity.appVersion, 32);
    putClipped(r, "os_ver", identity.osVersion, 48);
    putClipped(r, "device", identity.device, 48);
    r["occurred_at_ms"] = crash.occurredAtMs;
    if (crash.sendDedupeKey) r["dedupe_key"] = crash.dedupeKey;
    r["_run"] = identity.runId;
    // Stored even when dedupe_key is not, so duplicates are found and sent crashes removed without
    // an install id.
    r["_dk"] = crash.dedupeKey;
    return r;
}

QString crashLocalKey(const Json &record) {
    // An empty or non-text "_dk" falls through to "dedupe_key".
    for (const char *key : {"_dk", "dedupe_key"})
        if (const auto it = record.find(key); it != record.end() && it->is_string())
            if (QString k = QString::fromStdString(it->get<std::string>()); !k.isEmpty()) return k;
    return {};
}

Json wireForm(const Json &record, const ReportIdentity &identity) {
    Json wire = Json::object();
    for (const auto &[key, value] : record.items())
        if (!key.starts_with('_')) wire[key] = value;
    const auto run = record.find("_run");
    // A record from an earlier run goes out as stored: the app or system may have been updated
    // since, and today's versions would be wrong for it.
    if (run == record.end() || !run->is_string() || QString::fromStdString(run->get<std::string>()) != identity.runId)
        return wire;
    const auto fill = [&wire](const char *key, const QString &current, int max) {
        const auto it = wire.find(key);
        // Only absent or empty fields are filled, so a version recorded earlier stands. Step
        // records are stored without a device, so they gain theirs here.
        const bool missing = it == wire.end() || (it->is_string() && it->get<std::string>().empty());
        if (missing) putClipped(wire, key, current, max);
    };
    fill("app_ver", identity.appVersion, 32);
    fill("os_ver", identity.osVersion, 48);
    fill("device", identity.device, 48);
    return wire;
}

Json attemptDetail(const GwAttempt &attempt) {
    Json d = Json::object();
    d["ep"] = attempt.node();
    d["ip"] = attempt.ip;
    d["port"] = attempt.port;
    d["layer"] = gwLayerName(attempt.layer);
    d["err"] = attempt.err;
    d["ms"] = attempt.ms;
    return d;
}

}  // namespace client_report
