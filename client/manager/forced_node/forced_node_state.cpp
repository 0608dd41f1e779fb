/*
 * Holds one directive until it expires and keeps it, with the restore record, in a store as JSON.
 * Heartbeats and expiry meet in apply, which swaps the held directive, drops what belonged to the
 * old one, re-arms the timer, queues a write and then tells the listener. Writes go through
 * persist to a single drainWrites loop, so they reach the store one after another. load reads the
 * stored form back and fills in only what is not set yet.
 */
#include "manager/forced_node/forced_node_state.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"

#include "common/task/worker.h"
#include "platform/preferences_store.h"

using namespace Qt::StringLiterals;

namespace {

class PrefsNodeForceStore final : public NodeForceStore {
public:
    explicit PrefsNodeForceStore(std::shared_ptr<PreferencesStore> prefs) : _prefs(std::move(prefs)) {}

    QCoro::Task<std::optional<QString>> read() override {
        // The worker's lambda gets its own share of the preferences and does not depend on this
        // object.
        auto prefs = _prefs;
        auto awaited33 = pelko::task::runInWorker(
            [prefs] { return prefs->getString(QString::fromLatin1(NodeForceState::kPreferenceKey)); });
        std::optional<QString> text = co_await awaited33;
        // A missing key sets the outer optional around an empty inner one. That means known to be
        // absent, and remove() then has nothing to do.
        _known = text;
        co_return text;
    }
    QCoro::Task<> write(QString text) override {
        if (_known && *_known == text) co_return;
        // Unknown until the write lands; if it fails or throws, the next identical write is not
        // skipped.
        _known.reset();
        auto prefs = _prefs;
        auto awaited34 = pelko::task::runInWorker(
            [prefs, text] { return prefs->setString(QString::fromLatin1(NodeForceState::kPreferenceKey), text); });
        const bool ok = co_await awaited34;
        if (ok) _known = std::optional<QString>(text);
        else CommonPrint::instance().log(u"[node-force] state not stored"_s, LogLevel::warning);
    }
    QCoro::Task<> remove() override {
        if (_known && !*_known) co_return;
        _known.reset();
        auto prefs = _prefs;
        auto awaited35 = pelko::task::runInWorker(
            [prefs] { return prefs->remove(QString::fromLatin1(NodeForceState::kPreferenceKey)); });
        if (co_await awaited35) _known = std::optional<QString>();
    }

private:
    std::shared_ptr<PreferencesStore> _prefs;
    // What the key holds (inner none: nothing) after the last read or write
    // here that landed; unknown after one that failed. Every heartbeat reply
    // without a forced node asks for the removal again, and one already on
    // disk needs no trip to a worker. Nothing else writes the key.
    std::optional<std::optional<QString>> _known;
};

}  // namespace

std::shared_ptr<NodeForceStore> preferencesNodeForceStore(std::shared_ptr<PreferencesStore> prefs) {
    return std::make_shared<PrefsNodeForceStore>(std::move(prefs));
}

NodeForceState::NodeForceState(std::shared_ptr<NodeForceStore> store, Clock &clock)
    : _store(std::move(store)), _clock(clock) {}

// load and drainWrites may be suspended at this point; the ended lifetime keeps them from touching
// members when they resume.
NodeForceState::~NodeForceState() { _lifetime.end(); }

// The null character keeps the parts apart: "a" with "bc" and "ab" with "c" give different keys,
// and the prefix for id "1" does not match id "12".
QString NodeForceState::keyOf(const QString &id, const QString &node) { return id + QChar(0) + node; }

// A directive can still be held and yet inactive. At the exact moment of expiry it is already
// over.
std::optional<NodeForceDirective> NodeForceState::active() const {
    if (!_held || !_expiry || !(_clock.now() < *_expiry)) return std::nullopt;
    return _held;
}

NodeForceTransition NodeForceState::ingestHeartbeat(const Json &data) {
    return apply(NodeForceDirective::fromHeartbeat(data));
}

NodeForceTransition NodeForceState::checkExpiry() {
    if (_held && !active()) return apply(std::nullopt);
    return {};
}

NodeForceTransition NodeForceState::apply(std::optional<NodeForceDirective> directive) {
    const auto previous = _held;
    const auto current = active();
    const auto forced = _forced;
    NodeForceTransition t;
    if (!directive) {
        _held.reset();
        _expiry.reset();
        t.previous = previous;
        t.target = forced;
    } else {
        // Compared with the live directive, not the held one. With a ttl of 60, a repeat after 30
        // seconds moves the expiry to 90 and is not new; a repeat of the same id after expiry
        // releases the old one and counts as new.
        const bool same = current && current->id == directive->id;
        _held = directive;
        _expiry = _clock.now().addSecs(directive->ttl);
        if (previous && !same) {
            t.previous = previous;
            t.target = forced;
        }
        t.next = directive;
        t.isNew = !same;
    }
    // Reports and the execution time go with the ended directive, so the same id starts afresh if
    // it returns. Cool-downs stay and are dropped by time alone.
    if (t.previous) {
        _forced.reset();
        const QString prefix = t.previous->id + QChar(0);
        for (auto it = _reported.begin(); it != _reported.end();) {
            if (it->startsWith(prefix)) it = _reported.erase(it);
            else ++it;
        }
        _executed.remove(t.previous->id);
    }
    const QDateTime now = _clock.now();
    for (auto it = _cooldowns.begin(); it != _cooldowns.end();) {
        if (!(now < it.value())) it = _cooldowns.erase(it);
        else ++it;
    }
    armExpiry();
    persist();
    // Called last, so the listener finds the new directive, the timer and the cleared forced node
    // already in place.
    if ((t.previous || t.next) && listener) listener(t);
    return t;
}

