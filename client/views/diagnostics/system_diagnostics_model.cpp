/*
 * Runs the diagnostics checks one after another, keeps one result per row and offers the fixes and
 * the repair. Three flags, for checking, fixing and repairing, shut each other out: a request made
 * while one is set is dropped, not queued. A fix or repair ends by running the checks again, so
 * the rows show its effect. The page may destroy the model during a wait, so each coroutine takes
 * a lifetime token first and asks it before touching a member again.
 */
#include "views/diagnostics/system_diagnostics_model.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/detached_task.h"
#include "common/future_ext.h"
#include "views/dashboard/selector/connection_trouble_model.h"
#include "views/diagnostics/diagnostics_probes.h"
#include "views/diagnostics/diagnostics_texts.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// What a wait yields when its time limit passes: the same false as a failed probe.
bool timedOut() { return false; }

// A fix that yields nothing, as an outcome the time limit can stand in for.
QCoro::Task<bool> finished(QCoro::Task<> task) {
    co_await std::move(task);
    co_return true;
}

QString fixLabel(DiagFix fix) {
    switch (fix) {
    case DiagFix::none:
        break;
    case DiagFix::reconnect:
        return repairStr().reconnect;
    case DiagFix::optimize:
        return diagTr(diag_text::optimize);
    case DiagFix::refresh:
        return diagTr(diag_text::refresh);
    }
    // An empty label stands for a row with no fix.
    return {};
}

}  // namespace

// Each row starts as a default result, in the checking state, so rows() has a full list before the
// first run.
SystemDiagnosticsModel::SystemDiagnosticsModel(DiagnosticsProbes &probes, DiagnosticsLimits limits, QObject *parent)
    : QObject(parent), _probes(probes), _limits(limits), _rows(keys().size()) {}

SystemDiagnosticsModel::~SystemDiagnosticsModel() = default;

// The order here is the order of the rows, and a key's position is its index in _rows. A new key
// also needs a title in rowTitle(), because rows() uses that pointer without a null check.
const QStringList &SystemDiagnosticsModel::keys() {
    static const QStringList list{u"net"_s, u"gw"_s, u"cf"_s, u"table"_s, u"login"_s, u"sub"_s, u"core"_s, u"clock"_s};
    return list;
}

// Titles and fix labels are translated at each read, but details were translated when their check
// ran. After a language change the details stay as they were until the checks run again.
QVariantList SystemDiagnosticsModel::rows() const {
    QVariantList out;
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        const QString &key = keys().at(i);
        const DiagResult &row = _rows.at(i);
        out.append(QVariantMap{{u"key"_s, key},
                               {u"title"_s, diagTr(*diag_text::rowTitle(key))},
                               {u"state"_s, diagStateName(row.state)},
                               {u"detail"_s, row.detail},
                               {u"fixLabel"_s, fixLabel(row.fix)}});
    }
    return out;
}

QString SystemDiagnosticsModel::title() const { return repairStr().diagnostics; }
QString SystemDiagnosticsModel::recheckText() const { return diagTr(diag_text::recheck); }
QString SystemDiagnosticsModel::reconnectText() const { return repairStr().reconnect; }
QString SystemDiagnosticsModel::reconnectingText() const { return repairStr().reconnecting; }

DiagResult SystemDiagnosticsModel::result(const QString &key) const {
    const qsizetype at = keys().indexOf(key);
    // An unknown key gives a default result, whose fix is none, so runFix() stops there.
    return at < 0 ? DiagResult{} : _rows.at(at);
}

void SystemDiagnosticsModel::recheck() { runDetached(runAll()); }
void SystemDiagnosticsModel::fix(const QString &key) { runDetached(runFix(key)); }
void SystemDiagnosticsModel::repair() { runDetached(runRepair()); }

void SystemDiagnosticsModel::set(const QString &key, DiagResult result) {
    const qsizetype at = keys().indexOf(key);
    // An equal result sends no signal, which spares the page a rebuild of its rows.
    if (at < 0 || _rows.at(at) == result) return;
    _rows[at] = std::move(result);
    Q_EMIT rowsChanged();
}

// Takes the address of one of the three flags, which share a single change signal.
void SystemDiagnosticsModel::setBusy(bool *flag, bool on) {
    if (*flag == on) return;
    *flag = on;
    Q_EMIT busyChanged();
}

QCoro::Task<bool> SystemDiagnosticsModel::limited(QCoro::Task<bool> task, std::chrono::milliseconds limit,
                                                  QString what) {
    // The wait stays inside the try block so that an exception from the task is logged and becomes
    // false, like a timeout. No member is used after the wait, so this may resume once the model
    // is gone.
    try {
        auto bounded = FutureExt::withTimeout<bool>(std::move(task), limit, timedOut);
        co_return co_await std::move(bounded);
    } catch (...) {
        logCaught(u"diagnostics: "_s + what);
    }
    co_return false;
}

