/*
 * Queues step and crash records in memory, mirrors them to the state store and hands them to the
 * sender. A producer call checks its input, then runs a job on the serial chain that loads the
 * list on first use, appends, trims the oldest and writes the whole list back. A flush sends
 * outside that chain, so records can still be added during the network wait, and goes back onto it
 * only to remove what was accepted. Both flushes share one busy flag, which also silences
 * gateway-failure reports while either of them runs.
 */
#include "common/analytics/client_report_outbox.h"

#include "common/analytics/gw_crc32.h"
#include "common/antiblock/gw_layer.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/json_fields.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;
namespace cr = client_report;

// Records and the sample survive restarts under these names; with a changed name, what is already
// stored would no longer be found.
const QString ClientReportOutbox::kEventsKey = u"client_report.v1.events"_s;
const QString ClientReportOutbox::kCrashesKey = u"client_report.v1.crashes"_s;
const QString ClientReportOutbox::kSampleKey = u"client_report.v1.sample"_s;

namespace {

qint64 nowMs() { return Clock::instance().now().toMSecsSinceEpoch(); }

// An id as text, whichever kind it was written as.
QString textOf(const Json &record, const char *key) {
    // An absent or null id gives an empty text, which matches no acknowledged id because
    // ClientReportAck::tryParse leaves empty ones out.
    const Json *m = pelko::json::memberOf(record, key);
    if (m == nullptr || m->is_null()) return {};
    return pelko::json::asText(*m).value_or(pelko::json::dumpText(*m));
}

// Clears the shared busy flag however the flush ends.
class BusyScope {
public:
    // Scopes must not nest on one flag: the inner one would clear it while the outer flush still
    // runs. Both flushes therefore test the flag before making one.
    explicit BusyScope(bool &flag) : _flag(flag) { _flag = true; }
    ~BusyScope() { _flag = false; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &_flag;
};

}  // namespace

// The run id is the start time in milliseconds times 1000 after an "r": 1700000000000 gives
// "r1700000000000000". wireForm compares it to tell this run's records from older ones.
ClientReportOutbox::ClientReportOutbox(std::shared_ptr<AnalyticsStateStore> store, ClientReportSender &sender,
                                       const ReportIdentitySource &identity)
    : _store(std::move(store)), _sender(sender), _identity(identity), _runId(u"r"_s + QString::number(nowMs() * 1000)) {
}

ClientReportOutbox::~ClientReportOutbox() = default;

// Asked afresh on each call, since the install id can be empty at first and become known later.
cr::ReportIdentity ClientReportOutbox::identity() const {
    return {_identity.installId(), _identity.appVersion(), _identity.osVersion(), _identity.device(), _runId};
}

// Four 32-bit words are 16 bytes, so the text has 32 lower-case hexadecimal digits, the form
// normaliseFlowId accepts unchanged.
QString ClientReportOutbox::newFlowId() const {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char *>(words), sizeof words);
    return QString::fromLatin1(bytes.toHex());
}

// The first call for a flow gives 0, then 1, 2 and so on. Each use moves the flow to the end of
// the list, so the front is the least recently used one. A 65th flow pushes that one out, and it
// would start again at 0. The returned number stays within 0 to 65535.
int ClientReportOutbox::nextSeq(const QString &flowId) {
    qint64 next = 0;
    for (qsizetype i = 0; i < _sequences.size(); ++i)
        if (_sequences[i].first == flowId) {
            next = _sequences[i].second + 1;
            _sequences.removeAt(i);
            break;
        }
    _sequences.append({flowId, next});
    while (_sequences.size() > kMaxFlows) _sequences.removeFirst();
    return static_cast<int>(std::clamp<qint64>(next, 0, 65535));
}

bool ClientReportOutbox::reportsSuccessSteps() const {
    if (_sample >= 100) return true;
    if (_sample < 1) return false;
    const QString installId = _identity.installId();
    if (installId.isEmpty()) return true;
    // The checksum puts the install in a fixed bucket from 0 to 99. With a sample of 25, buckets 0
    // to 24 report; raising it to 40 adds installs without dropping any of those.
    return static_cast<int>(gwCrc32(u"creport:"_s + installId) % 100U) < _sample;
}

QString ClientReportOutbox::dedupeKeyFor(const QString &installId, const QString &kind, const QString &name,
                                         qint64 occurredAtMs, const QString &stack) {
    return cr::dedupeKeyFor(installId, kind, name, occurredAtMs, stack);
}

