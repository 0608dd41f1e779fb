/*
 * Runs the beat, keeps the one pending payload and handles the gateway's reply; gathering the
 * figures is left to _sampler and building the payload to buildHeartbeatPayload. A beat goes from
 * heartbeatTick through sendHeartbeat to send, and both a new payload and an old one pass through
 * deliverPersisted, which stores before it sends. Expected failures travel as Result values up to
 * sendHeartbeat, which logs them. Coroutines take a token from _lifetime and test it after
 * suspensions, before touching members that may no longer exist.
 */
#include "manager/heartbeat/heartbeat.h"

#include "common/analytics/analytics.h"
#include "common/analytics/analytics_store.h"
#include "common/analytics/client_report_outbox.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_session.h"
#include "common/antiblock/signer.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "common/json_fields.h"
#include "controller/app_controller.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace {

void heartbeatLog(const QString &text, LogLevel level = LogLevel::info) { CommonPrint::instance().log(text, level); }

}  // namespace

// reports is kept as a reference, so the outbox must outlive this object. _buffer's initialiser
// reads _deps, which therefore has to be declared before it.
Heartbeat::Heartbeat(Deps deps, ClientReportOutbox &reports)
    : _deps(std::move(deps)), _reports(reports),
      _buffer(_deps.requestIds ? _deps.requestIds : std::function<QString()>([] { return GatewaySigner::newNonce(); }),
              [] { return Clock::instance().now(); }) {}

Heartbeat::~Heartbeat() = default;

// The hooks hold a raw pointer: analytics must stay alive for as long as the returned Telemetry
// can be called.
Heartbeat::Telemetry Heartbeat::telemetryOf(Analytics &analytics) {
    Analytics *a = &analytics;
    Telemetry t;
    t.trackDailyActive = [a] { return a->trackDailyActive(); };
    t.trackVpnActiveDaily = [a] { return a->trackVpnActiveDaily(); };
    t.pendingGatewayEvents = [a] { return a->pendingGatewayEvents(); };
    t.acknowledgeGateway = [a](Json acks) { return a->acknowledgeGateway(std::move(acks)); };
    return t;
}

// Fills two hooks and leaves the rest of deps alone; analytics must outlive their holder here too.
void Heartbeat::bindTrafficMark(SessionLimit::Deps &deps, Analytics &analytics) {
    Analytics *a = &analytics;
    deps.trafficMarkedToday = [a] { return a->trafficMarkedToday(); };
    deps.trackTrafficDaily = [a] { return a->trackWindowsTrafficDailyDirect(); };
}

// Replaces an armed timer, so there is one at a time. A timed beat arms the next after its tick
// and the hint check have finished, so the interval counts from the end of a beat. An immediate
// tick does not delay the timer, and _inFlight keeps the two from sending together.
void Heartbeat::heartbeatTask(bool immediate) {
    _timer.reset();
    if (immediate) runDetached(heartbeatTick());
    const Lifetime::Token life = _lifetime.token();
    _timer = Clock::instance().createTimer([this, life] {
        if (life.ended()) return;
        // Passed as parameters because the closure is a temporary: captures would die with it at
        // the first suspension, while parameters are kept in the coroutine frame.
        runDetached([](Heartbeat *self, Lifetime::Token life) -> QCoro::Task<> {
            co_await self->heartbeatTick();
            if (life.ended()) co_return;
            namespace CC = ConnectionCheckControllerExt;
            // The store is asked only when the count decides: most passes end before.
            if (CC::checkEnhancedHint(*self->_deps.controller, self->_sampler.enhancedHint)) {
                QCoro::Task<CC::IgnoreCount> reading = CC::readIgnoreCount(
                    *self->_deps.store, QString::fromLatin1(CC::kEnhancedIgnoresKey), self->_deps.limits.prefsRead);
                const CC::IgnoreCount ignores = co_await std::move(reading);
                // The read is another suspension, so the token is tested again before the second
                // pass, which repeats the check with the count in hand.
                if (life.ended()) co_return;
                CC::checkEnhancedHint(*self->_deps.controller, self->_sampler.enhancedHint, ignores);
            }
            self->heartbeatTask(false);
        }(this, life));
    });
    _timer->start(_deps.limits.interval, false);
}

// The reports are flushed even if the heartbeat failed or was skipped for lack of an active
// session, since sendHeartbeat returns nothing to tell by. A failing flush is logged and does not
// stop the timer chain.
QCoro::Task<> Heartbeat::heartbeatTick() {
    const Lifetime::Token life = _lifetime.token();
    co_await sendHeartbeat();
    if (life.ended()) co_return;
    try {
        QCoro::Task<> flushing = _reports.flushAll();
        co_await std::move(flushing);
    } catch (...) {
        heartbeatLog(u"client report flush failed: "_s + exceptionMessage(std::current_exception()), LogLevel::warning);
    }
}