QCoro::Task<> SystemDiagnosticsModel::runAll() {
    // A fix or the repair runs the checks itself once it is done.
    if (_running || _fixing || _repairing) co_return;
    // Taken before the first wait: afterwards the model may no longer exist, and only the token, a
    // local, can tell.
    const Lifetime::Token life = _lifetime.token();
    setBusy(&_running, true);
    // Puts all rows back to checking under one signal, so no result of the previous run stays on
    // screen beside new ones.
    _rows = QList<DiagResult>(keys().size());
    Q_EMIT rowsChanged();

    co_await checkNet();
    if (life.ended()) co_return;
    co_await checkGateway();
    if (life.ended()) co_return;
    // These three read stored state and need no wait. They come after the gateway check, so they
    // see whatever it has changed.
    checkCf();
    checkTable();
    checkLogin();
    co_await checkSub();
    if (life.ended()) co_return;
    set(u"core"_s, diag_check::core(_probes.coreStatus()));
    set(u"clock"_s, diag_check::clock(_probes.clockOffsetMs()));
    // Reached only while the model lives; the early returns above leave the flag alone because it
    // is gone with the model.
    setBusy(&_running, false);
}

// Within runAll() the reset to checking changes nothing, as the rows were just cleared. The check
// then reports online only if the probe says so within its limit.
QCoro::Task<> SystemDiagnosticsModel::checkNet() {
    const Lifetime::Token life = _lifetime.token();
    set(u"net"_s, {});
    const bool online = co_await limited(_probes.probeInternet(), _limits.internet, u"internet probe"_s);
    if (life.ended()) co_return;
    set(u"net"_s, diag_check::net(online));
}

QCoro::Task<> SystemDiagnosticsModel::checkGateway() {
    const Lifetime::Token life = _lifetime.token();
    set(u"gw"_s, {});
    // The endpoint is read after this answer and only if there was one, so a failed check shows no
    // address from an earlier success.
    const bool answered = co_await limited(_probes.checkGateway(), _limits.gateway, u"gateway check"_s);
    if (life.ended()) co_return;
    set(u"gw"_s, diag_check::gateway(answered, answered ? _probes.lastControlEndpoint() : std::nullopt));
}

void SystemDiagnosticsModel::checkCf() { set(u"cf"_s, diag_check::cf(_probes.cfPick(), Clock::instance().now())); }

void SystemDiagnosticsModel::checkTable() { set(u"table"_s, diag_check::table(_probes.listVersion())); }

void SystemDiagnosticsModel::checkLogin() { set(u"login"_s, diag_check::login(_probes.session())); }

QCoro::Task<> SystemDiagnosticsModel::checkSub() {
    // Without a session the row gets its final state at once and no request is sent.
    if (!_probes.session().active) {
        set(u"sub"_s, diag_check::subscriptionWithoutSession());
        co_return;
    }
    const Lifetime::Token life = _lifetime.token();
    set(u"sub"_s, {});
    const bool fetched = co_await limited(_probes.fetchSubscription(), _limits.subscription, u"subscription fetch"_s);
    if (life.ended()) co_return;
    set(u"sub"_s, diag_check::subscription(fetched));
}

QCoro::Task<> SystemDiagnosticsModel::runFix(QString key) {
    if (_running || _fixing || _repairing) co_return;
    // Read before anything runs, since the later runAll() wipes the rows and the fix with them.
    const DiagFix kind = result(key).fix;
    if (kind == DiagFix::none) co_return;
    const Lifetime::Token life = _lifetime.token();
    setBusy(&_fixing, true);
    // The outcome of each fix is dropped on purpose: a failure is logged in limited(), and the new
    // run of checks shows whether it helped.
    switch (kind) {
    case DiagFix::none:
        break;
    case DiagFix::reconnect:
        co_await limited(_probes.repairConnection(), _limits.repair, u"repair"_s);
        break;
    case DiagFix::optimize:
        co_await limited(finished(_probes.optimizeCloudflare()), _limits.optimize, u"address pick"_s);
        break;
    case DiagFix::refresh:
        co_await limited(finished(_probes.refreshEndpoints()), _limits.refresh, u"endpoint refresh"_s);
        break;
    }
    if (life.ended()) co_return;
    // Must come before runAll(), which returns at once while any of the three flags is set.
    setBusy(&_fixing, false);
    co_await runAll();
}

QCoro::Task<> SystemDiagnosticsModel::runRepair() {
    if (_running || _fixing || _repairing) co_return;
    const Lifetime::Token life = _lifetime.token();
    setBusy(&_repairing, true);
    const bool ok = co_await limited(_probes.repairConnection(), _limits.repair, u"repair"_s);
    if (life.ended()) co_return;
    // Cleared before the signal, so a handler that reads the state finds the repair over, and so
    // that runAll() below is let through.
    setBusy(&_repairing, false);
    Q_EMIT repairFinished(ok, ok ? repairStr().restored : repairStr().stillFailing);
    // Asked a second time because a handler of the signal may have destroyed the model.
    if (life.ended()) co_return;
    co_await runAll();
}

#include "moc_system_diagnostics_model.cpp"
