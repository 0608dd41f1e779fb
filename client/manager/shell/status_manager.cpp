/*
 * Shows queued messages one at a time. message() appends and calls processQueue(), which takes the
 * oldest, starts its timer and holds the slot through _isShowing. When the time runs out, or the
 * shown message is cancelled or its action chosen, removeMessage() frees the slot and calls
 * processQueue() for the next.
 */
#include "manager/shell/status_manager.h"

#include "common/clock.h"
#include "common/common_print.h"

#include <QTimer>

using namespace Qt::StringLiterals;

StatusMessages::StatusMessages(QObject *parent) : QObject(parent) {}

StatusMessages::~StatusMessages() = default;

QString StatusMessages::currentActionLabel() const {
    const CommonMessage *m = current();
    return m && m->actionState ? m->actionState->label : QString();
}

void StatusMessages::message(const QString &text, std::optional<MessageAction> action) {
    _messageQueue.push_back(CommonMessage::create(text, std::move(action)));
    CommonPrint::instance().log(u"message: "_s + text);
    processQueue();
}

void StatusMessages::processQueue() {
    if (_isShowing || _messageQueue.isEmpty()) return;
    _isShowing = true;
    const CommonMessage next = _messageQueue.takeFirst();
    _shownMessages.push_back(next);
    auto timer = Clock::instance().createTimer([this, id = next.id] {
        // Out of the timer's own call: removing the message destroys the timer.
        QTimer::singleShot(0, this, [this, id] { removeMessage(id); });
    });
    timer->start(next.duration, false);
    _messageTimers[next.id] = std::move(timer);
    Q_EMIT currentChanged();
}

void StatusMessages::removeMessage(const QString &id) {
    _messageTimers.erase(id);
    _shownMessages.removeIf([&id](const CommonMessage &m) { return m.id == id; });
    _isShowing = false;
    Q_EMIT currentChanged();
    processQueue();
}

void StatusMessages::cancelMessage(const QString &id) {
    _messageQueue.removeIf([&id](const CommonMessage &m) { return m.id == id; });
    // A timer exists only for a message already shown. Without this test, cancelling one that is
    // still queued would free the slot while another is on display.
    if (_messageTimers.count(id) != 0) removeMessage(id);
}

void StatusMessages::runAction(const QString &id) {
    const CommonMessage *m = current();
    if (!m || m->id != id || !m->actionState) return;
    // Copied first, because cancelMessage() removes the message that `m` points to.
    const MessageAction action = *m->actionState;
    cancelMessage(id);
    if (action.action.isSet()) action.action();
}

#include "moc_status_manager.cpp"
