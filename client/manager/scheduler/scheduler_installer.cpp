/*
 * Confirms which configuration the engine runs, binds a context to it and, unless the job is
 * bind-only, installs a list of blocked names. bindContext and install each fill a Job; enqueue
 * passes it through _chain to run, which sends status, bind and install requests by way of call.
 * Between these awaits run compares the job's generation with the installer's and gives up as
 * superseded once they differ. Outcomes are reported as a code in the result.
 */
#include "manager/scheduler/scheduler_installer.h"

#include "common/caught.h"
#include "common/future_ext.h"
#include "manager/scheduler/scheduler_text.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace scheduler;

namespace {

SchedulerInstallResult failure(const QString &code) { return SchedulerInstallResult{false, code, {}, {}}; }

// An acknowledgement has every member with its kind; anything else counts as
// no reply.
std::optional<Json> validAck(const std::optional<Json> &reply) {
    if (!reply || !reply->is_object()) return std::nullopt;
    const Json &r = *reply;
    const Json *ok = memberOf(r, "ok");
    const Json *code = memberOf(r, "code");
    const Json *generation = memberOf(r, "generation");
    const Json *revision = memberOf(r, "revision");
    const Json *digest = memberOf(r, "config_sha256");
    const Json *context = memberOf(r, "context");
    if (ok == nullptr || !ok->is_boolean() || code == nullptr || !code->is_string()) return std::nullopt;
    // run sends this number back to the engine in its bind and install requests, so a reply
    // without a positive one is of no use.
    if (generation == nullptr || !asInteger(*generation) || *asInteger(*generation) < 1) return std::nullopt;
    if (revision == nullptr || !asInteger(*revision)) return std::nullopt;
    if (digest == nullptr || !digest->is_string() || context == nullptr || !context->is_string()) return std::nullopt;
    return std::optional<Json>(std::in_place, r);
}

bool isOk(const Json &ack) { return ack.value("ok", false) == true; }

// An empty list passes, so an install may block nothing. A repeated name refuses the whole list
// rather than being merged.
bool validBlockedNames(const QStringList &names) {
    if (names.size() > SchedulerCoreInstaller::kMaxBlocked) return false;
    QSet<QString> seen;
    for (const QString &n : names) {
        if (n.isEmpty() || n.toUtf8().size() > 2048 || seen.contains(n)) return false;
        if (std::any_of(n.begin(), n.end(), [](QChar c) { return c.unicode() <= 0x1F; })) return false;
        seen.insert(n);
    }
    return true;
}

}  // namespace

SchedulerCoreInstaller::SchedulerCoreInstaller(EngineCall call) : _call(std::move(call)) {}

QCoro::Task<SchedulerInstallResult> SchedulerCoreInstaller::bindContext(QString configSha256, QString context,
                                                                        qint64 generation) {
    Job job;
    job.generation = generation;
    job.digest = std::move(configSha256);
    job.context = std::move(context);
    // Makes run skip the checks of revision, expiry and blocked names, which are not set here, and
    // stop once the context is confirmed.
    job.bindOnly = true;
    QCoro::Task<SchedulerInstallResult> queued = enqueue(std::move(job));
    co_return co_await std::move(queued);
}

QCoro::Task<SchedulerInstallResult> SchedulerCoreInstaller::install(QStringList blocked, QString configSha256,
                                                                    QString context, qint64 expiresAtMs,
                                                                    qint64 generation, qint64 revision) {
    // The same set of names gives the same request whatever order the caller had them in.
    std::sort(blocked.begin(), blocked.end());
    Job job;
    job.generation = generation;
    job.digest = std::move(configSha256);
    job.context = std::move(context);
    job.revision = revision;
    job.expiresAtMs = expiresAtMs;
    job.blocked = std::move(blocked);
    QCoro::Task<SchedulerInstallResult> queued = enqueue(std::move(job));
    co_return co_await std::move(queued);
}

QCoro::Task<SchedulerInstallResult> SchedulerCoreInstaller::enqueue(Job job) {
    // run takes its Job by value, so its coroutine frame holds a copy of its own and does not need
    // this closure while it is suspended.
    std::function<QCoro::Task<SchedulerInstallResult>()> op = [this, job]() { return run(job); };
    QCoro::Task<SchedulerInstallResult> running = _chain.run<SchedulerInstallResult>(std::move(op));
    co_return co_await std::move(running);
}