// A call made while another send is running returns at once without queuing. The flag is set with
// no suspension after the test, which closes the gap between them on one thread.
QCoro::Task<> Heartbeat::sendHeartbeat() {
    if (_inFlight || !_deps.gateway->session().active()) co_return;
    _inFlight = true;
    const Lifetime::Token life = _lifetime.token();
    Result<void> sent = Result<void>::success();
    try {
        QCoro::Task<Result<void>> sending = send();
        sent = co_await std::move(sending);
    } catch (...) {
        // A hook that threw ends this beat; a staged payload stays pending.
        sent = Result<void>::error(exceptionMessage(std::current_exception()));
    }
    // Comes before the flag is cleared, since _inFlight is gone if the object ended during the
    // send.
    if (life.ended()) co_return;
    _inFlight = false;
    if (!sent) heartbeatLog(u"heartbeat report failed: "_s + sent.error(), LogLevel::warning);
}

// Has to precede the first look at the buffer in send; otherwise a payload stored by an earlier
// run would be overwritten. The flag goes up before the read, so even a read that throws is not
// repeated by this object.
QCoro::Task<> Heartbeat::restorePending() {
    if (_restored) co_return;
    _restored = true;
    const std::optional<QString> stored = co_await _deps.store->readString(QString::fromLatin1(kPendingKey));
    if (stored && !_buffer.restoreEncoded(*stored))
        (void)co_await _deps.store->remove(QString::fromLatin1(kPendingKey));
}

// Encodes what the buffer holds, so a payload must be staged or restored first. False means that
// nothing may be sent yet, whether the encoding or the write failed.
QCoro::Task<bool> Heartbeat::persistPending() {
    const Result<QString> encoded = _buffer.encodePending();
    if (!encoded.ok()) co_return false;
    co_return co_await _deps.store->writeString(QString::fromLatin1(kPendingKey), encoded.value());
}

QCoro::Task<Result<void>> Heartbeat::send() {
    const Lifetime::Token life = _lifetime.token();
    co_await restorePending();
    // Dropping an expired payload does not cost the beat: the code below goes on to build a new
    // one, which is stored under the same key.
    if (_buffer.payload() && _buffer.isExpired()) {
        (void)co_await _deps.store->remove(QString::fromLatin1(kPendingKey));
        _buffer.acknowledge(_buffer.pendingRequestId());
    }
    // An older payload first, unchanged: nothing new is built meanwhile.
    if (const auto pendingPayload = _buffer.payload()) {
        QCoro::Task<Result<void>> again = deliverPersisted(*pendingPayload);
        co_return co_await std::move(again);
    }

    QCoro::Task<HeartbeatSample> sampling = _sampler.sample();
    HeartbeatSample sample = co_await std::move(sampling);
    // Success here only means there is nothing to log; sendHeartbeat tests its own token before it
    // reads the result.
    if (life.ended()) co_return Result<void>::success();
    if (!_dlTokenRead) {
        _dlToken = readDlToken(tokenPath());
        _dlTokenRead = true;
    }
    // The token and the round trip belong to this class, so they are added to the sampler's inputs
    // just before the payload is built. The round trip is that of the previous delivery.
    sample.inputs.dlToken = _dlToken;
    sample.inputs.endpointRtt = _endpointRtt;
    const Result<Json> staged = _buffer.stage(buildHeartbeatPayload(sample.inputs));
    // Returning here skips the commit, so a payload that was never staged does not count as
    // reported.
    if (!staged) co_return Result<void>::error(staged.error());
    // Staged: what it reports is now the pending payload's.
    _sampler.commit(sample);
    QCoro::Task<Result<void>> delivering = deliverPersisted(staged.value());
    co_return co_await std::move(delivering);
}

// The payload passed in must be the one in the buffer, because persistPending writes the buffer's
// copy and not this argument. If the write fails nothing is sent, and the staged payload is tried
// again on the next beat.
QCoro::Task<Result<void>> Heartbeat::deliverPersisted(Json payload) {
    const Lifetime::Token life = _lifetime.token();
    if (!co_await persistPending()) co_return Result<void>::error(u"heartbeat pending payload was not persisted"_s);
    if (life.ended()) co_return Result<void>::success();
    QCoro::Task<Result<bool>> delivering = deliverHeartbeat(std::move(payload));
    const Result<bool> delivered = co_await std::move(delivering);
    // A refused payload stays pending: that is the answer, not a failure.
    co_return delivered ? Result<void>::success() : Result<void>::error(delivered.error());
}

