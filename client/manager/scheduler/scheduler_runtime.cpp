/*
 * Reduces each update to two keys, works out the rules and blocked names, and has the installer
 * either install them or bind a context without them. The request key lets equal calls share one
 * result, while the identity key decides whether the engine needs a new core context. A run takes
 * a number before it waits and compares it afterwards, so a later run or an engine reset stops it
 * from publishing. Rules are visible only between a confirmed installation and the next differing
 * update.
 */
#include "manager/scheduler/scheduler_runtime.h"

#include "common/detached_task.h"
#include "manager/scheduler/scheduler_text.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// An absent text becomes JSON null, so absent and empty texts give different keys.
Json textOrNull(const std::optional<QString> &t) { return t ? Json(t->toStdString()) : Json(); }

Json scopeJson(const SchedulerScope &s) {
    return Json::array({s.geo.toStdString(), s.asn.toStdString(), s.platform.toStdString(), s.brand.toStdString(),
                        s.cohort.toStdString()});
}

}  // namespace

SchedulerRuntime::SchedulerRuntime(SchedulerCoreInstaller::EngineCall call, std::function<void()> onStatusChanged)
    : _installer(std::move(call)), _onStatusChanged(std::move(onStatusChanged)) {}

SchedulerRuntime::~SchedulerRuntime() = default;

// The new value is stored before the callback runs, so a listener that asks for status() gets it.
// Setting the same status again notifies nobody.
void SchedulerRuntime::setStatus(const QString &status) {
    if (status == _status) return;
    _status = status;
    if (_onStatusChanged) _onStatusChanged();
}

// The installed revision and snapshot id may stay behind, because they are compared only while a
// policy is held.
void SchedulerRuntime::forgetInstalled() {
    _installedPolicy.reset();
    _installedRules.clear();
    _installedGeneration.reset();
}

// Forgets what was known of the engine and refuses updates until coreReady(). Raising the update
// number makes a run that is still waiting end as "superseded", so it cannot publish rules for an
// engine that has since been stopped.
void SchedulerRuntime::invalidateCore() {
    _engineReady = false;
    if (_expiryTimer) _expiryTimer->stop();
    _installer.invalidate();
    ++_updateGeneration;
    _lastResult.reset();
    _requestKey.reset();
    _identityKey.reset();
    _coreContext.reset();
    _lastDigest.reset();
    _lastRevision = 0;
    _lastCoreExpiry.reset();
    forgetInstalled();
    setStatus(u"core_unconfirmed"_s);
}

void SchedulerRuntime::coreReady() {
    _engineReady = true;
    // Without this an update with unchanged inputs would be answered from the last result and
    // never reach the new engine.
    _requestKey.reset();
}

std::optional<SchedulerNodeRule> SchedulerRuntime::ruleForProxy(const QString &proxy) const {
    if (_status != u"installed"_s || !_installedPolicy) return std::nullopt;
    SchedulerPolicyState &policy = *_installedPolicy;
    // The policy object is shared with the session, which may ingest a newer revision into it or
    // invalidate it at any time. If revision 7 was installed and the object now holds 8, no rule
    // is given until an update has installed 8.
    if (policy.status() != u"active"_s || policy.revision() != _installedRevision ||
        policy.snapshotId() != _installedSnapshotId)
        return std::nullopt;
    const auto it = _installedRules.constFind(proxy);
    if (it == _installedRules.cend()) return std::nullopt;
    return *it;
}

