/*
 * Drains three queues to the analytics endpoint, one batch from one queue per flush. The timer and
 * the producers enter through start(), which runs flush() detached. flush() notes the batch by
 * event id or sequence number, builds the wire events, posts them and settles the queue by the
 * HTTP status. A delivered batch starts the next flush at once while anything is pending, so a
 * backlog does not wait for the timer. The context's device id gates all of this: without one
 * nothing is sent, and looking for it again is rate limited.
 */
#include "common/analytics/analytics_delivery.h"

#include "common/analytics/analytics_context.h"
#include "common/analytics/analytics_queue_store.h"
#include "common/analytics/analytics_queues.h"
#include "common/analytics/analytics_retention.h"
#include "common/analytics/analytics_wire.h"
#include "common/bounded_exchange.h"
#include "common/clock.h"
#include "common/detached_task.h"
#include "common/json_fields.h"

#include <QBuffer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Upper bound for one request: 45 events waiting in one queue go out as 20, 20 and 5.
constexpr std::size_t kBatch = 20;
// The collector answers with a short JSON status.
constexpr qint64 kMaxAnswerBytes = 64 * 1024;
constexpr std::chrono::seconds kPeriod{8};

// The queue a batch came from. Batches are not mixed, because each kind has its own wire
// conversion and its own way of being settled after a 200.
enum class BatchKind { direct, retention, general };

// A 200 sets this flag on a retention item instead of removing it, so a retention outbox that is
// not empty does not by itself mean there is work. An item without the flag counts as unsent.
bool ampSent(const Json &item) { return pelko::json::flagOr(item, "amp_sent", false); }

}  // namespace

// The queues, the store and the context are kept by reference and must outlive this object. No
// timer runs until restart().
AnalyticsDelivery::AnalyticsDelivery(AnalyticsContext &ctx, GeneralQueue &general, EventOutbox &retentionOutbox,
                                     EventOutbox &directOutbox, AnalyticsQueueStore &store,
                                     AnalyticsRetention &retention)
    : _ctx(ctx), _general(general), _retentionOutbox(retentionOutbox), _directOutbox(directOutbox), _store(store),
      _retention(retention), _nam(std::make_unique<QNetworkAccessManager>()) {}

// Defined here because the header only forward-declares the types behind the two unique_ptr
// members, and deleting them needs the full types.
AnalyticsDelivery::~AnalyticsDelivery() = default;

void AnalyticsDelivery::restart() {
    // Dropping the old timer first means a repeated call leaves one timer at most, and a disabled
    // context leaves none.
    _timer.reset();
    if (!_ctx.enabled) return;
    _timer = Clock::instance().createTimer([this] { start(); });
    _timer->start(kPeriod, true);
    start();
}

void AnalyticsDelivery::start() {
    // With the id found missing at 1000 ms, a call at 1200 returns here and one at 1250 goes on.
    // Once a device id is known, the recorded time no longer matters.
    if (_ctx.deviceId.isEmpty() && _installIdMissingAt) {
        const qint64 since = Clock::instance().nowMSecsSinceEpoch() - *_installIdMissingAt;
        if (since >= 0 && since < kInstallIdRecheck.count()) return;  // a clock set back looks again
    }
    // The lambda captures nothing and takes the object as a parameter: a coroutine frame keeps its
    // parameters, while captures would go with the temporary closure at the end of this statement.
    runDetached([](AnalyticsDelivery &self) -> QCoro::Task<> {
        // Lives in the coroutine frame, so it covers the whole flush, suspensions included.
        AnalyticsContext::Busy busy(self._ctx);
        try {
            // flush() handles exceptions from building and posting itself; the handler here gets
            // those thrown while the batch is chosen or in the closing steps.
            co_await self.flush();
        } catch (const std::exception &e) {
            self._ctx.log(u"[AMP] flush error (kept in outbox): "_s + QString::fromUtf8(e.what()));
        }
    }(*this));
}

bool AnalyticsDelivery::hasPending() const {
    if (!_directOutbox.empty() || !_general.empty()) return true;
    return std::any_of(_retentionOutbox.items().begin(), _retentionOutbox.items().end(),
                       [](const Json &i) { return !ampSent(i); });
}

