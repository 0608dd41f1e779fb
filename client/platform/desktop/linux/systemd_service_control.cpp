/*
 * Asks systemd about a service and starts or restarts it with administrator rights, by running
 * command line programs as child processes. runProgram underlies both query, which runs systemctl
 * without elevation, and PkexecElevation::run, which puts pkexec in front of the command.
 * installAndStart checks both programs first, then hands a single command to its Elevation.
 * Failures come back as a ServiceError whose kind tells the caller what went wrong.
 */
#include "platform/desktop/linux/systemd_service_control.h"

#include "common/task/worker.h"
#include "platform/desktop/linux/trusted_program.h"

#include <QCoroProcess>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

ServiceError error(ServiceError::Kind kind, QString message) { return ServiceError{kind, std::move(message)}; }

struct Finished {
    int exitCode = -1;
    QString output;
};

// Runs the program and waits at most `limit`; an error when it cannot start,
// crashes or does not end in time (it is killed then).
QCoro::Task<Result<Finished, ServiceError>> runProgram(QString program, QStringList arguments,
                                                       std::chrono::milliseconds limit) {
    // Held in the coroutine's frame, so the process object outlives the suspensions below.
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    // Standard error joins the output, so failure messages built from it carry what the program
    // complained about.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QIODevice::ReadOnly);
    auto started = qCoro(process.get()).waitForStarted(limit);
    if (!co_await std::move(started))
        co_return error(ServiceError::Kind::unavailable, u"cannot run "_s + program + u": "_s + process->errorString());
    // The limit starts afresh here: with 5 s, a program may take up to 5 s to start and another 5
    // s to finish.
    auto finishing = qCoro(process.get()).waitForFinished(limit);
    if (!co_await std::move(finishing)) {
        process->kill();
        // This wait blocks the calling thread, for at most one second, to let the killed process
        // be reaped before QProcess is destroyed.
        process->waitForFinished(1000);
        co_return error(ServiceError::Kind::timedOut, program + u" did not finish in time"_s);
    }
    if (process->exitStatus() != QProcess::NormalExit)
        co_return error(ServiceError::Kind::failed, program + u" ended abnormally"_s);
    co_return Finished{process->exitCode(), QString::fromUtf8(process->readAll())};
}

}  // namespace

std::optional<ServiceQuery> parseSystemdShow(const QString &output) {
    std::optional<QString> load, active;
    for (const QString &line : output.split(u'\n')) {
        const QString l = line.trimmed();
        // 10 and 12 are the lengths of the two prefixes with their equals signs. Matching by name
        // makes the order of the lines irrelevant.
        if (l.startsWith(u"LoadState="_s)) load = l.mid(10);
        else if (l.startsWith(u"ActiveState="_s)) active = l.mid(12);
    }
    if (!load || !active) return std::nullopt;
    // systemctl show reports an unknown unit through LoadState, so this is an answer, not an
    // error. A loaded unit that is activating or failed gives {true, false}.
    if (*load == u"not-found"_s) return ServiceQuery{false, false};
    return ServiceQuery{true, *active == u"active"_s};
}

QCoro::Task<Result<void, ServiceError>> PkexecElevation::run(QString program, QStringList arguments) {
    const QString pkexec = QStandardPaths::findExecutable(u"pkexec"_s);
    if (pkexec.isEmpty()) co_return error(ServiceError::Kind::unavailable, u"pkexec is not installed"_s);
    QStringList argv{program};
    argv += arguments;
    // The limit also covers the time the user takes to answer the password prompt.
    auto running = runProgram(pkexec, argv, limit);
    const Result<Finished, ServiceError> finished = co_await std::move(running);
    if (!finished) co_return finished.error();
    // 126: the prompt was dismissed; 127: not authorised.
    const int code = finished->exitCode;
    if (code == 0) co_return Result<void, ServiceError>::success();
    if (code == 126 || code == 127)
        co_return error(ServiceError::Kind::refused, u"administrator rights were refused"_s);
    co_return error(ServiceError::Kind::failed, program + u" failed with exit code "_s + QString::number(code) +
                                                    u": "_s + finished->output.trimmed());
}

SystemdServiceControl::SystemdServiceControl(Elevation &elevation, SystemdServiceOptions options)
    : _elevation(elevation), _options(std::move(options)) {}

QCoro::Task<Result<ServiceQuery, ServiceError>> SystemdServiceControl::query() {
    const QString systemctl = QStandardPaths::findExecutable(u"systemctl"_s);
    if (systemctl.isEmpty()) co_return error(ServiceError::Kind::unavailable, u"systemctl is not installed"_s);
    auto running = runProgram(systemctl, {u"show"_s, u"--property=LoadState,ActiveState"_s, _options.unit}, queryLimit);
    const Result<Finished, ServiceError> finished = co_await std::move(running);
    if (!finished) co_return finished.error();
    const auto parsed = parseSystemdShow(finished->output);
    // Exit code 0 is not enough: output that lacks either property is a failure, rather than a
    // service reported as absent.
    if (finished->exitCode != 0 || !parsed)
        co_return error(ServiceError::Kind::failed, u"systemctl show: "_s + finished->output.trimmed());
    co_return *parsed;
}

QCoro::Task<Result<void, ServiceError>> SystemdServiceControl::installAndStart(bool replace) {
    const SystemdServiceOptions o = _options;
    // The real paths that were checked are the ones handed to the manager.
    auto checking = pelko::task::runInWorker([o]() -> Result<QStringList> {
        const Result<QString> host = verifyTrustedProgram(o.hostPath, o.hostSha256);
        if (host.isError()) return Result<QStringList>::error(host.message);
        const Result<QString> helper = verifyTrustedProgram(o.helperPath, o.helperSha256);
        if (helper.isError()) return Result<QStringList>::error(helper.message);
        return Result<QStringList>::success({*host, *helper});
    });
    const Result<QStringList> trusted = co_await std::move(checking);
    // Nothing is run with administrator rights, a restart included, unless both checks succeeded.
    if (trusted.isError()) co_return error(ServiceError::Kind::untrusted, trusted.message);

    if (replace) {
        const QString systemctl = QStandardPaths::findExecutable(u"systemctl"_s);
        if (systemctl.isEmpty()) co_return error(ServiceError::Kind::unavailable, u"systemctl is not installed"_s);
        auto restarting = _elevation.run(systemctl, {u"restart"_s, o.unit});
        co_return co_await std::move(restarting);
    }
    const QString systemdRun = QStandardPaths::findExecutable(u"systemd-run"_s);
    if (systemdRun.isEmpty()) co_return error(ServiceError::Kind::unavailable, u"systemd-run is not installed"_s);
    // systemd-run makes a transient unit, so no unit file is installed. --collect has it unloaded
    // even after a failure, which frees the name for the next start; the bare -- ends
    // systemd-run's own options.
    auto starting =
        _elevation.run(systemdRun, {u"--unit="_s + o.unit, u"--collect"_s, u"--description=Pelko VPN helper service"_s,
                                    u"--"_s, o.hostPath, o.helperPath});
    co_return co_await std::move(starting);
}
