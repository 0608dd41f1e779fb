/*
 * Keeps receipts about scheduler policies in the preferences until they are acknowledged. add,
 * pending and acknowledge each queue an operation on _chain, and its job loads the whole record
 * list in a worker; the two that change the list write it back whole. A pending record holds its
 * event; once acknowledged it shrinks to a key and a time, which still lets add recognise a
 * repeat. Records outside the time window are dropped on loading.
 */
#include "manager/scheduler/scheduler_receipts.h"

#include "common/app_path.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/prefs_guard.h"
#include "common/task/worker.h"
#include "manager/scheduler/scheduler_text.h"
#include "platform/preferences_store.h"

#include <QSet>

#include <vector>

using namespace Qt::StringLiterals;
using namespace scheduler;

namespace {

const QSet<QString> &stages() {
    static const QSet<QString> s{u"received"_s, u"applied"_s,    u"rejected"_s,
                                 u"expired"_s,  u"superseded"_s, u"cleared"_s};
    return s;
}

// The key is the digest of the receipt's content, and "at" is meaningful only once the record is
// acknowledged; a pending record's time is in its event.
struct Record {
    QString key;
    bool acked = false;
    qint64 at = 0;
    Json event;  // pending only
};

// A stored value that cannot be read.
struct FormatError {
    QString message;
};

// Both ends are inclusive. The slack on the future side keeps events that seem slightly ahead, for
// instance after the clock was set back.
bool inWindow(qint64 t, qint64 now) {
    return t >= now - SchedulerReceiptOutbox::kRetentionSeconds &&
           t <= now + SchedulerReceiptOutbox::kFutureSlackSeconds;
}

// One malformed record fails the whole value, which loadOrMend then sets aside. A well-formed
// record that is merely out of the window is skipped silently.
std::vector<Record> parseRecords(const QString &value, qint64 now) {
    if (value.size() > SchedulerReceiptOutbox::kMaxStoredCharacters) throw FormatError{u"receipt storage too large"_s};
    const auto parsed = pelko::json::parse(value).value;
    if (!parsed || !parsed->is_array() || parsed->size() > size_t(SchedulerReceiptOutbox::kMaxRecords))
        throw FormatError{u"invalid receipt storage"_s};
    std::vector<Record> out;
    for (const Json &item : *parsed) {
        const Json *key = memberOf(item, "key");
        const Json *acked = memberOf(item, "acked");
        if (key == nullptr || !key->is_string() || acked == nullptr || !acked->is_boolean())
            throw FormatError{u"invalid receipt record"_s};
        Record r;
        r.key = *asText(*key);
        // Leaves only 64-digit keys in memory. A key stored as the plain text that digestOf hashes
        // becomes that same digest, so add still finds it.
        if (!isHex64(r.key)) r.key = sha256Hex(r.key.toUtf8());
        r.acked = acked->get<bool>();
        // An acknowledged record with a readable time needs no event. Without one it falls
        // through, and the time is taken from its event, which must then be present.
        if (r.acked) {
            if (const Json *at = memberOf(item, "at"); at != nullptr && asInteger(*at)) {
                r.at = *asInteger(*at);
                if (inWindow(r.at, now)) out.push_back(std::move(r));
                continue;
            }
        }
        const Json *event = memberOf(item, "event");
        const Json *occurred = event ? memberOf(*event, "occurred_at") : nullptr;
        const Json *eventId = event ? memberOf(*event, "event_id") : nullptr;
        if (event == nullptr || !event->is_object() || occurred == nullptr || !asInteger(*occurred) ||
            eventId == nullptr || !eventId->is_string())
            throw FormatError{u"invalid receipt event"_s};
        const qint64 at = *asInteger(*occurred);
        if (!inWindow(at, now)) continue;
        if (r.acked) {
            r.at = at;
        } else {
            r.event = *event;
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Writes just the member that parseRecords needs for each kind: "at" for acknowledged records,
// "event" for pending ones.
QString serialise(const std::vector<Record> &records) {
    Json array = Json::array();
    for (const Record &r : records) {
        Json item = Json::object();
        item["key"] = r.key;
        item["acked"] = r.acked;
        if (r.acked) item["at"] = r.at;
        else item["event"] = r.event;
        array.push_back(std::move(item));
    }
    return QString::fromStdString(array.dump());
}

// What a job in the worker reports back to the UI thread.
struct JobOutcome {
    // For add: the receipt is now stored, or was already.
    bool value = false;
    QList<Json> events;
    QString error;    // the operation failed with this
    QString mendLog;  // a damaged value was set aside
};

// The stored records; a value that cannot be read is set aside under
// `asideKey` and removed, and the outbox goes on empty, since otherwise every
// receipt would be lost for as long as the damaged value stays.
std::vector<Record> loadOrMend(SchedulerReceiptStorage &storage, qint64 now, const QString &asideKey,
                               JobOutcome &outcome) {
    const std::optional<QString> value = storage.read();
    // No stored value is the normal first start and not damage.
    if (!value) return {};
    try {
        return parseRecords(*value, now);
    } catch (const FormatError &e) {
        // If the copy could not be made, the format error goes on to the caller and the job does
        // not run, so nothing overwrites the damaged value.
        if (!storage.setAside(asideKey, *value)) throw;
        outcome.mendLog = u"scheduler receipt storage unreadable ("_s + e.message + u"); set aside as "_s + asideKey;
        return {};
    }
}

qsizetype pendingCount(const std::vector<Record> &records) {
    return std::count_if(records.begin(), records.end(), [](const Record &r) { return !r.acked; });
}

// Absent optional members are left out here, not written as null. occurred_at is the time of
// adding, and retention is counted from it even after the acknowledgement.
Json eventOf(const SchedulerReceipt &r, const QString &eventId, qint64 now) {
    Json event = Json::object();
    event["event_id"] = eventId;
    event["delivery_id"] = r.deliveryId;
    event["stage"] = r.stage;
    event["occurred_at"] = now;
    if (r.configSha256) event["config_sha256"] = *r.configSha256;
    if (r.coreGeneration) event["core_generation"] = *r.coreGeneration;
    if (r.coreContext) event["core_context"] = *r.coreContext;
    if (r.reason) event["reason"] = *r.reason;
    return event;
}

// Runs `job` in a worker on the storage and turns its outcome back into a
// value or an error on the UI thread.
template <class Job>
QCoro::Task<JobOutcome> inWorker(std::shared_ptr<SchedulerReceiptStorage> storage, Job job) {
    // The time and the set-aside name are fixed before the worker starts and copied into it. The
    // shared pointer is copied as well, which keeps the storage alive for as long as the job runs.
    const qint64 now = wallSeconds();
    const QString asideKey =
        PrefsGuard::quarantineName(SchedulerReceiptOutbox::storageKey(), Clock::instance().now().toLocalTime(), 0);
    QCoro::Task<JobOutcome> running = pelko::task::runInWorker([storage, job, now, asideKey]() -> JobOutcome {
        JobOutcome outcome;
        try {
            std::vector<Record> records = loadOrMend(*storage, now, asideKey, outcome);
            job(*storage, records, now, outcome);
        } catch (const FormatError &e) {
            // Errors leave the worker as text in the outcome and are raised again after the await
            // as SchedulerReceiptError, so callers meet one type for them.
            outcome.error = e.message;
        } catch (const std::exception &e) {
            outcome.error = QString::fromUtf8(e.what());
        }
        return outcome;
    });
    JobOutcome outcome = co_await std::move(running);
    // Logged before the error check, so that a value set aside is reported even when the job
    // itself then failed.
    if (!outcome.mendLog.isEmpty()) CommonPrint::instance().log(outcome.mendLog, LogLevel::warning);
    if (!outcome.error.isEmpty()) throw SchedulerReceiptError(outcome.error.toStdString());
    co_return outcome;
}

}  // namespace

PreferencesReceiptStorage::PreferencesReceiptStorage(const QString &storeFilePath)
    : _store(std::make_unique<PreferencesStore>(storeFilePath)) {}

// Defined here because destroying the unique_ptr needs the complete PreferencesStore type.
PreferencesReceiptStorage::~PreferencesReceiptStorage() = default;

std::optional<QString> PreferencesReceiptStorage::read() {
    // Reloads first, so the answer does not rest on what this object loaded earlier.
    _store->reload();
    return _store->getString(SchedulerReceiptOutbox::storageKey());
}

bool PreferencesReceiptStorage::write(const QString &value) {
    return _store->setString(SchedulerReceiptOutbox::storageKey(), value);
}

bool PreferencesReceiptStorage::setAside(const QString &asideKey, const QString &value) {
    // The copy is written before the original is removed, and a failed copy stops the removal, so
    // the value is never lost between the two steps.
    return _store->setString(asideKey, value) && _store->remove(SchedulerReceiptOutbox::storageKey());
}

// Also the base of the set-aside name. Changing the text would leave receipts stored under the old
// key unread.
const QString &SchedulerReceiptOutbox::storageKey() {
    static const QString key = u"scheduler_receipt_outbox_v2"_s;
    return key;
}

SchedulerReceiptOutbox::SchedulerReceiptOutbox(std::shared_ptr<SchedulerReceiptStorage> storage)
    : _storage(std::move(storage)) {}

SchedulerReceiptOutbox &SchedulerReceiptOutbox::instance() {
    static SchedulerReceiptOutbox outbox(
        std::make_shared<PreferencesReceiptStorage>(AppPath::instance().sharedPreferencesPath()));
    return outbox;
}

// Only "applied" requires the configuration digest, the core generation and the core context, all
// three. For other stages each may be missing, but whatever is given must be well formed.
bool SchedulerReceiptOutbox::isValid(const SchedulerReceipt &r) {
    if (!isHex32(r.deliveryId) || !stages().contains(r.stage)) return false;
    if (r.configSha256 && !isHex64(*r.configSha256)) return false;
    if (r.coreGeneration && (*r.coreGeneration < 1 || *r.coreGeneration > kMaxSafeInteger)) return false;
    if (r.coreContext && !isHex32(*r.coreContext)) return false;
    if (r.stage == u"applied"_s && (!r.configSha256 || !r.coreGeneration || !r.coreContext)) return false;
    return !r.reason || isReasonCode(*r.reason);
}

// Hashes the content in a fixed order, with null holding the place of an absent member, so a text
// given as context cannot be mistaken for the same text given as reason. The event id and the time
// are not included, so the same receipt added twice gives the same digest.
QString SchedulerReceiptOutbox::digestOf(const SchedulerReceipt &r) {
    auto textOrNull = [](const std::optional<QString> &t) { return t ? Json(t->toStdString()) : Json(); };
    Json parts = Json::array({r.deliveryId.toStdString(), r.stage.toStdString(), textOrNull(r.configSha256),
                              r.coreGeneration ? Json(*r.coreGeneration) : Json(), textOrNull(r.coreContext),
                              textOrNull(r.reason)});
    return sha256Hex(QByteArray::fromStdString(parts.dump()));
}

// Returns true when the receipt is stored or an equal one already was, false when it is invalid or
// there is no room; a failed write raises an error instead. The queued operation holds a plain
// pointer to the outbox, which must outlive it.
QCoro::Task<bool> SchedulerReceiptOutbox::add(SchedulerReceipt receipt) {
    std::function<QCoro::Task<bool>()> op = [this, receipt]() -> QCoro::Task<bool> {
        if (!isValid(receipt)) co_return false;
        // Cleared before the job starts, so that pending() looks into the storage again even if
        // this operation fails halfway.
        _nonePending = false;
        const QString digest = digestOf(receipt);
        const QString eventId = randomHex16();
        QCoro::Task<JobOutcome> job = inWorker(_storage, [receipt, digest, eventId](SchedulerReceiptStorage &storage,
                                                                                    std::vector<Record> &records,
                                                                                    qint64 now, JobOutcome &outcome) {
            for (const Record &r : records) {
                if (r.key == digest) {
                    // An equal receipt counts as success whether it is still pending or already
                    // acknowledged, and no second event is made.
                    outcome.value = true;
                    return;
                }
            }
            // A full outbox refuses the new receipt and keeps the old ones. Acknowledged records
            // count towards the first limit but not towards the second.
            if (records.size() >= size_t(kMaxRecords) || pendingCount(records) >= kMaxPending) return;
            records.push_back(Record{digest, false, 0, eventOf(receipt, eventId, now)});
            if (!storage.write(serialise(records))) throw SchedulerReceiptError("scheduler receipt persistence failed");
            outcome.value = true;
        });
        const JobOutcome outcome = co_await std::move(job);
        co_return outcome.value;
    };
    // Bound to a name before it is awaited: GCC 12 destroys some temporaries
    // of a co_await expression twice.
    QCoro::Task<bool> running = _chain.run<bool>(std::move(op));
    co_return co_await std::move(running);
}

// Returns the first unacknowledged events in stored order, at most kPerHeartbeat. They stay
// pending, so the same events come back on the next call until they are acknowledged.
QCoro::Task<QList<Json>> SchedulerReceiptOutbox::pending() {
    std::function<QCoro::Task<QList<Json>>()> op = [this]() -> QCoro::Task<QList<Json>> {
        // Once a look has found nothing, later calls skip the worker until add clears the flag.
        if (_nonePending) co_return QList<Json>();
        QCoro::Task<JobOutcome> job =
            inWorker(_storage, [](SchedulerReceiptStorage &, std::vector<Record> &records, qint64, JobOutcome &out) {
                for (const Record &r : records) {
                    if (r.acked) continue;
                    out.events.append(r.event);
                    if (out.events.size() >= kPerHeartbeat) break;
                }
            });
        const JobOutcome outcome = co_await std::move(job);
        _nonePending = outcome.events.isEmpty();
        co_return outcome.events;
    };
    QCoro::Task<QList<Json>> running = _chain.run<QList<Json>>(std::move(op));
    co_return co_await std::move(running);
}

// Only ids that are both in the reply and among those just sent count, so a reply cannot settle an
// event that was not part of this exchange. Without a match the storage is not touched.
QCoro::Task<> SchedulerReceiptOutbox::acknowledge(QStringList sentIds, Json acks) {
    if (!acks.is_array()) co_return;
    const QSet<QString> sent(sentIds.cbegin(), sentIds.cend());
    QSet<QString> ids;
    for (const Json &item : acks)
        if (const auto id = asText(item); id && sent.contains(*id)) ids.insert(*id);
    if (ids.isEmpty()) co_return;
    std::function<QCoro::Task<bool>()> op = [this, ids]() -> QCoro::Task<bool> {
        QCoro::Task<JobOutcome> job = inWorker(
            _storage, [ids](SchedulerReceiptStorage &storage, std::vector<Record> &records, qint64, JobOutcome &) {
                for (Record &r : records) {
                    if (r.acked) continue;
                    const auto id = textAt(r.event, "event_id");
                    if (!id || !ids.contains(*id)) continue;
                    r.acked = true;
                    // parseRecords has already made sure that occurred_at is a whole number, so
                    // the dereference holds. Using it instead of the current time means that a
                    // late acknowledgement does not lengthen retention.
                    r.at = *asInteger(r.event.at("occurred_at"));
                    r.event = Json();
                }
                if (!storage.write(serialise(records)))
                    throw SchedulerReceiptError("scheduler receipt persistence failed");
            });
        co_await std::move(job);
        co_return true;
    };
    QCoro::Task<bool> running = _chain.run<bool>(std::move(op));
    co_await std::move(running);
}

// Notes which delivery the reply carries and queues its "received" receipt. Storage trouble is
// only logged, so it does not disturb the handling of the reply.
QCoro::Task<> SchedulerReceiptOutbox::acceptDelivery(Json reply, QString context) {
    std::optional<QString> id;
    if (const Json *policy = memberOf(reply, "scheduler_v2"); policy != nullptr && policy->is_object())
        if (const Json *d = memberOf(*policy, "delivery_id"); d != nullptr)
            if (const auto text = asText(*d); text && isHex32(*text)) id = text;
    // Set before the first await, so both fields are current while the receipt is still being
    // written. A reply without a valid delivery id clears the earlier id but still replaces the
    // context.
    _deliveryId = id;
    _deliveryContext = context;
    if (!id) co_return;
    try {
        SchedulerReceipt receipt;
        receipt.deliveryId = *id;
        receipt.stage = u"received"_s;
        QCoro::Task<bool> adding = add(receipt);
        if (!co_await std::move(adding))
            CommonPrint::instance().log(u"scheduler receipt queue full or rejected"_s, LogLevel::warning);
    } catch (const std::exception &) {
        CommonPrint::instance().log(u"scheduler receipt storage unavailable"_s, LogLevel::warning);
    }
}