QCoro::Task<SchedulerInstallResult> SchedulerRuntime::update(std::optional<QString> digest, QString context,
                                                             std::optional<SchedulerIdentityManifest> manifest,
                                                             std::shared_ptr<SchedulerPolicyState> policy) {
    if (!_engineReady) co_return SchedulerInstallResult{false, u"core_unconfirmed"_s, {}, {}};

    // The last known digest serves only to clear: without a current digest the run is not active,
    // yet bindContext still needs one to name the configuration.
    const std::optional<QString> effectiveDigest = digest ? digest : _lastDigest;
    const std::optional<qint64> policyExpiry = policy ? policy->coreExpiresAtMs() : std::nullopt;
    const bool active = digest && manifest && policy && policy->status() == u"active"_s && policyExpiry;
    const qint64 revision = active ? policy->revision() : 0;
    const std::optional<qint64> expiry = active ? policyExpiry : std::nullopt;

    const Json identity =
        Json::array({context.toStdString(), textOrNull(digest), manifest ? Json(manifest->id.toStdString()) : Json(),
                     policy ? scopeJson(policy->scope()) : Json(), active});
    const QString identityKey = QString::fromStdString(identity.dump());
    // The status is part of the key because every inactive policy has revision 0 and no expiry
    // here; without it two different inactive states could look alike.
    const Json request = Json::array({identity.dump(), revision, expiry ? Json(*expiry) : Json(),
                                      policy ? Json(policy->status().toStdString()) : Json()});
    const QString requestKey = QString::fromStdString(request.dump());

    // Also catches callers that arrive while the first run is still waiting; they await its result
    // instead of starting a second installation. The copy keeps the result alive if the member is
    // reset meanwhile.
    if (_requestKey == requestKey && _lastResult) {
        const Completer<SchedulerInstallResult> last = *_lastResult;
        co_return co_await last;
    }

    _requestKey = requestKey;
    const qint64 generation = ++_updateGeneration;
    if (_expiryTimer) _expiryTimer->stop();
    forgetInstalled();

    // A higher revision alone keeps the core context; another identity, or the same revision with
    // another expiry, gets a new one. Going from 7 to 8 under one identity keeps it, while 7 with
    // a changed expiry does not. Since the identity holds the active flag, a lapsed policy always
    // moves to a fresh context.
    if (_identityKey != identityKey || (revision == _lastRevision && expiry != _lastCoreExpiry)) {
        _installer.invalidate();
        _coreContext = scheduler::randomHex16();
        _identityKey = identityKey;
    }
    _lastRevision = revision;
    _lastCoreExpiry = expiry;
    if (digest) _lastDigest = digest;

    if (!effectiveDigest) {
        setStatus(u"config_unconfirmed"_s);
        _lastResult.reset();
        co_return SchedulerInstallResult{false, u"config_unconfirmed"_s, {}, {}};
    }

    QHash<QString, SchedulerNodeRule> rules;
    QStringList blocked;
    if (active) {
        // Every binding is checked before a rule is built, so one uncovered route refuses the
        // whole policy rather than installing part of it. Dropping the request key lets the next
        // call with the same inputs check again.
        for (const auto &[proxy, id] : manifest->bindings) {
            if (!policy->coversRouteBinding(id.nodeId, id.routeId)) {
                setStatus(u"route_identity_incomplete"_s);
                _requestKey.reset();
                _lastResult.reset();
                co_return SchedulerInstallResult{false, u"route_identity_incomplete"_s, {}, {}};
            }
        }
        for (const auto &[proxy, id] : manifest->bindings) {
            const auto rule = policy->ruleForProxy(id.nodeId, id.routeId);
            // A covered proxy may have no rule; it is neither blocked nor listed.
            if (!rule) continue;
            rules.insert(proxy, *rule);
            if (rule->hardExclude) blocked.append(proxy);
        }
        // When the policy lapses the same inputs run again, find it expired and
        // withdraw the exclusions even when nothing else refreshes.
        _expiryTimer = Clock::instance().createTimer(
            [this, digest, context, manifest, policy] { runDetached(update(digest, context, manifest, policy)); });
        _expiryTimer->start(std::chrono::milliseconds(policy->remainingMilliseconds()), false);
    }

    Completer<SchedulerInstallResult> pending;
    _lastResult = pending;
    setStatus(active ? u"installing"_s : u"clearing"_s);
    const QString coreContext = *_coreContext;
    // The installer's generation is read here, after the possible invalidate() above, so the job
    // carries the current one.
    QCoro::Task<SchedulerInstallResult> job =
        active ? _installer.install(blocked, *effectiveDigest, coreContext, *expiry, _installer.generation(), revision)
               : _installer.bindContext(*effectiveDigest, coreContext, _installer.generation());
    SchedulerInstallResult r = co_await std::move(job);

    SchedulerInstallResult result = r;
    // Run 4 that wakes to find the number at 5 has lost its turn: status, rules and request key
    // now belong to the newer run and are left alone.
    if (_updateGeneration != generation) {
        result = SchedulerInstallResult{false, u"superseded"_s, {}, {}};
    } else if (r.ok && active && policy->status() == u"active"_s && policy->revision() == revision &&
               policy->coreExpiresAtMs() == expiry) {
        _installedPolicy = policy;
        _installedRevision = revision;
        _installedSnapshotId = policy->snapshotId();
        _installedRules = rules;
        _installedGeneration = r.generation;
        setStatus(u"installed"_s);
    } else if (r.ok && active) {
        _requestKey.reset();
        setStatus(u"policy_expired"_s);
        result = SchedulerInstallResult{false, u"policy_expired"_s, {}, {}};
    } else {
        // A cleared context has no rules but still records its generation, which the refresh step
        // compares before it queues a "cleared" receipt.
        _installedGeneration = r.ok ? r.generation : std::nullopt;
        setStatus(r.ok ? u"cleared"_s : r.code);
        if (!r.ok) _requestKey.reset();
    }
    // Completed last, so callers that shared this run find its status and rules already in place.
    pending.complete(result);
    co_return result;
}
