#include "state/script_evaluator.h"

#include "common/clock.h"
#include "common/task/worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The timer of the limit (on the client's clock) tells the worker that waits
// for the runner.
struct Watchdog {
    QMutex mutex;
    bool expired = false;
};

QString seconds(std::chrono::milliseconds limit) {
    return QString::number(double(limit.count()) / 1000.0, 'g', 4) + u" s"_s;
}

// What comes back is the configuration again, changed: far more than that is
// no configuration, and reading it on would move the script's memory here.
constexpr qint64 maxOutputBytes = qint64(256) << 20;
// Each wait for the runner is this short, so the limit is seen in time.
constexpr int sliceMs = 20;

Result<Json> runInProcess(const QString &script, const QByteArray &configText, const ScriptRunner &runner,
                          Watchdog &watchdog) {
    const auto expired = [&watchdog] {
        const QMutexLocker lock(&watchdog.mutex);
        return watchdog.expired;
    };
    const auto tooLong = [&runner] {
        return Result<Json>::error(u"script stopped: it ran longer than "_s + seconds(runner.timeLimit));
    };
    // The system's own end for a runner whose client is gone: its processor
    // time, a little past the limit.
    const qint64 cpuSeconds = runner.timeLimit.count() / 1000 + 2;
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(runner.program, {QString::number(runner.memoryBytes), QString::number(cpuSeconds)});
    const auto stop = [&process] {
        process.kill();
        process.waitForFinished(2000);
    };
    if (!process.waitForStarted(5000))
        return Result<Json>::error(u"script not run: "_s + runner.program + u": "_s + process.errorString());

    const QByteArray scriptText = script.toUtf8();
    process.write(QByteArray::number(scriptText.size()) + '\n' + scriptText + configText);
    while (process.bytesToWrite() > 0) {
        if (expired()) {
            stop();
            return tooLong();
        }
        if (!process.waitForBytesWritten(sliceMs) && process.state() != QProcess::Running) break;
    }
    process.closeWriteChannel();

    QByteArray output;
    while (process.state() != QProcess::NotRunning) {
        if (expired()) {
            stop();
            return tooLong();
        }
        process.waitForFinished(sliceMs);
        output += process.readAllStandardOutput();
        if (output.size() > maxOutputBytes) {
            stop();
            return Result<Json>::error(u"script error: the returned configuration is larger than "_s +
                                       QString::number(maxOutputBytes >> 20) + u" MB"_s);
        }
    }
    output += process.readAllStandardOutput();

    const QString memory = QString::number(runner.memoryBytes >> 20) + u" MB"_s;
    // 4: the runner's processor time ran out before the client's own clock
    // passed the limit.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 4) return tooLong();
    if (process.exitStatus() == QProcess::CrashExit || process.exitCode() == 3) {
        if (expired()) return tooLong();
        return Result<Json>::error(u"script stopped: it needed more memory than the "_s + memory + u" it may use"_s);
    }
    if (process.exitCode() != 0) return Result<Json>::error(QString::fromUtf8(output));
    auto parsed = pelko::json::parse(output);
    if (!parsed.value || !parsed.value->is_object())
        return Result<Json>::error(u"script error: the returned object does not read back: "_s + parsed.error);
    return Result<Json>::success(std::move(*parsed.value));
}

}  // namespace

QString defaultScriptRunnerProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"PelkoClientScript"_s);
}

QCoro::Task<Result<Json>> evaluateProfileScript(QString script, Json config, ScriptRunner runner) {
    if (!config.contains("proxy-providers")) config["proxy-providers"] = Json::object();
    auto watchdog = std::make_shared<Watchdog>();
    const auto timer = Clock::instance().createTimer([watchdog] {
        const QMutexLocker lock(&watchdog->mutex);
        watchdog->expired = true;
    });
    timer->start(runner.timeLimit, false);
    QCoro::Task<Result<Json>> running = pelko::task::runInWorker(
        [script = std::move(script), config = std::move(config), runner = std::move(runner), watchdog] {
            const QByteArray text = pelko::json::dump(config);
            return runInProcess(script, text, runner, *watchdog);
        });
    co_return co_await std::move(running);
}