QCoro::Task<QList<Json>> ClientReportOutbox::_read(QString key) {
    auto read = _store->readString(key);
    const auto text = co_await read;
    QList<Json> list;
    if (!text || text->isEmpty()) co_return list;
    const auto parsed = pelko::json::parse(*text);
    if (!parsed.value || !parsed.value->is_array()) co_return list;  // corrupt: overwritten by the next write
    // Elements that are not objects are skipped, so the rest of the code can treat each record as
    // an object.
    for (const auto &item : *parsed.value)
        if (item.is_object()) list.append(item);
    co_return list;
}

QCoro::Task<> ClientReportOutbox::_loadEvents() {
    // Once loaded, the list in memory is the one that counts and the stored text is not read
    // again.
    if (_events) co_return;
    auto read = _read(kEventsKey);
    auto list = co_await read;
    // Another load may have finished first and already taken changes.
    if (!_events) _events = std::move(list);
}

QCoro::Task<> ClientReportOutbox::_loadCrashes() {
    if (_crashes) co_return;
    auto read = _read(kCrashesKey);
    auto list = co_await read;
    // Checked again after the wait, for the same reason as in _loadEvents.
    if (!_crashes) _crashes = std::move(list);
}

namespace {

QString listText(const QList<Json> &list) {
    Json array = Json::array();
    for (const auto &r : list) array.push_back(r);
    return QString::fromStdString(array.dump());
}

}  // namespace

QCoro::Task<> ClientReportOutbox::_writeEvents() {
    // The list must be loaded before this is called. It is written whole, so a later write also
    // carries records that an earlier one did not store.
    auto write = _store->writeString(kEventsKey, listText(*_events));
    co_await write;
}

QCoro::Task<> ClientReportOutbox::_writeCrashes() {
    auto write = _store->writeString(kCrashesKey, listText(*_crashes));
    co_await write;
}

QCoro::Task<> ClientReportOutbox::record(ReportStep step) {
    // Sampling only ever drops ok steps; failures, timeouts, skips and cancels pass whatever the
    // sample is.
    if (step.outcome == ReportOutcome::ok && step.sampling == ReportSampling::sampled && !reportsSuccessSteps())
        co_return;
    const auto flowId = cr::normaliseFlowId(step.flowId);
    if (!flowId || step.step.trimmed().isEmpty()) co_return;
    step.flowId = *flowId;
    // Taken before queueing, so steps are numbered in call order even when the chain is behind.
    // Steps dropped above use up no number.
    const int seq = step.seq ? *step.seq : nextSeq(*flowId);
    auto queued = _enqueue([this, step = std::move(step), seq]() -> QCoro::Task<> {
        auto load = _loadEvents();
        co_await load;
        // Time and identity are read when the job runs, not at the call. Past 300 records the
        // oldest go first.
        _events->append(cr::stepRecord(step, seq, identity(), nowMs()));
        while (_events->size() > cr::kMaxEvents) _events->removeFirst();
        auto write = _writeEvents();
        co_await write;
    });
    co_await queued;
}

QCoro::Task<> ClientReportOutbox::recordCrash(QString kind, QString name, qint64 occurredAtMs,
                                              std::optional<QString> reason, std::optional<QString> stack) {
    if (!cr::isCrashKind(kind)) co_return;
    cr::CrashReport crash;
    crash.kind = kind;
    // Name and stack are clipped before the key is computed, so the key covers the same text that
    // is stored.
    crash.name = cr::clip(name, 128);
    crash.reason = reason.value_or(QString());
    crash.stack = cr::clip(stack.value_or(QString()), 16384);
    crash.occurredAtMs = occurredAtMs;
    const QString installId = _identity.installId();
    crash.dedupeKey = cr::dedupeKeyFor(installId, kind, crash.name, occurredAtMs, crash.stack);
    // A key made without an install id does not tell installs apart, so it serves only for the
    // local duplicate check.
    crash.sendDedupeKey = !installId.isEmpty();
    auto queued = _enqueue([this, crash = std::move(crash)]() -> QCoro::Task<> {
        auto load = _loadCrashes();
        co_await load;
        // Compares only with crashes still queued; one that was sent and removed can be queued
        // again.
        const bool known = std::any_of(_crashes->cbegin(), _crashes->cend(),
                                       [&](const Json &r) { return cr::crashLocalKey(r) == crash.dedupeKey; });
        if (known) co_return;
        _crashes->append(cr::crashRecord(crash, identity()));
        while (_crashes->size() > cr::kMaxCrashes) _crashes->removeFirst();
        auto write = _writeCrashes();
        co_await write;
    });
    co_await queued;
}