void NodeForceState::armExpiry() {
    _expiryTimer.reset();
    if (!_expiry) return;
    // An expiry that has already passed would give a negative delay, so it is raised to 0.
    const qint64 left = std::max<qint64>(0, _clock.now().msecsTo(*_expiry));
    _expiryTimer = _clock.createTimer([this] { checkExpiry(); });
    _expiryTimer->start(std::chrono::milliseconds(left), false);
}

bool NodeForceState::inCooldown(const QString &id, const QString &node) const {
    const auto it = _cooldowns.constFind(keyOf(id, node));
    return it != _cooldowns.cend() && _clock.now() < *it;
}

void NodeForceState::cool(const NodeForceDirective &directive, const QString &node) {
    _cooldowns.insert(keyOf(directive.id, node), _clock.now().addSecs(directive.retryS));
}

QDateTime NodeForceState::markExecuted(const NodeForceDirective &directive) {
    const QDateTime now = _clock.now();
    _executed.insert(directive.id, now);
    return now;
}

bool NodeForceState::shouldExecuteOnIngest(const NodeForceDirective &directive,
                                           const std::optional<QString> &currentNode) const {
    const auto it = _executed.constFind(directive.id);
    if (it == _executed.cend()) return true;
    // _forced is known to be set here, so a missing current node does not count as a match.
    if (_forced && _forced == currentNode) return false;
    // With retryS 300 and an execution at 12:00:00, 12:04:59 gives 299 and no run, while 12:05:00
    // gives 300 and runs.
    return it->secsTo(_clock.now()) >= directive.retryS;
}

bool NodeForceState::firstReport(const QString &id, NodeForceResult result, const QString &node) {
    // The result is part of the key, so one node can be reported once for each different result.
    const QString key = keyOf(id, node) + QChar(0) + nodeForceResultWire(result);
    if (_reported.contains(key)) return false;
    _reported.insert(key);
    return true;
}

void NodeForceState::setRestore(std::optional<NodeForceRestore> restore) {
    // An unchanged record causes no write.
    if (restore == _restore) return;
    _restore = std::move(restore);
    persist();
}

std::optional<QString> NodeForceState::storedForm() const {
    // None makes persist ask for removal of the key instead of storing an empty object.
    if (!(_held && _expiry) && !_restore) return std::nullopt;
    Json j = Json::object();
    if (_held && _expiry) {
        j["directive"] = _held->toJson();
        j["exp"] = _expiry->toMSecsSinceEpoch();
    }
    if (_restore) j["restore"] = _restore->toJson();
    return QString::fromStdString(j.dump());
}

void NodeForceState::persist() {
    // The form is captured now, not when the write starts. A running drainWrites picks it up on
    // its next pass.
    _pending = PendingWrite{storedForm()};
    if (_writing) return;
    _writing = true;
    runDetached(drainWrites());
}

QCoro::Task<> NodeForceState::drainWrites() {
    const Lifetime::Token life = _lifetime.token();
    const auto store = _store;
    while (!life.ended() && _pending) {
        const PendingWrite job = *_pending;
        // Cleared before the await, so that a write asked for meanwhile is seen as a new one and
        // not wiped afterwards.
        _pending.reset();
        try {
            auto step = job.text ? store->write(*job.text) : store->remove();
            co_await step;
        } catch (...) {
            // A throwing write is logged and not repeated; the loop goes on to whatever is
            // pending.
            logCaught(u"[node-force] persist"_s);
        }
    }
    if (!life.ended()) _writing = false;
}

QCoro::Task<> NodeForceState::load() {
    const Lifetime::Token life = _lifetime.token();
    std::optional<QString> text;
    try {
        auto awaited37 = _store->read();
        text = co_await awaited37;
    } catch (...) {
        logCaught(u"[node-force] load"_s);
        co_return;
    }
    if (life.ended() || !text || text->isEmpty()) co_return;
    const Json j = pelko::json::parseOrDiscarded<Json>(text->toUtf8());
    if (!j.is_object()) co_return;
    // A heartbeat may have arrived during the read, so values already set win over stored ones.
    // The restore record is taken before the directive is checked, and so survives one that is
    // expired or malformed.
    if (!_restore) {
        const auto it = j.find("restore");
        if (it != j.end()) _restore = NodeForceRestore::tryParse(*it);
    }
    if (_held) co_return;
    const auto d = j.find("directive");
    const auto exp = j.find("exp");
    if (d == j.end() || exp == j.end() || !exp->is_number_integer()) co_return;
    const auto directive = NodeForceDirective::tryParse(*d);
    if (!directive) co_return;
    const QDateTime expiry = QDateTime::fromMSecsSinceEpoch(exp->get<qint64>());
    const QDateTime now = _clock.now();
    // Besides an expired directive, this drops one whose expiry lies further ahead than its ttl
    // allows, as after the clock was set back: with a ttl of 3600, an expiry two hours from now is
    // refused.
    if (!(now < expiry) || expiry > now.addSecs(directive->ttl)) co_return;
    // Taken over without a transition: the listener is not called, and nothing is written back.
    _held = directive;
    _expiry = expiry;
    armExpiry();
}
