/*
 * Sends notices to the status queue and turns each question into a coroutine that waits for its
 * answer. ask() files a completer under a new id and emits the question; answer() with that id, or
 * dismissAll() on detach or destruction, completes it and lets the asker go on.
 */
#include "manager/shell/desktop_messages.h"

#include "common/common_print.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

DesktopMessages::DesktopMessages(QObject *parent) : QObject(parent) {}

DesktopMessages::~DesktopMessages() { dismissAll(); }

void DesktopMessages::notify(const QString &text, const std::optional<MessageAction> &action) {
    if (!text.isEmpty()) _status.message(text, action);
}

QCoro::Task<std::optional<bool>> DesktopMessages::ask(MessageRequest request) {
    if (!_attached) {
        CommonPrint::instance().log(u"message not shown, no view is up: "_s + request.message, LogLevel::warning);
        co_return std::nullopt;
    }
    const int id = _nextId++;
    // Copies share one state: the answer reaches this copy after the map's is gone.
    const Completer<std::optional<bool>> waiting;
    // Filed before the signal goes out, so a view that answers during the emit already finds its
    // entry.
    _pending.emplace(id, waiting);
    const AppLocalizations texts;
    Q_EMIT questionRequested(id, request.title.value_or(texts.tip()), request.message,
                             request.cancelText.value_or(texts.cancel()), request.confirmText.value_or(texts.confirm()),
                             request.cancelable, request.dismissible.value_or(true));
    co_return co_await waiting;
}

void DesktopMessages::attachView() { _attached = true; }

void DesktopMessages::detachView() {
    _attached = false;
    dismissAll();
}

void DesktopMessages::answer(int id, const QVariant &value) {
    const auto it = _pending.find(id);
    if (it == _pending.end()) return;
    Completer<std::optional<bool>> completer = it->second;
    // Taken out before completing: the asker may go on at once and ask again, and a second answer
    // to this id finds nothing.
    _pending.erase(it);
    std::optional<bool> answer;
    if (value.typeId() == QMetaType::Bool) answer = value.toBool();
    completer.complete(answer);
}

void DesktopMessages::dismissAll() {
    // Emptied before completing, so an asker that reacts with a new question does not change the
    // map under the loop.
    auto pending = std::move(_pending);
    _pending.clear();
    for (auto &[id, completer] : pending) completer.complete(std::nullopt);
}