// An error means the request failed or the stored copy could not be removed; false means a refusal
// or an ended object; true means the reply was handled. Until the stored copy is removed, the
// payload stays pending.
QCoro::Task<Result<bool>> Heartbeat::deliverHeartbeat(Json payload) {
    const Lifetime::Token life = _lifetime.token();
    HeartbeatScheduler *scheduler = _deps.scheduler;
    std::optional<SchedulerRequestTicket> ticket;
    if (scheduler) {
        // Taken before the request leaves and handed back with the reply, which ties that reply to
        // the user id and context it was sent with. It is set exactly when scheduler is not null,
        // so the dereference below holds.
        ticket = scheduler->beginRequest(_deps.gateway->uid(), pelko::json::textOr(payload, "scheduler_context"));
    }
    const milliseconds started = Clock::instance().monotonic();
    const GwOutcome<GwResult> outcome = co_await _deps.gateway->heartbeat(payload);
    if (life.ended()) co_return Result<bool>::success(false);
    // Recorded before the outcome is examined, so a failed request counts with the time it took.
    _endpointRtt = (Clock::instance().monotonic() - started).count();
    if (!outcome.ok()) co_return Result<bool>::error(outcome.error().toString());
    const GwResult &reply = outcome.value();
    const QString requestId = HeartbeatDeliveryBuffer::requestIdOf(payload).left(8);
    if (reply.code != 0) {
        heartbeatLog(u"heartbeat rejected (code="_s + QString::number(reply.code) + u", request="_s + requestId +
                         u")"_s,
                     LogLevel::warning);
        co_return Result<bool>::success(false);
    }
    const Json data = reply.data.value_or(Json());
    // The scheduler reads an accepted reply before anyone else.
    if (scheduler) {
        QCoro::Task<> accepting = scheduler->acceptReply(data, *ticket);
        co_await std::move(accepting);
        if (life.ended()) co_return Result<bool>::success(false);
    }
    // Called even when the reply had no data, in which case data is null.
    _deps.sessionLimit->ingestSessionPolicy(data);
    if (_deps.owners.ingestNodeForce) _deps.owners.ingestNodeForce(data);
    if (data.is_object()) {
        if (const auto sent = payload.find("scheduler_receipts");
            sent != payload.end() && sent->is_array() && scheduler) {
            // Collected from the sent payload, so a receipt that appeared during the request is
            // not named here. Entries without a text event_id are passed over.
            QStringList ids;
            for (const Json &r : *sent)
                if (const auto id = pelko::json::textAt(r, "event_id")) ids << *id;
            QCoro::Task<> acknowledging =
                scheduler->acknowledgeReceipts(ids, data.value("scheduler_receipt_acks", Json()));
            co_await std::move(acknowledging);
        }
        if (const auto acks = data.find("retention_event_acks");
            acks != data.end() && acks->is_array() && _deps.telemetry.acknowledgeGateway)
            co_await _deps.telemetry.acknowledgeGateway(*acks);
    }
    if (life.ended()) co_return Result<bool>::success(false);
    // Reached only after an accepted reply, so a refused or failed heartbeat keeps the token and
    // its file. _dlTokenRead stays true, and this object does not read the file again.
    if (_dlToken) {
        _dlToken.reset();
        const QString path = tokenPath();
        QFile::remove(path);  // errors ignored: whoever wrote it may own it
    }
    // A payload that is not the pending one leaves the buffer alone. The store is cleared first,
    // so after a failed removal the buffer still holds the payload for another try.
    if (HeartbeatDeliveryBuffer::requestIdOf(payload) == _buffer.pendingRequestId()) {
        if (!co_await _deps.store->remove(QString::fromLatin1(kPendingKey)))
            co_return Result<bool>::error(u"heartbeat pending payload was not removed"_s);
        _buffer.acknowledge(HeartbeatDeliveryBuffer::requestIdOf(payload));
    }
    const auto count = [&payload](const char *key) { return pelko::json::wholeNumberOr(payload, key, 0); };
    const auto events = payload.find("events");
    const qint64 eventCount = events != payload.end() && events->is_array() ? qint64(events->size()) : 0;
    heartbeatLog(u"heartbeat reported (connected="_s +
                 (pelko::json::flagOr(payload, "connected", false) ? u"true"_s : u"false"_s) + u", up+"_s +
                 QString::number(count("up_delta")) + u" down+"_s + QString::number(count("down_delta")) +
                 u", events="_s + QString::number(eventCount) + u", request="_s + requestId + u")"_s);
    co_return Result<bool>::success(true);
}

QString Heartbeat::tokenPath() const { return _deps.dlTokenPath.value_or(dlTokenPath()); }

QString Heartbeat::dlTokenPath() {
#ifdef Q_OS_WIN
    const QString programData = qEnvironmentVariable("PROGRAMDATA", u"C:\\ProgramData"_s);
    return programData + u"\\PelkoVPN\\dl_token"_s;
#else
    // Written by the installer as root; a token anyone could plant is no token.
    return u"/var/lib/PelkoVPN/dl_token"_s;
#endif
}

// None stands for absent, refused and malformed alike. The text is trimmed before the match, so a
// final newline does no harm, and it must then be 6 to 32 ASCII letters or digits.
std::optional<QString> Heartbeat::readDlToken(const QString &path) {
    try {
#ifndef Q_OS_WIN
        struct stat st {};
        // lstat does not follow a link, so a symbolic link is refused by the regular-file test
        // whatever it points at.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
        if (!S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & S_IWOTH) != 0) {
            heartbeatLog(u"download token ignored: not a root-owned file closed to others"_s, LogLevel::warning);
            return std::nullopt;
        }
#endif
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
        const QString text = QString::fromUtf8(file.read(4096)).trimmed();
        static const QRegularExpression form(u"^[A-Za-z0-9]{6,32}$"_s);
        if (!form.match(text).hasMatch()) return std::nullopt;
        return text;
    } catch (...) {
        logCaught(u"download token"_s, LogLevel::info);
    }
    return std::nullopt;
}
