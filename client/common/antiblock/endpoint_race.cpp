// The racing half of EndpointPool: send() and raceFirst().
#include "common/antiblock/endpoint_pool.h"

#include "common/antiblock/gw_layer.h"
#include "common/antiblock/log.h"
#include "common/antiblock/wait_latch.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/detached_task.h"

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {

// What one request's racers share, also after the request has returned: the
// losers of a won race still record their attempts and usage.
struct SendRecord {
    QList<GwAttempt> attempts;
    // Entries beyond kMaxAttempts are dropped, so the count in the final failure can be lower than
    // the number of addresses tried.
    void add(GwAttempt a) {
        if (attempts.size() < EndpointPool::kMaxAttempts) attempts.append(std::move(a));
    }
};

// Held through a shared pointer by raceFirst() and each runRacer(), since losers still write to it
// after the race has returned. `errors` is in order of completion, not in racer order.
struct RaceState {
    GwLatch latch;
    std::optional<GwResult> winner;
    std::vector<GwError> errors;
    int outstanding = 0;
};

// Counts a try for as long as its coroutine frame holds the guard, also when the attempt throws.
// The shared counter may outlive the pool; copying is forbidden because each copy would count down
// once more.
struct InFlight {
    std::shared_ptr<int> counter;
    explicit InFlight(std::shared_ptr<int> c) : counter(std::move(c)) { ++*counter; }
    ~InFlight() { --*counter; }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;
};

QString where(const Endpoint &e, const QString &ip) {
    return e.node() + u' ' + gwMaskIp(ip) + u':' + QString::number(e.port);
}

// One racer: one try of the request at one endpoint address.
QCoro::Task<GwOutcome<GwResult>> tryPair(QString type, Endpoint endpoint, QString ip, GwAttemptFn attempt,
                                         std::shared_ptr<SendRecord> record,
                                         std::shared_ptr<QHash<QString, EndpointUsage>> usage,
                                         std::shared_ptr<int> inFlight, bool logs) {
    InFlight guard(std::move(inFlight));
    if (logs) gwLog(u"try "_s + type + u" → "_s + where(endpoint, ip));
    const auto start = Clock::instance().monotonic();
    auto task = attempt(endpoint, ip);
    auto result = co_await task;
    if (result) {
        // A loser that succeeds after the race was decided writes here too, so the entry names the
        // latest success, which need not be the winner. The address is stored unmasked, unlike in
        // the log and the attempt record.
        usage->insert(type, {endpoint.id, endpoint.provider, endpoint.host, ip});
        if (logs) gwLog(u"✅ "_s + type + u" ok → "_s + where(endpoint, ip));
        co_return result;
    }
    const GwError &error = result.error();
    const GwLayer layer = classifyGwLayer(error);
    const QString code = gwErrCodeOf(error);
    record->add({endpoint.id, endpoint.provider, gwMaskIp(ip), endpoint.port, layer, code,
                 (Clock::instance().monotonic() - start).count()});
    if (logs)
        gwLog(u"✗ "_s + type + u" failed → "_s + where(endpoint, ip) + u" ["_s + gwLayerName(layer) + u'/' + code +
              u"]: "_s + gwMaskText(error.toString()));
    co_return result;
}

// One racer's outcome into the shared state. A racer that throws counts as a
// failed one: were it lost, the race would wait for it for ever.
QCoro::Task<void> runRacer(GwRacer racer, std::shared_ptr<RaceState> state) {
    // Only a starting value; both the normal path and the catch block replace it.
    GwOutcome<GwResult> result = GwError{};
    try {
        auto task = racer();
        result = co_await task;
    } catch (...) {
        reportCaught(u"[GW] race attempt failed"_s);
        result = GwError::platform(GwError::Kind::other, u"race attempt failed: "_s + currentExceptionText());
    }
    if (result) {
        // Only the first success is kept. It must be in place before the latch fires, because
        // raceFirst() reads it on waking.
        if (!state->winner) state->winner = result.value();
        state->latch.fire(1);
    } else {
        state->errors.push_back(result.error());
    }
    // Counted down after the outcome is stored, so at zero all errors are in `state`. This also
    // wakes raceFirst() when nobody won; it decides by `winner`, not by the latch's value.
    if (--state->outstanding == 0) state->latch.fire(2);
}

QList<GwRacer> racersFor(const QString &type, const QList<QPair<Endpoint, QString>> &pairs, const GwAttemptFn &attempt,
                         const std::shared_ptr<SendRecord> &record,
                         const std::shared_ptr<QHash<QString, EndpointUsage>> &usage,
                         const std::shared_ptr<int> &inFlight, bool logs) {
    QList<GwRacer> racers;
    // Nothing runs yet: a try starts when raceFirst() has the racer called. Everything is captured
    // by value because racers can outlive the request that made them.
    for (const auto &[endpoint, ip] : pairs)
        racers.append([=] { return tryPair(type, endpoint, ip, attempt, record, usage, inFlight, logs); });
    return racers;
}

}  // namespace

