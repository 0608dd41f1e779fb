/*
 * Runs one HTTP exchange under time limits and body caps, following redirects itself. For each hop
 * boundedExchange sends a request and hands the reply to a single ExchangeRun, whose signal
 * handlers move it from connecting through awaiting to reading and pass the final answer's body to
 * the sink. The first reason to stop is kept and queues an abort; the reply's finished signal then
 * wakes the coroutine, which leaves its loop and fills the outcome. The deadline and the crawl
 * window span all hops, while the phase limits and body counts start afresh with each one.
 */
#include "common/bounded_exchange.h"

#include "common/bounded_reply.h"
#include "common/clock.h"
#include "common/completer.h"

#include <QIODevice>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

QString helperRefusedText() { return u"refused: the address is the VPN helper service on this computer"_s; }

// The announced length is -1 when the answer names none, and the cap is reserved instead. This
// only sets memory aside: the size limit itself is enforced in ExchangeRun::take.
void KeptBody::begin(int, qint64 announced) {
    const qint64 room = announced >= 0 ? announced : _cap;
    if (room > 0) _body.reserve(room);
}

ExchangeSink::Take KeptBody::take(const QByteArray &piece) {
    _body += piece;
    return Take::more;
}

namespace {

// Other 3xx answers, such as 304, count as final and go to the sink.
bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isSuccessStatus(int status) { return status >= 200 && status <= 299; }

bool isWebHop(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s;
}

int defaultedPort(const QUrl &url) {
    return url.port(url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// sameOrigin measures each hop against the address first asked for, noLessSafe against the hop
// just before it. Under noLessSafe, http to https passes, but a later step back to http is
// refused.
bool hopAllowed(Redirects rule, const QUrl &asked, const QUrl &from, const QUrl &to) {
    switch (rule) {
    case Redirects::none:
        return false;
    case Redirects::sameOrigin:
        return isSameOrigin(asked, to);
    case Redirects::noLessSafe:
        return isWebHop(to) && !(from.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 &&
                                 to.scheme().compare(u"https"_s, Qt::CaseInsensitive) != 0);
    }
    return false;
}

enum class ExchangePhase { connecting, awaiting, reading };

// The state of one exchange that its signals and timers share. Its
// connections and timers end with it.
class ExchangeRun final : public QObject {
public:
    ExchangeRun(const ExchangeOptions &options, ExchangeSink *sink) : _limits(options.limits), _sink(sink) {
        Clock &clock = Clock::instance();
        _started = clock.monotonic();
        // One timer serves all the phases: _phaseStop is read when it fires, so it reports
        // whichever limit enter armed last.
        _phaseTimer = clock.createTimer([this] { stopWith(_phaseStop); });
        _deadlineTimer = clock.createTimer([this] { stopWith(ExchangeStop::deadline); });
        if (_limits.deadline) {
            deadline = *_limits.deadline;
            _deadlineTimer->start(deadline, false);
        }
        if (_limits.crawlWindow) {
            _crawlTimer = clock.createTimer([this] {
                // A window with no bytes at all is left to the phase and stall limits. With
                // crawlBytes at 1000, a window of 400 bytes stops the exchange, while one of 0 or
                // of 1000 does not.
                if (_inWindow > 0 && _inWindow < _limits.crawlBytes) {
                    crawledBytes = _inWindow;
                    stopWith(ExchangeStop::crawled);
                }
                _inWindow = 0;
            });
            _crawlTimer->start(*_limits.crawlWindow, true);
        }
    }

    // Follows one hop's reply. A redirect's own answer never reaches the sink.
    void follow(QNetworkReply *reply, bool redirectsFollowed,
                std::function<milliseconds(qint64)> const *deadlineForLength) {
        // The previous hop's reply is only scheduled for deletion at this point, so its late
        // signals must be cut off before the state below is reset for the new one.
        if (!_reply.isNull()) _reply->disconnect(this);
        _reply = reply;
        _following = redirectsFollowed;
        _deadlineForLength = deadlineForLength;
        _headed = false;
        _final = false;
        _cap = 0;
        received = 0;
        _uploadSent = 0;
        boundReadBuffer(*reply);
        enter(ExchangePhase::connecting);
        connect(reply, &QNetworkReply::requestSent, this, [this] { connected(); });
        connect(reply, &QNetworkReply::encrypted, this, [this] { connected(); });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
            // A report of zero bytes sent does not show that a connection exists, so it must not
            // end the connecting phase.
            if (sent <= 0) return;
            connected();
            // The upload's last bytes, after which the server may think a
            // while, are no crawl.
            if (sent < total) _inWindow += sent - _uploadSent;
            // Reports carry running totals, so the window gets the differences. For a body of 900
            // bytes, reports of 300 and 500 add 300 and 200, and the closing report of 900 adds
            // nothing.
            _uploadSent = sent;
            moved();
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { headIn(); });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 got, qint64) {
            if (got > 0) moved();
        });
        // Pieces are counted as taken: the network stack holds its progress
        // reports back while pieces come close together.
        connect(reply, &QNetworkReply::readyRead, this, [this] { take(); });
        // A stop that came between two hops ends this one at once.
        if (stop != ExchangeStop::none) abortReply();
    }

