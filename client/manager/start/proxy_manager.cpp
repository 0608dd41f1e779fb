/*
 * Turns each changed proxy state into one start or stop call on the platform facade, while a timer
 * compares the registry with the state and repeats the start call when they disagree. Both paths
 * launch the call as a detached task, so neither learns its result; a failure ends as a log line.
 * The last state handled is remembered, so an equal one sends nothing. The first start state also
 * launches the crash guard.
 */
#include "manager/start/proxy_manager.h"

#include "common/common_print.h"
#include "common/detached_task.h"
#include "plugins/proxy/proxy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString boolText(bool b) { return b ? u"true"_s : u"false"_s; }

// The facade's answer is not used; a failure is worth a line.
QCoro::Task<> sent(QCoro::Task<plugins::ProxyAnswer> call, QString method) {
    // Method name and task are taken by value: the coroutine is detached and outlives the caller's
    // statement.
    const plugins::ProxyAnswer answer = co_await std::move(call);
    if (!answer)
        CommonPrint::instance().log(u"[proxy] "_s + method + u" failed: "_s + answer.error(), LogLevel::warning);
}

// The last line sits behind a shared pointer, so copies of the returned function share it. Only
// consecutive repeats are dropped: A, A, B, A prints A, B, A.
std::function<void(const QString &)> defaultConsole() {
    auto last = std::make_shared<QString>();
    return [last](const QString &line) {
        if (line == *last) return;
        *last = line;
        std::fprintf(stderr, "[APP] %s\n", line.toUtf8().constData());
    };
}

// The null devices keep the detached child off the client's own streams. The error text is written
// only when the start fails.
bool spawn(const QString &program, const QStringList &arguments, QString &error) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    if (p.startDetached()) return true;
    error = p.errorString();
    return false;
}

}  // namespace

ProxyManager::ProxyManager(Watch<Derived<ProxyState>> state, ProxyManagerDeps deps, QObject *parent)
    : QObject(parent), _state(std::move(state)), _deps(std::move(deps)) {
    // The defaults must be in place before the listener and the first updateProxy below, which
    // call the console without testing it.
    if (!_deps.log) _deps.log = [](const QString &l, LogLevel level) { CommonPrint::instance().log(l, level); };
    if (!_deps.console) _deps.console = defaultConsole();
    if (_deps.guardPath.isEmpty())
        _deps.guardPath = QDir(QCoreApplication::applicationDirPath()).filePath(u"PelkoClientGuard"_s);
    if (_deps.pid == 0) _deps.pid = QCoreApplication::applicationPid();
    if (!_deps.spawnDetached) _deps.spawnDetached = spawn;

    _state->cell.listen(this, [this](const ProxyState &, const ProxyState &next) { updateProxy(next); });
    updateProxy(_state->value());

    _guardTimer = Clock::instance().createTimer([this] { runDetached(guardTick()); });
    _guardTimer->start(_deps.guardInterval, true);
}

ProxyManager::~ProxyManager() = default;

void ProxyManager::log(const QString &line, LogLevel level) const { _deps.log(line, level); }

void ProxyManager::updateProxy(const ProxyState &state) {
    // Empty until the first call, so the constructor's state is acted on whatever it holds.
    if (_last == state) return;
    _last = state;
    _deps.console(u"_updateProxy: isStart="_s + boolText(state.isStart) + u", systemProxy="_s +
                  boolText(state.systemProxy) + u", port="_s + QString::number(state.port));
    // An exit turns even a started state into a stop. Without the callback the application counts
    // as not exiting.
    const bool exiting = _deps.isExiting && _deps.isExiting();
    if (state.isStart && state.systemProxy && !exiting) {
        _deps.console(u"_updateProxy: calling startProxy on port "_s + QString::number(state.port));
        if (_deps.proxy) runDetached(sent(_deps.proxy->startProxy(int(state.port), state.bassDomain), u"StartProxy"_s));
        ensureCrashGuard(state.port);
        return;
    }
    _deps.console(u"_updateProxy: calling stopProxy"_s);
    if (_deps.proxy) runDetached(sent(_deps.proxy->stopProxy(), u"StopProxy"_s));
}

QCoro::Task<> ProxyManager::guardTick() {
    if (!_deps.readSettings) co_return;
    // A copy, so that the comparison after the wait has the tick's starting state to hold against
    // the current one.
    const ProxyState state = _state->value();
    if ((_deps.isExiting && _deps.isExiting()) || !state.isStart || !state.systemProxy) co_return;
    QCoro::Task<Result<InternetSettings, RegistryError>> reading = _deps.readSettings();
    const auto read = co_await std::move(reading);
    if (!read) {
        log(u"[proxy-guard] registry check failed: "_s + read.error().message, LogLevel::warning);
        co_return;
    }
    // What was read belongs to the state the tick began with; a change since
    // then has gone through updateProxy already.
    if (!(_state->value() == state) || (_deps.isExiting && _deps.isExiting())) co_return;
    const QString expected = SystemProxyRegistry::serverFor(int(state.port));
    if (read->enable() == 1 && read->server() == expected) co_return;
    log(u"[proxy-guard] system proxy overwritten externally (enable="_s + QString::number(read->enable()) +
        u", server=\""_s + read->server() + u"\", expected "_s + expected + u"), reclaimed"_s);
    // Goes straight to the facade: updateProxy would return early here, since the state itself has
    // not changed.
    if (_deps.proxy) runDetached(sent(_deps.proxy->startProxy(int(state.port), state.bassDomain), u"StartProxy"_s));
}

void ProxyManager::ensureCrashGuard(qint64 port) {
    if (_crashGuard) return;
    // Set before the file check, so a missing guard is logged once and not looked for again. Only
    // a failed spawn resets it, which lets the next start state try again.
    _crashGuard = true;
    const QString path = _deps.guardPath;
    if (!QFileInfo::exists(path)) {
        log(u"[crash-guard] "_s + path + u" missing, skip"_s);
        return;
    }
    QString error;
    if (!_deps.spawnDetached(path, {u"--spawn"_s, QString::number(_deps.pid), QString::number(port)}, error)) {
        _crashGuard = false;
        log(u"[crash-guard] spawn failed: "_s + error, LogLevel::warning);
        return;
    }
    log(u"[crash-guard] spawned (pid="_s + QString::number(_deps.pid) + u", port="_s + QString::number(port) + u')');
}
