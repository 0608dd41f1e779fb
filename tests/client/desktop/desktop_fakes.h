/*
 * Lets tests drive the desktop shell without a real tray, window, hotkey grabber or file dialog. A
 * test sets a fake's public fields, hands it to the code under test, pushes events in through
 * calls such as press, send, tell and clickMenuItem, then reads the recorded calls and state.
 * Fakes that answer late wait on later() and hold a token of their own Lifetime, so a call that
 * resumes after its fake is gone returns without touching it. Events go out over copies of the
 * listener lists, so a callback may subscribe or unsubscribe. The fakes share no state with one
 * another.
 */
#pragma once

// In-process stand-ins of the desktop's services. They answer on a later turn
// of the event loop, as the real ones may, and record what they were asked.

#include "common/lifetime.h"
#include "controller/shell_controller.h"
#include "platform/desktop/app_links.h"
#include "platform/services/connectivity.h"
#include "platform/desktop/file_dialogs.h"
#include "platform/desktop/hotkey_service.h"
#include "platform/services/tray_service.h"
#include "platform/desktop/window_ext_channel.h"
#include "platform/services/window_service.h"
#include "support/event_loop.h"

#include <QCoroTimer>
#include <QMap>
#include <QTimer>
#include <QList>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

#include <ostream>