QCoro::Task<> ClientReportOutbox::recordGatewayFailure(GwError unreachable) {
    if (_busy) co_return;
    const auto &attempts = unreachable.attempts;
    Json tries = Json::array();
    qint64 totalMs = 0;
    for (qsizetype i = 0; i < attempts.size(); ++i) {
        totalMs += attempts[i].ms;
        // With ten attempts, n is 10 and the time covers all ten, but only the first eight are
        // listed. boundedDetail would drop the whole detail, count included, if it passed 2,048
        // bytes.
        if (i < 8) tries.push_back(cr::attemptDetail(attempts[i]));
    }
    Json detail = Json::object();
    detail["n"] = attempts.size();
    detail["tries"] = std::move(tries);
    ReportStep step;
    step.flow = u"gw_req"_s;
    step.flowId = newFlowId();
    step.step = u"gw_all_endpoints_failed"_s;
    step.outcome = ReportOutcome::fail;
    step.detail = std::move(detail);
    step.elapsedMs = totalMs;
    step.errCode = gwErrCodeOf(unreachable);
    step.layer = classifyGwLayer(unreachable);
    if (!attempts.isEmpty()) step.node = attempts.last().node();
    // A new flow with a single step needs no counter, so no other flow is pushed out of the
    // sequence table.
    step.seq = 0;
    auto recorded = record(std::move(step));
    co_await recorded;
}

QCoro::Task<> ClientReportOutbox::_loadSample() {
    if (_sampleLoaded) co_return;
    // Set before the wait, so a second caller does not start another read. With nothing stored the
    // sample stays at 100.
    _sampleLoaded = true;
    auto read = _store->readInt(kSampleKey);
    if (const auto stored = co_await read) _sample = static_cast<int>(std::clamp<qint64>(*stored, 0, 100));
}

QCoro::Task<> ClientReportOutbox::flushEvents() {
    if (_busy) co_return;
    const BusyScope busy(_busy);
    try {
        auto sample = _loadSample();
        co_await sample;
        auto load = _loadEvents();
        co_await load;
        if (_events->isEmpty()) co_return;
        QList<Json> batch;
        const auto ids = identity();
        // Takes the oldest 100 at most, so a full queue of 300 needs three flushes.
        for (qsizetype i = 0; i < _events->size() && i < cr::kMaxBatch; ++i)
            batch.append(cr::wireForm(_events->at(i), ids));
        auto send = _sender.sendEvents(std::move(batch));
        const auto ack = co_await send;
        if (!ack) co_return;
        if (ack->sample && *ack->sample != _sample) {
            // Applies to later steps at once and is stored for the next start; records already
            // queued are not sampled again.
            _sample = *ack->sample;
            auto write = _store->writeInt(kSampleKey, _sample);
            co_await write;
        }
        if (ack->acked.isEmpty()) co_return;
        const QSet<QString> acked(ack->acked.cbegin(), ack->acked.cend());
        auto removal = _enqueue([this, acked]() -> QCoro::Task<> {
            auto load = _loadEvents();
            co_await load;
            // Removal goes by id, not position: during the send, new records may have been
            // appended and old ones trimmed from the front.
            _events->removeIf([&](const Json &r) { return acked.contains(textOf(r, "event_id")); });
            auto write = _writeEvents();
            co_await write;
        });
        co_await removal;
    } catch (...) {
        // A failed flush leaves every record for the next one.
        logCaught(u"client report: event flush failed"_s);
    }
}

QCoro::Task<> ClientReportOutbox::flushCrashes() {
    if (_busy) co_return;
    const BusyScope busy(_busy);
    try {
        const auto ids = identity();
        for (;;) {
            auto load = _loadCrashes();
            co_await load;
            if (_crashes->isEmpty()) co_return;
            // Copied, because the list may change while the send is awaited. Each pass sends the
            // oldest crash, so one recorded meanwhile gets its turn in this same flush.
            const Json first = _crashes->first();
            const QString key = cr::crashLocalKey(first);
            auto send = _sender.sendCrash(cr::wireForm(first, ids));
            if (!co_await send) co_return;  // a refused crash holds back the ones behind it
            auto removal = _enqueue([this, key]() -> QCoro::Task<> {
                // A record without a key cannot be looked up, so the front one goes instead;
                // otherwise the loop would send it again and again.
                if (key.isEmpty()) {
                    if (!_crashes->isEmpty()) _crashes->removeFirst();
                } else {
                    _crashes->removeIf([&](const Json &r) { return cr::crashLocalKey(r) == key; });
                }
                auto write = _writeCrashes();
                co_await write;
            });
            co_await removal;
        }
    } catch (...) {
        // A failed flush leaves every record for the next one.
        logCaught(u"client report: crash flush failed"_s);
    }
}

// The flushes must run one after the other: started together, the second would find the busy flag
// set and return without sending.
QCoro::Task<> ClientReportOutbox::flushAll() {
    auto crashes = flushCrashes();
    co_await crashes;
    auto events = flushEvents();
    co_await events;
}