QCoro::Task<GwOutcome<GwResult>> EndpointPool::raceFirst(QList<GwRacer> racers) {
    auto state = std::make_shared<RaceState>();
    // The full count must be set before the first start. With 3 racers counted one by one, a first
    // racer failing without suspending would bring the count to 0 and end the race early.
    state->outstanding = int(racers.size());
    // Without racers nobody would fire the latch, and the wait below would never end.
    if (racers.isEmpty()) co_return GwError::race({});
    for (const auto &r : racers) runDetached(runRacer(r, state));  // side by side
    // Racers may finish while still being started; waiting then for a signal that has already been
    // sent would hang.
    if (!state->latch.isFired()) {
        auto fired = qCoro(&state->latch, &GwLatch::fired);
        co_await fired;
    }
    if (state->winner) co_return *state->winner;
    // A single racer's error is passed on as it is, without the wrapping of a race error. The list
    // cannot be empty here: with no winner, the latch fires only after the last racer has failed.
    if (racers.size() == 1) co_return state->errors.front();
    co_return GwError::race(state->errors);
}

QCoro::Task<GwOutcome<GwResult>> EndpointPool::send(QString type, GwAttemptFn attempt, std::optional<int> fanoutArg) {
    // The list is fixed for the whole request; a table update during the race affects later
    // requests only.
    const QList<Endpoint> list = forType(type);
    // With nothing to try there are no attempts to report, so this failure does not go to
    // unreachableHook().
    if (list.isEmpty()) {
        gwLog(u"no available endpoint type="_s + type);
        co_return GwError::unreachable(u"no endpoints for type="_s + type, {});
    }
    // At least 1, or the batch loop below would never advance.
    const int fanout = std::max(1, fanoutArg.value_or(defaultFanout));
    // Checked only before a batch or a DoH lookup starts. Tries already running are not cut off,
    // so a request can last longer than raceDeadline.
    const auto deadline = Clock::instance().monotonic() + raceDeadline;
    QList<QPair<Endpoint, QString>> pairs;
    for (const auto &e : list)
        for (const auto &ip : e.ips) pairs.append({e, ip});
    gwLog(u"request "_s + type + u": "_s + QString::number(list.size()) + u" endpoints / "_s +
          QString::number(pairs.size()) + u" IPs (concurrency "_s + QString::number(fanout) + u')');

    auto record = std::make_shared<SendRecord>();
    bool timedOut = false;
    // Batches run one after another, each only once all tries of the previous one have failed: 6
    // pairs at a fan-out of 4 give a batch of 4, then one of 2.
    for (qsizetype next = 0; next < pairs.size(); next += fanout) {
        if (Clock::instance().monotonic() > deadline) {
            gwLog(type + u" overall timeout, skipping remaining "_s + QString::number(pairs.size() - next) + u" IPs"_s);
            timedOut = true;
            break;
        }
        const QList<QPair<Endpoint, QString>> batch = pairs.mid(next, fanout);
        QList<GwRacer> racers = racersFor(type, batch, attempt, record, _usage, _inFlight, true);
        auto race = raceFirst(racers);
        auto result = co_await race;
        if (result) co_return result;
    }
    // Second leg: for each endpoint with a resolver, in list order, its host is looked up and the
    // fresh addresses are raced, at most `fanout` of them. It is left out when the first leg ran
    // into the deadline.
    if (!timedOut) {
        for (const auto &endpoint : list) {
            if (!endpoint.doh || endpoint.doh->isEmpty()) continue;
            if (Clock::instance().monotonic() > deadline) {
                gwLog(type + u" overall timeout, skipping DoH second leg"_s);
                break;
            }
            const auto start = Clock::instance().monotonic();
            auto lookup = _transport.resolveViaDoh(endpoint, endpoint.host);
            const QStringList ips = co_await lookup;
            if (!ips.isEmpty()) {
                QList<QPair<Endpoint, QString>> dohPairs;
                for (const auto &ip : ips.mid(0, fanout)) dohPairs.append({endpoint, ip});
                QList<GwRacer> racers = racersFor(type, dohPairs, attempt, record, _usage, _inFlight, false);
                auto race = raceFirst(racers);
                auto result = co_await race;
                if (result) co_return result;
                // The failed tries have recorded themselves in tryPair(); only a lookup without
                // addresses needs the record made below.
                continue;
            }
            const GwError dohError = _transport.lastDohError().value_or(GwError::layered(
                u"doh_empty"_s, GwLayer::dns, GwError::platform(GwError::Kind::format, u"doh empty answer"_s), 0));
            record->add({endpoint.id, endpoint.provider, u"doh"_s, endpoint.port, GwLayer::dns, gwErrCodeOf(dohError),
                         (Clock::instance().monotonic() - start).count()});
        }
    }
    // Complete at this point, since a lost race returns only after its last racer has ended.
    const QList<GwAttempt> attempts = record->attempts;
    GwError failure = GwError::unreachable(
        u"all endpoints failed for "_s + type + u" ("_s + QString::number(attempts.size()) + u" attempts)"_s, attempts);
    QStringList firstSix;
    for (qsizetype i = 0; i < attempts.size() && i < 6; ++i) firstSix.append(attempts[i].toString());
    gwLog(u"all endpoints failed "_s + type + u" ("_s + QString::number(attempts.size()) +
          u" attempts, dominant layer="_s + gwLayerName(classifyGwLayer(failure)) + u"): "_s + firstSix.join(u" | "_s));
    if (const auto &hook = unreachableHook()) {
        try {
            hook(failure);
        } catch (...) {
            // A failing report must not replace the failure itself.
            reportCaught(u"[GW] unreachable hook failed"_s);
        }
    }
    co_return failure;
}