    void take() {
        QNetworkReply *reply = _reply.data();
        if (reply == nullptr) return;
        // The head has to be handled before any byte is counted, since it sets the cap, decides
        // whether the answer is final and calls the sink's begin.
        headIn();
        while (reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(std::min(reply->bytesAvailable(), replyReadBufferBytes));
            if (piece.isEmpty()) return;
            // Read and dropped once stopped: a full buffer would hold the abort up.
            if (stop != ExchangeStop::none) continue;
            moved();
            received += piece.size();
            _inWindow += piece.size();
            // A cap of 0 means no cap. The test comes before the sink, which therefore misses the
            // piece that crosses the limit: with a cap of 1000 and two pieces of 600, it receives
            // only the first.
            if (_cap > 0 && received > _cap) {
                stopWith(ExchangeStop::tooLarge);
                continue;
            }
            // The body of a followed redirect is still read and counted against its cap, then
            // dropped.
            if (!_final || _sink == nullptr) continue;
            switch (_sink->take(piece)) {
            case ExchangeSink::Take::more:
                break;
            case ExchangeSink::Take::enough:
                stopWith(ExchangeStop::enough);
                break;
            case ExchangeSink::Take::failed:
                stopWith(ExchangeStop::sink);
                break;
            }
        }
    }

    void stopWith(ExchangeStop why) {
        // The first reason wins. The abort, or a timer that is still running, may lead here again
        // and must not replace it.
        if (stop != ExchangeStop::none) return;
        stop = why;
        _phaseTimer->stop();
        abortReply();
    }

    void end() {
        _phaseTimer->stop();
        _deadlineTimer->stop();
        if (_crawlTimer) _crawlTimer->stop();
    }

    ExchangeStop stop = ExchangeStop::none;
    milliseconds deadline{0};
    qint64 received = 0;
    qint64 crawledBytes = 0;

private:
    // Aborts are queued: an abort finishes the reply at once, and the
    // coroutine must not resume inside the timer or signal that asked for it.
    void abortReply() {
        if (_reply.isNull()) return;
        QMetaObject::invokeMethod(
            _reply.data(),
            [reply = _reply] {
                // Checked when the queued call runs, because the reply may have finished in the
                // meantime.
                if (!reply.isNull() && !reply->isFinished()) reply->abort();
            },
            Qt::QueuedConnection);
    }

    // Each phase runs on its own limit, else on the stall limit. Without a
    // connect limit, the answer's limit runs from the start.
    void enter(ExchangePhase next) {
        // After a stop no phase may start the timer again.
        if (stop != ExchangeStop::none) return;
        const ExchangePhase was = _phase;
        _phase = next;
        std::optional<milliseconds> own;
        ExchangeStop kind = ExchangeStop::stalled;
        switch (next) {
        case ExchangePhase::connecting:
            if (_limits.connect) {
                own = _limits.connect;
                kind = ExchangeStop::connectLimit;
            } else if (_limits.answer) {
                own = _limits.answer;
                kind = ExchangeStop::answerLimit;
            }
            break;
        case ExchangePhase::awaiting:
            if (_limits.answer) {
                // Already running since the start.
                if (!_limits.connect && was == ExchangePhase::connecting) {
                    // The timer is deliberately not restarted. With an answer limit of 20 s and no
                    // connect limit, a connection made after 8 s leaves 12 s for the head.
                    _ownLimit = true;
                    return;
                }
                own = _limits.answer;
                kind = ExchangeStop::answerLimit;
            }
            break;
        case ExchangePhase::reading:
            if (_limits.body) {
                own = _limits.body;
                kind = ExchangeStop::bodyLimit;
            }
            break;
        }
        // A phase with its own limit has a fixed total time; moved reads this flag and leaves the
        // timer alone. Only the stall limit is pushed back by activity.
        _ownLimit = own.has_value();
        if (own) {
            _phaseStop = kind;
            _phaseTimer->start(*own, false);
        } else if (_limits.stall) {
            _phaseStop = ExchangeStop::stalled;
            _phaseTimer->start(*_limits.stall, false);
        } else {
            // Without this the previous phase's limit would run on into a phase that has none.
            _phaseTimer->stop();
        }
    }

