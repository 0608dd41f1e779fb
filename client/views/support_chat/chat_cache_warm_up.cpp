/*
 * Loads the chat in a web view without a window and reports how it went. loadChatHidden makes a
 * QML engine of its own, creates the view from the text below and waits until ChatLoadWatch passes
 * the end of the first load to a Completer. That result is a string, empty for success; any other
 * text is thrown and caught in the same function, so it ends in the outcome's failure.
 * warmUpChatCache adds the log line.
 */
#include "views/support_chat/chat_cache_warm_up.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "common/completer.h"
#include "common/future_ext.h"
#include "platform/web_view/web_view_profile.h"
#include "platform/web_view/web_view_runtime.h"
#include "views/support_chat/chat_load_watch.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The view's own signals may still be on the stack when the warm-up ends, so
// the engine (which owns the view) goes at the next turn of the event loop.
struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Any status but the start counts as the end of a load, and `settled` lets only the first end
// through, so later navigations are not reported. Permission requests are refused and new windows
// ignored, as there is nobody to answer them.
constexpr const char *kHiddenChatView = R"(
import QtQuick
import QtWebEngine
WebEngineView {
    required property QtObject watch
    property bool settled: false
    onLoadingChanged: (info) => {
        if (settled || info.status === WebEngineView.LoadStartedStatus) return
        settled = true
        watch.finish(info.status === WebEngineView.LoadSucceededStatus, info.errorCode + " " + info.errorString)
    }
    onFeaturePermissionRequested: (origin, feature) => grantFeaturePermission(origin, feature, false)
    onNewWindowRequested: (request) => {}
}
)";

void logWarmUp(const QString &line) { CommonPrint::instance().log(u"[Crisp] "_s + line, LogLevel::info); }

}  // namespace

QCoro::Task<ChatWarmUpOutcome> loadChatHidden(QUrl chatUrl, ChatWarmUpLimits limits) {
    using Kind = ChatWarmUpOutcome::Kind;
    if (!WebViewRuntime::mayStart()) co_return ChatWarmUpOutcome{Kind::noRuntime, {}};
    // make_unique gives a pointer with the default deleter, so the engine is released into one
    // that deletes it later.
    std::unique_ptr<QQmlEngine, LaterDeleter> engine(std::make_unique<QQmlEngine>().release());
    // Asking for the runtime's version makes the shared profile (and loads the
    // web engine) when no page has yet.
    if (WebViewProfile::runtimeVersion(*engine).isEmpty()) co_return ChatWarmUpOutcome{Kind::noRuntime, {}};
    // The kind starts as failed, so the handlers below only have to fill in the reason.
    ChatWarmUpOutcome outcome;
    try {
        Completer<QString> loaded;
        auto watch = std::make_unique<ChatLoadWatch>();
        // Connected before the view exists, so that no end of a load can be missed.
        QObject::connect(watch.get(), &ChatLoadWatch::finished, watch.get(),
                         [loaded](const QString &failure) mutable { loaded.complete(failure); });
        QQmlComponent component(engine.get());
        component.setData(kHiddenChatView, QUrl(u"qrc:/pelko/chat_warm_up.qml"_s));
        if (!component.isReady()) throw std::runtime_error(component.errorString().toStdString());
        QObject *view = component.createWithInitialProperties(
            {{u"watch"_s, QVariant::fromValue(static_cast<QObject *>(watch.get()))},
             {u"profile"_s, QVariant::fromValue(WebViewProfile::shared(*engine))}});
        if (view == nullptr) throw std::runtime_error(component.errorString().toStdString());
        // The engine becomes the parent of both objects, so the view and its watch go when it
        // goes. Until then the unique_ptr frees the watch if creating the view throws.
        view->setParent(engine.get());
        watch->setParent(engine.get());
        watch.release();  // the engine's now
        // Set last: the load starts only once the watch and the shared profile are in place.
        view->setProperty("url", chatUrl);

        auto waitLoaded = [](Completer<QString> done) -> QCoro::Task<QString> { co_return co_await done; };
        const QString timedOut = u"no page load finished within %1 s"_s.arg(limits.firstLoad.count() / 1000.0);
        // On a timeout the result is the timedOut text, so the check below handles it like any
        // other load failure. A limit of 2500 ms reads as 2.5 s there.
        auto limited =
            FutureExt::withTimeout<QString>(waitLoaded(loaded), limits.firstLoad, [timedOut] { return timedOut; });
        const QString failure = co_await std::move(limited);
        if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
        co_await sleepFor(limits.settle);
        outcome.kind = Kind::done;
    } catch (const std::exception &e) {
        outcome.failure = QString::fromUtf8(e.what());
    } catch (...) {
        logCaught(u"[Crisp] cache warmup"_s);
        outcome.failure = u"an unknown error"_s;
    }
    // Queues the engine's deletion before the outcome goes back, after a failure as well.
    // runChatWarmUpChild counts on that order when it queues its exit.
    engine.reset();
    co_return outcome;
}

bool logChatWarmUp(const ChatWarmUpOutcome &outcome) {
    switch (outcome.kind) {
    case ChatWarmUpOutcome::Kind::done:
        logWarmUp(u"cache warmup done"_s);
        return true;
    case ChatWarmUpOutcome::Kind::noRuntime:
        return false;
    case ChatWarmUpOutcome::Kind::failed:
        logWarmUp(u"cache warmup failed (harmless): "_s + outcome.failure);
        return false;
    }
    // Each enumerator returns above; this is for a value outside the enum.
    return false;
}

QCoro::Task<bool> warmUpChatCache(QUrl chatUrl, ChatWarmUpLimits limits) {
    const ChatWarmUpOutcome outcome = co_await loadChatHidden(std::move(chatUrl), limits);
    co_return logChatWarmUp(outcome);
}