QCoro::Task<SchedulerCoreInstaller::Reply> SchedulerCoreInstaller::call(Json operation) {
    try {
        QCoro::Task<std::optional<Json>> source = _call(std::move(operation));
        // Out of time counts as a failed call; the engine's late reply is dropped.
        QCoro::Task<std::optional<Reply>> limited = FutureExt::withTimeout<std::optional<Reply>>(
            [](QCoro::Task<std::optional<Json>> s) -> QCoro::Task<std::optional<Reply>> {
                // The task comes in as a parameter because the coroutine frame keeps parameters. A
                // capture would live in the temporary closure, which is gone before the coroutine
                // resumes.
                std::optional<Json> reply = co_await std::move(s);
                // The engine did answer, so failed stays false even when the acknowledgement is
                // malformed; for the first status request run reports the two cases with different
                // codes.
                co_return Reply{false, validAck(reply)};
            }(std::move(source)),
            std::chrono::milliseconds(kCallLimit), [] { return std::optional<Reply>(); });
        const std::optional<Reply> reply = co_await std::move(limited);
        if (!reply) co_return Reply{true, std::nullopt};
        co_return *reply;
    } catch (...) {
        logCaught(u"[scheduler] engine call"_s, LogLevel::info);
        co_return Reply{true, std::nullopt};
    }
}

QCoro::Task<SchedulerInstallResult> SchedulerCoreInstaller::run(Job job) {
    const auto moved = [this, &job] { return _generation != job.generation; };
    // A job overtaken while it waited its turn ends here without a request to the engine.
    if (moved()) co_return failure(u"superseded"_s);
    if (!isHex64(job.digest) || !isHex32(job.context)) co_return failure(u"invalid_request"_s);
    if (!job.bindOnly && (job.revision <= 0 || job.expiresAtMs <= 0 || !validBlockedNames(job.blocked)))
        co_return failure(u"invalid_request"_s);

    const Json status = {{"op", "status"}};
    QCoro::Task<Reply> statusCall = call(status);
    Reply reply = co_await std::move(statusCall);
    if (reply.failed) co_return failure(u"transport_error"_s);
    if (moved()) co_return failure(u"superseded"_s);
    // A context or a list must not go to a configuration other than the one the job was made for.
    if (!reply.ack || !isOk(*reply.ack) || textOr(*reply.ack, "config_sha256") != job.digest)
        co_return failure(u"config_unconfirmed"_s);

    Json bound = *reply.ack;
    // When the engine already has this context, the bind is skipped and the status reply itself
    // serves as the confirmation.
    if (textOr(bound, "context") != job.context) {
        const Json bind = {{"op", "bind"},
                           {"generation", bound.at("generation")},
                           {"config_sha256", job.digest},
                           {"context", job.context}};
        QCoro::Task<Reply> bindCall = call(bind);
        const Reply bindReply = co_await std::move(bindCall);
        if (!bindReply.failed && bindReply.ack) {
            bound = *bindReply.ack;
        } else {
            // A bind whose answer was lost may still have taken effect, so the engine is asked for
            // its state instead of being sent the bind again.
            QCoro::Task<Reply> again = call(status);
            const Reply statusAgain = co_await std::move(again);
            if (statusAgain.failed) co_return failure(u"transport_error"_s);
            bound = statusAgain.ack.value_or(Json::object());
        }
    }
    if (moved()) co_return failure(u"superseded"_s);
    const std::optional<qint64> generation = integerAt(bound, "generation");
    // The same test judges whichever reply ended up in bound: the first status, the bind or the
    // second status. The empty object that replaces a malformed second status fails it as not ok.
    if (!isOk(bound) || textOr(bound, "config_sha256") != job.digest || textOr(bound, "context") != job.context ||
        !generation)
        co_return failure(u"context_unconfirmed"_s);
    if (job.bindOnly) co_return SchedulerInstallResult{true, u"context_confirmed"_s, generation, job.context};

    // The generation sent is the engine's own, from the confirmed reply; job.generation serves
    // only to notice that the job was superseded.
    const Json install = {{"op", "install"},        {"generation", *generation}, {"config_sha256", job.digest},
                          {"context", job.context}, {"revision", job.revision},  {"expires_at_ms", job.expiresAtMs},
                          {"blocked", job.blocked}};
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (moved()) co_return failure(u"superseded"_s);
        QCoro::Task<Reply> installCall = call(install);
        const Reply r = co_await std::move(installCall);
        if (moved()) co_return failure(u"superseded"_s);
        // Only a lost or malformed answer leads to the second attempt, with an identical request.
        // Should the first have got through after all, the code "already_installed" counts as
        // success below. A refusal is not repeated and returns the engine's own code.
        if (r.failed || !r.ack) continue;
        const Json &ack = *r.ack;
        const QString code = textOr(ack, "code");
        if (!isOk(ack)) co_return failure(code);
        // An ok alone is not enough: the acknowledgement must repeat the digest, context,
        // generation and revision that were sent, or it could belong to another install.
        const bool matches = textOr(ack, "config_sha256") == job.digest && textOr(ack, "context") == job.context &&
                             asInteger(ack.at("generation")) == generation &&
                             asInteger(ack.at("revision")) == job.revision &&
                             (code == u"installed"_s || code == u"already_installed"_s);
        if (!matches) co_return failure(u"ack_mismatch"_s);
        co_return SchedulerInstallResult{true, code, asInteger(ack.at("generation")), textOr(ack, "context")};
    }
    // Neither attempt brought a usable answer, so the list may or may not be in force, and the
    // code leaves that open.
    co_return failure(u"commit_unknown"_s);
}
