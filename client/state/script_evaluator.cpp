#include "state/script_evaluator.h"

#include "common/clock.h"
#include "common/task/worker.h"

#include <QJSEngine>
#include <QJSValue>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Shared by the worker that runs the script and the timer that stops it.
struct Watchdog {
    QMutex mutex;
    QJSEngine *engine = nullptr;
    bool expired = false;
};

QString seconds(std::chrono::milliseconds limit) {
    return QString::number(double(limit.count()) / 1000.0, 'g', 4) + u" s"_s;
}

Result<Json> run(const QString &script, const QByteArray &configText, Watchdog &watchdog,
                 std::chrono::milliseconds limit) {
    // No installExtensions: no console, no Qt object, nothing of the host.
    QJSEngine engine;
    {
        const QMutexLocker lock(&watchdog.mutex);
        if (watchdog.expired) return Result<Json>::error(u"script did not start within "_s + seconds(limit));
        watchdog.engine = &engine;
    }
    const auto release = qScopeGuard([&watchdog] {
        const QMutexLocker lock(&watchdog.mutex);
        watchdog.engine = nullptr;
    });
    const auto failure = [&watchdog, limit](const QJSValue &error) {
        const QMutexLocker lock(&watchdog.mutex);
        if (watchdog.expired) return Result<Json>::error(u"script stopped: it ran longer than "_s + seconds(limit));
        return Result<Json>::error(u"script error: "_s + error.toString());
    };

    // Taken before the script runs: the script may replace the global JSON.
    const QJSValue json = engine.globalObject().property(u"JSON"_s);
    const QJSValue parse = json.property(u"parse"_s);
    const QJSValue stringify = json.property(u"stringify"_s);

    const QJSValue evaluated = engine.evaluate(script, u"script.js"_s);
    if (evaluated.isError()) return failure(evaluated);
    const QJSValue main = engine.globalObject().property(u"main"_s);
    if (!main.isCallable()) return Result<Json>::error(u"script error: the script defines no function main"_s);

    const QJSValue argument = parse.call({QJSValue(QString::fromUtf8(configText))});
    if (argument.isError()) return failure(argument);
    const QJSValue returned = main.call({argument});
    if (returned.isError()) return failure(returned);
    if (!returned.isObject() || returned.isArray() || returned.isCallable())
        return Result<Json>::error(u"script error: main must return an object, got "_s +
                                   (returned.isUndefined() ? u"undefined"_s : returned.toString()));
    const QJSValue text = stringify.call({returned});
    if (text.isError()) return failure(text);
    if (!text.isString()) return Result<Json>::error(u"script error: the returned object cannot be written as JSON"_s);
    auto parsed = pelko::json::parse(text.toString());
    if (!parsed.value || !parsed.value->is_object())
        return Result<Json>::error(u"script error: the returned object does not read back: "_s + parsed.error);
    return Result<Json>::success(std::move(*parsed.value));
}

}  // namespace

QCoro::Task<Result<Json>> evaluateProfileScript(QString script, Json config, std::chrono::milliseconds limit) {
    if (!config.contains("proxy-providers")) config["proxy-providers"] = Json::object();
    auto watchdog = std::make_shared<Watchdog>();
    const auto timer = Clock::instance().createTimer([watchdog] {
        const QMutexLocker lock(&watchdog->mutex);
        watchdog->expired = true;
        if (watchdog->engine) watchdog->engine->setInterrupted(true);
    });
    timer->start(limit, false);
    QCoro::Task<Result<Json>> running =
        pelko::task::runInWorker([script = std::move(script), config = std::move(config), watchdog, limit] {
            const QByteArray text = pelko::json::dump(config);
            return run(script, text, *watchdog, limit);
        });
    co_return co_await std::move(running);
}