    void moved() {
        if (stop != ExchangeStop::none || _ownLimit || !_limits.stall) return;
        _phaseTimer->start(*_limits.stall, false);
    }

    void connected() {
        if (_phase == ExchangePhase::connecting) enter(ExchangePhase::awaiting);
        else moved();
    }

    void headIn() {
        QNetworkReply *reply = _reply.data();
        // Reached from metaDataChanged and from every take, but the work below is done once per
        // hop; other calls count only as activity.
        if (reply == nullptr || _headed) return moved();
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusAttr.isValid()) return moved();
        _headed = true;
        if (_phase == ExchangePhase::connecting) enter(ExchangePhase::awaiting);
        enter(ExchangePhase::reading);
        const int status = statusAttr.toInt();
        _final = !(_following && isRedirectStatus(status));
        // Error answers and followed redirects get the separate, other cap, so a large allowance
        // for a successful body does not extend to them.
        _cap = _final && isSuccessStatus(status) ? _limits.maxBodyBytes : _limits.maxOtherBodyBytes;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 announced = length.isValid() ? length.toLongLong() : -1;
        // Refused on the announced length alone, before the sink's begin; a length equal to the
        // cap passes.
        if (_cap > 0 && announced > _cap) return stopWith(ExchangeStop::tooLarge);
        if (!_final) return;
        if (isSuccessStatus(status) && announced >= 0 && _deadlineForLength && *_deadlineForLength) {
            // Planned again from the exchange's start.
            deadline = (*_deadlineForLength)(announced);
            // The new deadline covers the whole exchange, so time already used is taken off: 60 s
            // planned with 10 s spent leaves 50 s. If more was spent than planned, the timer gets
            // 0 rather than a negative time.
            const milliseconds spent = Clock::instance().monotonic() - _started;
            _deadlineTimer->start(std::max(deadline - spent, milliseconds(0)), false);
        }
        // Final answers with an error status, such as 404, reach the sink too, so it has to look
        // at the status.
        if (_sink != nullptr) _sink->begin(status, announced);
    }

    ExchangeLimits _limits;
    ExchangeSink *_sink;
    QPointer<QNetworkReply> _reply;
    bool _following = false;
    // Points into the options held by the boundedExchange coroutine, which outlive the run.
    std::function<milliseconds(qint64)> const *_deadlineForLength = nullptr;
    ExchangePhase _phase = ExchangePhase::connecting;
    bool _ownLimit = false;
    ExchangeStop _phaseStop = ExchangeStop::stalled;
    bool _headed = false;
    bool _final = false;
    qint64 _cap = 0;
    // Bytes moved in either direction since the crawl timer last fired; not reset between hops.
    qint64 _inWindow = 0;
    qint64 _uploadSent = 0;
    milliseconds _started{0};
    std::unique_ptr<ClockTimer> _phaseTimer;
    std::unique_ptr<ClockTimer> _deadlineTimer;
    std::unique_ptr<ClockTimer> _crawlTimer;
};

QNetworkReply *sendHop(QNetworkAccessManager &nam, const QNetworkRequest &request, const QByteArray &verb,
                       QIODevice *upload) {
    if (verb == "GET" && upload == nullptr) return nam.get(request);
    if (verb == "HEAD") return nam.head(request);
    return nam.sendCustomRequest(request, verb, upload);
}

}  // namespace

bool isSameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultedPort(a) == defaultedPort(b);
}

