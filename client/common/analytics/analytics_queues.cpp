/*
 * Keeps events in memory in two kinds of queue. The general queue numbers each event and keeps its
 * serialised text in step, so texts() only copies strings; the outbox goes by event id, with a set
 * of ids mirroring its items to turn away duplicates. Both reload through parseObject(), and
 * loading adds to what is already queued without applying a cap.
 */
#include "common/analytics/analytics_queues.h"

#include "common/json_fields.h"

#include <algorithm>

namespace {

std::optional<Json> parseObject(const QString &text) {
    auto parsed = pelko::json::parse(text);
    if (!parsed.value || !parsed.value->is_object()) return std::nullopt;
    return std::move(*parsed.value);
}

bool contains(const std::vector<quint64> &seqs, quint64 seq) {
    return std::find(seqs.begin(), seqs.end(), seq) != seqs.end();
}

}  // namespace

void GeneralQueue::append(Json event) {
    // Must come before the next line, which moves the event away.
    QString text = pelko::json::dumpText(event);
    _entries.push_back({_nextSeq++, std::move(event), std::move(text)});
    while (_entries.size() > kCap) _entries.pop_front();
}

// Loaded events get new sequence numbers. With 600 texts loaded, the next append() makes 601 and
// then drops the oldest 101 to reach kCap.
void GeneralQueue::load(const QStringList &texts) {
    for (const QString &text : texts)
        if (auto event = parseObject(text)) _entries.push_back({_nextSeq++, std::move(*event), text});
}

bool GeneralQueue::containsDiagnostic(const QString &eventType, const QString &dedupKey) const {
    return std::any_of(_entries.begin(), _entries.end(), [&](const Entry &e) {
        return pelko::json::textOr(e.event, "event_type") == eventType &&
               pelko::json::textOr(e.event, "_windows_diagnostic_key") == dedupKey;
    });
}

std::vector<quint64> GeneralQueue::head(std::size_t n) const {
    std::vector<quint64> out;
    for (std::size_t i = 0; i < _entries.size() && out.size() < n; ++i) out.push_back(_entries[i].seq);
    return out;
}

// Numbers no longer queued, such as those of events the cap has dropped meanwhile, are simply
// ignored.
void GeneralQueue::remove(const std::vector<quint64> &seqs) {
    std::erase_if(_entries, [&](const Entry &e) { return contains(seqs, e.seq); });
}

bool GeneralQueue::setInsertId(quint64 seq, const QString &insertId) {
    for (Entry &e : _entries) {
        if (e.seq != seq) continue;
        if (pelko::json::textOr(e.event, "insert_id") == insertId) return false;
        e.event["insert_id"] = insertId;
        e.text = pelko::json::dumpText(e.event);
        return true;
    }
    return false;
}

QStringList GeneralQueue::texts() const {
    QStringList out;
    out.reserve(qsizetype(_entries.size()));
    for (const Entry &e : _entries) out.append(e.text);
    return out;
}

QString EventOutbox::eventIdOf(const Json &item) {
    const auto ev = item.find("event");
    if (ev == item.end() || !ev->is_object()) return {};
    return pelko::json::textOr(*ev, "event_id");
}

bool EventOutbox::append(Json item) { return insert(std::move(item), true); }

bool EventOutbox::insert(Json item, bool capped) {
    const QString id = eventIdOf(item);
    if (id.isEmpty() || _ids.contains(id)) return false;
    _ids.insert(id);
    _items.push_back(std::move(item));
    while (capped && _cap && _items.size() > *_cap) {
        // The id is read before the item is erased, keeping the set in step. With a cap of 2 and
        // a, b queued, adding c drops a, whose id may then be queued again.
        _ids.remove(eventIdOf(_items.front()));
        _items.erase(_items.begin());
    }
    return true;
}

void EventOutbox::load(const QStringList &texts) {
    for (const QString &text : texts)
        if (auto item = parseObject(text)) insert(std::move(*item), false);
}