// An error means that no usable HTTP answer came. Any status that did arrive, 4xx and 5xx
// included, is a success here, and the caller judges the number.
QCoro::Task<Result<int>> AnalyticsDelivery::post(QByteArray body) {
    QNetworkRequest req{QUrl(_ctx.endpoint)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The extra certificates add to the system's and do not replace them. At most 1 MiB is read,
    // again for each request; a file that cannot be opened leaves the defaults in force.
    if (!_ctx.settings.extraCaFile.isEmpty()) {
        QFile ca(_ctx.settings.extraCaFile);
        if (ca.open(QIODevice::ReadOnly)) tls.addCaCertificates(QSslCertificate::fromData(ca.read(1 << 20)));
    }
    req.setSslConfiguration(tls);

    // Each phase (connect, send, answer) gets the whole stall limit: any
    // progress restarts it; the deadline bounds a peer that keeps it away with
    // a byte now and then. Only the status is read; the body is counted and
    // dropped, and a long one ends the request rather than holding it open.
    auto upload = std::make_unique<QBuffer>();
    // QBuffer ignores setData() once it is open, so the order matters. The options get a raw
    // pointer only: the buffer has to stay owned here across the await, and the unique_ptr frees
    // it if something throws.
    upload->setData(body);
    upload->open(QIODevice::ReadOnly);
    ExchangeOptions options;
    options.verb = QByteArrayLiteral("POST");
    options.upload = upload.get();
    options.limits.stall = _ctx.settings.ioTimeout;
    options.limits.deadline = _ctx.settings.deadline;
    options.limits.maxBodyBytes = kMaxAnswerBytes;
    options.limits.maxOtherBodyBytes = kMaxAnswerBytes;
    options.redirects = Redirects::noLessSafe;
    auto run = boundedExchange(*_nam, req, std::move(options), nullptr);
    const ExchangeOutcome got = co_await std::move(run);
    // Gone after the replies that may still hold it.
    upload.release()->deleteLater();

    QString failure;
    switch (got.stop) {
    case ExchangeStop::stalled:
        failure = u"timeout after "_s + QString::number(_ctx.settings.ioTimeout.count()) + u" ms"_s;
        break;
    case ExchangeStop::deadline:
        failure = u"timeout: no answer within "_s + QString::number(_ctx.settings.deadline.count()) + u" ms"_s;
        break;
    case ExchangeStop::toHelper:
        failure = helperRefusedText();
        break;
    case ExchangeStop::refusedRedirect:
        failure = u"refused: a redirect to a less safe address"_s;
        break;
    case ExchangeStop::tooManyRedirects:
        failure = u"more than 5 redirects"_s;
        break;
    default:  // an answer, whatever its status, and a long one cut short
        break;
    }
    if (!failure.isEmpty()) co_return Result<int>::error(failure);
    // Qt reports an HTTP status such as 404 as a network error too, so the error counts only when
    // there is no status. Otherwise a 413 would never reach the branch in flush() that trims for
    // it.
    if (got.status == 0 && got.error != QNetworkReply::NoError) co_return Result<int>::error(got.errorString);
    co_return Result<int>::success(got.status);
}

QCoro::Task<void> AnalyticsDelivery::flush() {
    // No co_await stands between this test and the line that sets _flushing, so two flushes on one
    // thread cannot both get past it.
    if (!_ctx.enabled || _flushing) co_return;

    BatchKind kind;
    std::vector<QString> batchIds;     // direct and retention: the event ids sent
    std::vector<quint64> generalSeqs;  // general: the identities of the events sent
    // Only identities are collected here. The events are looked up again after the install id has
    // been awaited, since the queues may change in between.
    if (!_directOutbox.empty()) {
        kind = BatchKind::direct;
        for (const Json &item : _directOutbox.items()) {
            if (batchIds.size() == kBatch) break;
            batchIds.push_back(EventOutbox::eventIdOf(item));
        }
    } else if (std::any_of(_retentionOutbox.items().begin(), _retentionOutbox.items().end(),
                           [](const Json &i) { return !ampSent(i); })) {
        kind = BatchKind::retention;
        for (const Json &item : _retentionOutbox.items()) {
            // Sent items do not use up the batch: with 30 sent and 5 unsent, the five are found.
            if (ampSent(item)) continue;
            batchIds.push_back(EventOutbox::eventIdOf(item));
            if (batchIds.size() == kBatch) break;
        }
    } else if (!_general.empty()) {
        kind = BatchKind::general;
        generalSeqs = _general.head(kBatch);
    } else {
        co_return;
    }

    _flushing = true;
    bool success = false;
    // The queues this flush changed; they are written behind. A batch sent
    // again after a crash carries the same insert ids, which the service
    // deduplicates.
    unsigned changed = 0;
    // The queue values are used as bits, so a queue marked twice in one flush is still reported to
    // the store once.
    auto mark = [&changed](StoredQueue which) { changed |= unsigned(which); };
    try {
        if (_ctx.deviceId.isEmpty()) _ctx.deviceId = co_await _store.installId();
        if (_ctx.deviceId.isEmpty()) {
            // The time makes start() hold off for a while. This early return skips the closing
            // steps, so pruning and clearing _flushing are done here as well; a flag left set
            // would block every later flush.
            _installIdMissingAt = Clock::instance().nowMSecsSinceEpoch();
            if (_retention.prune()) _store.changed(StoredQueue::retention);
            _flushing = false;
            co_return;
        }

        const QSet<QString> ids(batchIds.begin(), batchIds.end());
        Json events = Json::array();
        if (kind == BatchKind::direct) {
            for (const Json &item : _directOutbox.items()) {
                if (!ids.contains(EventOutbox::eventIdOf(item))) continue;
                auto wire = AnalyticsWire::directEvent(item.value("event", Json::object()), _ctx);
                if (!wire) throw std::runtime_error(wire.message.toStdString());
                events.push_back(std::move(*wire.data));
            }
        } else if (kind == BatchKind::retention) {
            // The stored event is signed, so a signature once given stays with it.
            bool signedAny = false;
            for (Json &item : _retentionOutbox.items()) {
                if (!ids.contains(EventOutbox::eventIdOf(item))) continue;
                if (item["event"].is_object() && _retention.sign(item["event"])) signedAny = true;
                events.push_back(AnalyticsWire::retentionEvent(item["event"], _ctx));
            }
            // Marked before the request goes out, so a new signature is reported to the store even
            // when the post fails.
            if (signedAny) mark(StoredQueue::retention);
        } else {
            for (const auto &entry : _general.entries()) {
                if (std::find(generalSeqs.begin(), generalSeqs.end(), entry.seq) == generalSeqs.end()) continue;
                auto wire = AnalyticsWire::generalEvent(entry.event, _ctx.deviceId);
                // An insert id handed back by the conversion is put into the queued event, so the
                // queue and the request carry the same one.
                if (!wire.diagnosticInsertId.isEmpty() && _general.setInsertId(entry.seq, wire.diagnosticInsertId))
                    mark(StoredQueue::general);
                events.push_back(std::move(wire.event));
            }
        }
        // Counted now because the array is moved into the body below.
        const std::size_t sent = events.size();

        Json body = Json::object();
        body["api_key"] = _ctx.apiKey;
        body["events"] = std::move(events);
        auto request = post(pelko::json::dump(body));
        const Result<int> answer = co_await request;

        if (!answer) {
            _ctx.log(u"[AMP] flush error (kept in outbox): "_s + answer.message);
        } else if (*answer == 200) {
            if (kind == BatchKind::direct) {
                _directOutbox.removeIf([&](const Json &i) { return ids.contains(EventOutbox::eventIdOf(i)); });
                mark(StoredQueue::direct);
            } else if (kind == BatchKind::retention) {
                for (Json &item : _retentionOutbox.items())
                    if (ids.contains(EventOutbox::eventIdOf(item))) item["amp_sent"] = true;
                mark(StoredQueue::retention);
            } else {
                // By identity: events trimmed or added while the request was out
                // are not mistaken for the ones it carried.
                _general.remove(generalSeqs);
                mark(StoredQueue::general);
            }
            // The sizes are read after settling, so they show what remains; the retention figure
            // still includes items flagged as sent.
            _ctx.log(u"[AMP] sent "_s + QString::number(sent) + u", general="_s + QString::number(_general.size()) +
                     u", retention="_s + QString::number(_retentionOutbox.size()) + u", direct="_s +
                     QString::number(_directOutbox.size()));
            success = true;
        } else if (*answer == 413 && kind == BatchKind::general) {
            // Half the batch, rounded up, from its front: 20 drops 10, 5 drops 3, and 1 drops 1,
            // so a single event that is too large cannot hold up the queue. A 413 for the other
            // two kinds drops nothing.
            const std::size_t drop = (generalSeqs.size() + 1) / 2;
            _general.remove(std::vector<quint64>(generalSeqs.begin(), generalSeqs.begin() + qsizetype(drop)));
            mark(StoredQueue::general);
            _ctx.log(u"[AMP] 413 too large, trimmed ordinary events"_s);
        } else {
            _ctx.log(u"[AMP] http "_s + QString::number(*answer) + u", retry later"_s);
        }
    } catch (const std::exception &e) {
        _ctx.log(u"[AMP] flush error (kept in outbox): "_s + QString::fromUtf8(e.what()));
    }

    // Runs after the sent flags are set, so pruning sees the result of this batch.
    if (_retention.prune()) mark(StoredQueue::retention);
    for (StoredQueue which : {StoredQueue::general, StoredQueue::retention, StoredQueue::direct})
        if (changed & unsigned(which)) _store.changed(which);
    _flushing = false;
    // _flushing must be cleared first, or the new flush would return at once. After a failure or a
    // 413 the next attempt waits for the timer or a producer, so a failing service is not asked in
    // a tight loop.
    if (success && hasPending()) start();
}