// Test failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
// Joins the items without quotes, so a list of a and b prints as {a, b}. It sits outside the
// namespace, beside Qt's own types, so that GoogleTest finds it by argument-dependent lookup.
inline void PrintTo(const QStringList &list, std::ostream *out) {
    *out << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace fakes {

// Runs the event loop until the task has finished (false after the limit).
inline bool finish(QCoro::Task<> &task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // The task is captured by reference and must outlive this call. False means only that it is
    // still pending; it is not cancelled.
    return spinUntil([&task] { return task.isReady(); }, limit);
}

// One turn of the event loop.
inline QCoro::Task<> later() {
    // The timer lives in the coroutine's frame, so it survives the suspension, and it must be
    // running before it is awaited. The wait makes callers resume from the event loop rather than
    // inside their own call.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(1));
    co_await timer;
}

class TrayService final : public ::TrayService {
public:
    // Each call is recorded when it is made and takes effect on a later turn.
    QCoro::Task<> setIcon(QString assetPath) override {
        calls.push_back(QStringLiteral("icon ") + assetPath);
        // Taken before the wait, while the fake surely exists. The token is a local of the
        // coroutine, so it can be asked afterwards even if the fake, and with it every member, has
        // been destroyed.
        const Lifetime::Token life = lifetime.token();
        auto turn = later();
        co_await std::move(turn);
        if (life.ended()) co_return;  // the test ended first
        icon = assetPath;
    }
    QCoro::Task<> setToolTip(QString text) override {
        calls.push_back(QStringLiteral("tooltip ") + text);
        const Lifetime::Token life = lifetime.token();
        auto turn = later();
        co_await std::move(turn);
        if (life.ended()) co_return;  // the test ended first
        toolTip = text;
    }
    QCoro::Task<> setContextMenu(QList<TrayMenuItem> items) override {
        calls.push_back(QStringLiteral("menu"));
        const Lifetime::Token life = lifetime.token();
        auto turn = later();
        co_await std::move(turn);
        if (life.ended()) co_return;  // the test ended first
        // Ids run depth first from 1, a parent before its submenu: A with children B and C,
        // followed by D, gives A 1, B 2, C 3 and D 4. Numbering restarts with each menu, so an id
        // read from an earlier menu may name another item now.
        int next = 1;
        // A lambda cannot name itself, so it receives itself as a parameter in order to recurse.
        const auto number = [&next](auto &self, QList<TrayMenuItem> &list) -> void {
            for (TrayMenuItem &i : list) {
                i.id = next++;
                self(self, i.submenu);
            }
        };
        number(number, items);
        menu = std::move(items);
    }
    void popUpContextMenu() override { ++popUps; }
    void destroy() override { destroyed = true; }
    void addListener(TrayListener *l) override { listeners.push_back(l); }
    void removeListener(TrayListener *l) override { listeners.removeAll(l); }
    [[nodiscard]] QList<TrayMenuItem> contextMenu() const override { return menu; }
    bool clickMenuItem(int id) override {
        const TrayMenuItem *found = nullptr;
        const auto search = [&](auto &self, const QList<TrayMenuItem> &list) -> void {
            for (const TrayMenuItem &i : list) {
                if (i.id == id) found = &i;
                self(self, i.submenu);
            }
        };
        search(search, menu);
        // An unknown id or a disabled item reports false, and neither the item's callback nor any
        // listener hears of it.
        if (!found || found->disabled) return false;
        // A copy, because onClick may lead to a new menu being set, which would leave the pointer
        // into the old one dangling while the listeners are still being told.
        const TrayMenuItem item = *found;
        if (item.onClick) item.onClick();
        // The item's own callback has run by now. Walking a copy means a listener removed during
        // the loop is still called in this round.
        for (TrayListener *l : QList<TrayListener *>(listeners)) l->onTrayMenuItemClick(item);
        return true;
    }

    QString icon;
    QString toolTip;
    QList<TrayMenuItem> menu;
    QStringList calls;
    QList<TrayListener *> listeners;
    int popUps = 0;
    bool destroyed = false;

private:
    Lifetime lifetime;  // last: calls still waiting when the fake goes end at once
};

class HotkeyService final : public ::HotkeyService {
public:
    struct Held {
        HotKey hotKey;
        std::function<void()> onKeyDown;
    };
    QCoro::Task<> unregisterAll() override {
        // Raised as soon as the call is made and lowered when it answers, so a test can wait for
        // pending to reach 0. When the fake is gone the counter is left alone, since it went too.
        ++pending;
        const Lifetime::Token life = lifetime.token();
        auto turn = later();
        co_await std::move(turn);
        if (life.ended()) co_return;  // the test ended first
        --pending;
        // The old hotkeys stay held, and press still fires them, until this later turn.
        held.clear();
        ++unregisterCalls;
    }
    QCoro::Task<Result<void, HotkeyError>> registerHotKey(HotKey hotKey, std::function<void()> onKeyDown) override {
        ++pending;
        const Lifetime::Token life = lifetime.token();
        auto turn = later();
        co_await std::move(turn);
        if (life.ended())
            co_return HotkeyError{HotkeyError::Kind::taken, QStringLiteral("gone")};  // the test ended first
        --pending;
        // Looked up when the call answers, not when it is made, so a test may set refuseKey in
        // between. Only the key is compared; modifiers play no part.
        if (refuseKey && hotKey.key == *refuseKey)
            co_return HotkeyError{HotkeyError::Kind::taken,
                                  QStringLiteral("the combination is held by another program")};
        // Duplicates are not filtered: the same hotkey registered twice is held twice, and one
        // press runs both callbacks.
        held.push_back({std::move(hotKey), std::move(onKeyDown)});
        co_return Result<void, HotkeyError>::success();
    }
    // Presses every held hotkey of that key.
    void press(qint64 key) {
        // Walks a copy, since a callback may register or clear hotkeys and so change held.
        for (const Held &h : QList<Held>(held))
            if (h.hotKey.key == key && h.onKeyDown) h.onKeyDown();
    }

    QList<Held> held;
    int unregisterCalls = 0;
    int pending = 0;  // calls that have not answered yet
    std::optional<qint64> refuseKey;

private:
    Lifetime lifetime;  // last: calls still waiting when the fake goes end at once
};

// Unlike the tray and hotkey fakes, this one changes its state within the call, and its coroutines
// finish without waiting. Requests with empty bodies, such as move and setResizable, leave no
// trace.
class WindowService final : public ::WindowService {
public:
    QCoro::Task<> ready() override { co_return; }
    void setTitleBarHidden(bool) override {}
    void setMaximizable(bool m) override { maximizable = m; }
    [[nodiscard]] std::optional<QRectF> pointerWorkArea() const override { return std::nullopt; }
    [[nodiscard]] QList<DisplayInfo> displays() const override { return {}; }
    void move(QPointF) override {}
    QCoro::Task<> waitUntilReadyToShow(QSizeF, QSizeF, QSizeF) override { co_return; }
    void setMinimumSize(QSizeF) override {}
    void setMaximumSize(QSizeF) override {}
    void setResizable(bool) override {}
    void setPreventClose(bool) override {}
    // Kept for the test to call when it wants to play a close request; no method here runs it.
    void setOnCloseRequested(std::function<void()> handler) override { onClose = std::move(handler); }
    void show() override {
        visible = true;
        calls.push_back(QStringLiteral("show"));
    }
    void hide() override {
        visible = false;
        calls.push_back(QStringLiteral("hide"));
    }
    void focus() override { calls.push_back(QStringLiteral("focus")); }
    void setSkipTaskbar(bool skip) override {
        skipTaskbar = skip;
        // The text names the taskbar button, not the flag: skip set to true records "taskbar off".
        calls.push_back(skip ? QStringLiteral("taskbar off") : QStringLiteral("taskbar on"));
    }
    [[nodiscard]] bool isVisible() const override { return visible; }
    // move() does not change this, so a test that needs a position sets currentPosition itself.
    [[nodiscard]] QPointF position() const override { return currentPosition; }
    [[nodiscard]] QSizeF size() const override { return currentSize; }
    void minimize() override { calls.push_back(QStringLiteral("minimize")); }
    void maximize() override {
        // Ignored without a record while maximizable is false, which is the starting state.
        if (maximizable) maximized = true;
    }
    void unmaximize() override { maximized = false; }
    [[nodiscard]] bool isMaximized() const override { return maximized; }
    void setAlwaysOnTop(bool onTop) override { alwaysOnTop = onTop; }
    [[nodiscard]] bool isAlwaysOnTop() const override { return alwaysOnTop; }
    void startDragging() override { ++drags; }
    void addListener(WindowListener *l) override { listeners.push_back(l); }
    void removeListener(WindowListener *l) override { listeners.removeAll(l); }
    void afterNextFrame(std::function<void()> fn) override {
        // Stands for a frame with one pass through the event loop. No context object is given, so
        // fn runs even if this fake has gone by then.
        QTimer::singleShot(0, [fn = std::move(fn)] { fn(); });
    }

    // Passes an event to the listeners only; the fake's own fields stay as they are, so a test
    // that reports a maximise, say, sets maximized itself.
    template <class Fn>
    void tell(Fn fn) {
        for (WindowListener *l : QList<WindowListener *>(listeners)) fn(*l);
    }

    bool visible = false;
    bool skipTaskbar = false;
    bool maximizable = false;  // the main window is made not maximisable
    bool maximized = false;
    bool alwaysOnTop = false;
    int drags = 0;
    QPointF currentPosition;
    QSizeF currentSize{760, 760};
    QStringList calls;
    std::function<void()> onClose;
    QList<WindowListener *> listeners;
};

class WindowExtChannel final : public ::WindowExtChannel {
public:
    // A new handler replaces the old one; with none set, send drops the method.
    void setMethodCallHandler(std::function<void(const QString &)> h) override { handler = std::move(h); }
    void send(const QString &method) {
        if (handler) handler(method);
    }
    std::function<void(const QString &)> handler;
};

class AppLinks final : public ::AppLinks {
public:
    std::shared_ptr<void> subscribe(std::function<void(const QString &)> onLink) override {
        // Counts subscriptions ever made, so it does not fall when one ends; the live ones are in
        // listeners. The first id is 1, and the map delivers links in order of subscription.
        const int id = ++subscriptions;
        listeners.insert(id, std::move(onLink));
        // A shared_ptr runs its deleter even for a null pointer, so dropping the last copy of this
        // handle unsubscribes. The deleter uses this fake, which must therefore outlive the
        // handle.
        return std::shared_ptr<void>(nullptr, [this, id](void *) { listeners.remove(id); });
    }
    void send(const QString &uri) {
        for (const auto &fn : QMap<int, std::function<void(const QString &)>>(listeners)) fn(uri);
    }
    QMap<int, std::function<void(const QString &)>> listeners;
    int subscriptions = 0;
};

class FileDialogs final : public ::FileDialogs {
public:
    QCoro::Task<FileChoice> openFile(QString startFolder, QStringList nameFilters) override {
        const Lifetime::Token life = lifetime.token();
        auto turn = later();
        co_await std::move(turn);
        if (life.ended()) co_return std::optional<QString>();  // the test ended first
        // Recorded when the dialog answers, not when it is asked for, and answer is read at that
        // moment too. Filters a and b for the folder /tmp give "open /tmp a;b".
        asked.push_back(QStringLiteral("open ") + startFolder + u' ' + nameFilters.join(u';'));
        co_return std::optional<QString>(answer);  // a copy: GCC 12 moves from a member named in co_return
    }
    QCoro::Task<FileChoice> saveFile(QString startFolder, QString suggestedName) override {
        const Lifetime::Token life = lifetime.token();
        auto turn = later();
        co_await std::move(turn);
        if (life.ended()) co_return std::optional<QString>();  // the test ended first
        asked.push_back(QStringLiteral("save ") + startFolder + u' ' + suggestedName);
        co_return std::optional<QString>(answer);  // a copy: GCC 12 moves from a member named in co_return
    }
    std::optional<QString> answer;  // none: the user cancels
    QStringList asked;

private:
    Lifetime lifetime;  // last: calls still waiting when the fake goes end at once
};

class Connectivity final : public ::Connectivity {
public:
    QCoro::Task<QList<ConnectivityKind>> checkConnectivity() override { co_return QList<ConnectivityKind>(kinds); }
    std::shared_ptr<void> subscribe(std::function<void(QList<ConnectivityKind>)> onChanged) override {
        // Holds one listener at a time: a later subscription takes the place of the earlier one.
        listener = std::move(onChanged);
        return std::shared_ptr<void>(nullptr, [this](void *) { listener = {}; });
    }
    // Changing this notifies nobody; a test that wants a change reported calls listener as well.
    QList<ConnectivityKind> kinds{ConnectivityKind::wifi};
    std::function<void(QList<ConnectivityKind>)> listener;
};

// Records which of the controller's operations the shell started.
class ShellController final : public ::ShellController {
public:
    void updateStart() override { calls.push_back(QStringLiteral("updateStart")); }
    void updateMode() override { calls.push_back(QStringLiteral("updateMode")); }
    void changeMode(Mode mode) override { calls.push_back(QStringLiteral("changeMode ") + pelko::enumName(mode)); }
    void changeProxyUnifiedDebounce(const QString &g, const QString &p) override {
        // Recorded at once, with no debounce delay, as group/proxy.
        calls.push_back(QStringLiteral("changeProxy ") + g + u'/' + p);
    }
    void updateGroupsDebounce() override { calls.push_back(QStringLiteral("updateGroupsDebounce")); }
    void tryCheckIp() override { calls.push_back(QStringLiteral("tryCheckIp")); }
    void toPage(PageLabel label) override { calls.push_back(QStringLiteral("toPage ") + pelko::enumName(label)); }
    void handleBackOrExit() override { calls.push_back(QStringLiteral("handleBackOrExit")); }
    void handleExit(bool quiet) override {
        calls.push_back(quiet ? QStringLiteral("handleExit quiet") : QStringLiteral("handleExit"));
    }
    void addProfileFormURL(const QString &url) override { calls.push_back(QStringLiteral("addProfileFormURL ") + url); }
    void renderResume() override { calls.push_back(QStringLiteral("renderResume")); }
    void renderPause() override { calls.push_back(QStringLiteral("renderPause")); }
    void renderActive() override { calls.push_back(QStringLiteral("renderActive")); }
    void trackDailyActive() override { calls.push_back(QStringLiteral("trackDailyActive")); }

    QStringList calls;
    // Matches whole entries, so counting "handleExit" leaves out "handleExit quiet".
    [[nodiscard]] int count(const QString &call) const { return int(calls.count(call)); }
};

}  // namespace fakes