QCoro::Task<ExchangeOutcome> boundedExchange(QNetworkAccessManager &nam, QNetworkRequest request,
                                             ExchangeOptions options, ExchangeSink *sink) {
    ExchangeOutcome out;
    const QUrl asked = request.url();
    // Tested before anything is sent, and again for each redirect target below.
    if (HelperAddress::isHelper(asked, options.helperPort)) {
        out.stop = ExchangeStop::toHelper;
        co_return out;
    }
    // Our own limits, through the clock; each hop is judged here before it is asked for.
    request.setTransferTimeout(0);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    ExchangeRun run(options, sink);
    int cancelId = 0;
    // The callback refers to a local of this coroutine, so it is removed after the loop, before
    // the run goes away.
    if (options.cancel) cancelId = options.cancel->onCancel([&run] { run.stopWith(ExchangeStop::cancelled); });
    const bool following = options.redirects != Redirects::none;

    const auto later = [](QNetworkReply *r) { r->deleteLater(); };
    std::unique_ptr<QNetworkReply, decltype(later)> reply(nullptr, later);
    QByteArray verb = options.verb;
    QIODevice *upload = options.upload;
    // The stop is tested before the first request as well; if one is already set, nothing is sent
    // and the outcome has no reply to read from.
    for (int hop = 0; run.stop == ExchangeStop::none; ++hop) {
        reply.reset(sendHop(nam, request, verb, upload));
        QNetworkReply *raw = reply.get();
        run.follow(raw, following, &options.deadlineForLength);
        // Resumed from the event loop, never inside the reply's own signal:
        // the caller may free its network access manager, and with it the
        // reply, as soon as the exchange returns.
        Completer<bool> finished;
        QObject::connect(
            raw, &QNetworkReply::finished, &run, [finished]() mutable { finished.complete(true); },
            Qt::QueuedConnection);
        if (!raw->isFinished()) co_await finished;
        // Takes what is still buffered after the last readyRead. This can itself stop the
        // exchange, for instance on the cap, hence the test that follows.
        run.take();
        if (run.stop != ExchangeStop::none) break;
        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!following || !isRedirectStatus(status)) break;

        const QByteArray location = raw->rawHeader("Location").trimmed();
        const QUrl next = request.url().resolved(QUrl::fromEncoded(location));
        if (location.isEmpty() || !next.isValid()) {
            run.stop = ExchangeStop::noLocation;
            break;
        }
        // Set ahead of the checks so that a refusal by the helper, redirect or count rule reports
        // the address it refused; cleared once all three pass.
        out.hop = next;
        if (HelperAddress::isHelper(next, options.helperPort)) {
            run.stop = ExchangeStop::toHelper;
            break;
        }
        if (!hopAllowed(options.redirects, asked, request.url(), next)) {
            run.stop = ExchangeStop::refusedRedirect;
            break;
        }
        // The hop number equals the redirects already followed. With maxRedirects at 3, hops 0 to
        // 3 are sent, and a redirect answered to hop 3 ends the exchange.
        if (hop == options.maxRedirects) {
            run.stop = ExchangeStop::tooManyRedirects;
            break;
        }
        out.hop = QUrl();
        // 301, 302 and 303 go on as GET; 307 and 308 keep the method and send
        // the body again.
        if (status == 307 || status == 308) {
            // The first send has consumed the device, so it must be rewound; one that cannot be,
            // such as a sequential device, ends the exchange here.
            if (upload != nullptr && !upload->reset()) {
                run.stop = ExchangeStop::refusedRedirect;
                break;
            }
        } else if (verb != "HEAD") {
            verb = QByteArrayLiteral("GET");
            upload = nullptr;
            // An invalid value removes the header, since the GET carries no body for it to
            // describe.
            request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        }
        request.setUrl(next);
    }
    if (options.cancel && cancelId != 0) options.cancel->removeCallback(cancelId);
    run.end();

    out.stop = run.stop;
    out.deadline = run.deadline;
    out.crawledBytes = run.crawledBytes;
    // After a stop that aborted the reply, the error here is the one the abort caused, so the stop
    // reason has to be read first. When a redirect was refused, the status and headers are those
    // of the redirect answer.
    if (QNetworkReply *raw = reply.get()) {
        out.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.headers = raw->rawHeaderPairs();
        out.error = raw->error();
        out.errorString = raw->errorString();
    }
    co_return out;
}
