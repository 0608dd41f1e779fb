/*
 * Runs the one-at-a-time message line and finds the items that serve a given place in the item
 * tree. A message enters the queue, processQueue moves it to the shown list and starts its timer,
 * and removeMessage clears it and pulls the next, whether the timer ran out or the message was
 * cancelled. ViewContext keeps no state: its lookups climb the parent chain from the item they are
 * given.
 */
#include "widgets/status_manager.h"

#include "common/common_print.h"

#include <QJSEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

StatusManagerState::StatusManagerState(QObject *parent) : QObject(parent) {}

void StatusManagerState::setFloatBelow(qreal y) {
    // qFuzzyCompare is relative and unreliable near 0, the resting value, so both sides are
    // shifted by 1.
    if (qFuzzyCompare(_floatBelow + 1, y + 1)) return;
    _floatBelow = y;
    Q_EMIT floatBelowChanged();
}

void StatusManagerState::setFloatHeight(qreal height) {
    if (qFuzzyCompare(_floatHeight + 1, height + 1)) return;
    _floatHeight = height;
    Q_EMIT floatHeightChanged();
}

StatusManagerState::~StatusManagerState() = default;

QString StatusManagerState::currentActionLabel() const {
    const CommonMessage *m = current();
    return m && m->actionState ? m->actionState->label : QString();
}

void StatusManagerState::message(const QString &text, std::optional<MessageAction> action) {
    _messageQueue.push_back(CommonMessage::create(text, std::move(action)));
    CommonPrint::instance().log(QStringLiteral("message: ") + text);
    // Only the pending count changes here; when nothing is showing, processQueue sends the signal
    // itself.
    if (_isShowing) Q_EMIT currentChanged();  // the waiting count
    processQueue();
}

void StatusManagerState::processQueue() {
    // Keeps at most one message on screen; the flag stays set until removeMessage clears it.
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

void StatusManagerState::removeMessage(const QString &id) {
    _messageTimers.erase(id);
    _shownMessages.removeIf([&id](const CommonMessage &m) { return m.id == id; });
    // Must be cleared before processQueue, which would otherwise return at once and leave the
    // queue stuck. Listeners see a moment with nothing showing before the next message arrives.
    _isShowing = false;
    Q_EMIT currentChanged();
    processQueue();
}

void StatusManagerState::cancelMessage(const QString &id) {
    _messageQueue.removeIf([&id](const CommonMessage &m) { return m.id == id; });
    // A timer exists only for a message that has left the queue, so one still waiting is dropped
    // without disturbing the screen.
    if (_messageTimers.count(id) != 0) removeMessage(id);
}

void StatusManagerState::runAction(const QString &id) {
    const CommonMessage *m = current();
    if (!m || m->id != id || !m->actionState) return;
    // Copied because cancelMessage removes the message that m points into.
    const MessageAction action = *m->actionState;
    cancelMessage(id);
    if (action.action.isSet()) action.action();
}

namespace {

StatusManagerState *ownStatusManager(QQuickItem *item) {
    auto *found = item->property("statusManagerState").value<StatusManagerState *>();
    // Handed to a script by an invokable: without this, a parentless one (the
    // shell's) would become the script engine's, and its collector's to delete.
    if (found) QJSEngine::setObjectOwnership(found, QJSEngine::CppOwnership);
    return found;
}

}  // namespace

StatusManagerState *ViewContext::statusManagerOf(QQuickItem *context) {
    for (QQuickItem *item = context; item; item = item->parentItem())
        if (StatusManagerState *found = ownStatusManager(item)) return found;
    // Dialogs and sheets live in the window's overlay, beside the root item
    // rather than under it.
    if (QQuickWindow *window = context ? context->window() : nullptr)
        for (QQuickItem *root : window->contentItem()->childItems())
            if (StatusManagerState *found = ownStatusManager(root)) return found;
    return nullptr;
}

QQuickItem *ViewContext::commonScaffoldState(QQuickItem *context) {
    for (QQuickItem *item = context; item; item = item->parentItem())
        if (item->property("isCommonScaffold").toBool()) return item;
    return nullptr;
}

namespace {

// Checks each level's item first, then its direct children from last to first, before climbing; a
// marked sibling therefore wins over a marked grandparent, while deeper descendants of a sibling
// are not searched.
QQuickItem *nearestMarked(QQuickItem *context, const char *marker) {
    for (QQuickItem *item = context; item; item = item->parentItem()) {
        if (item->property(marker).toBool()) return item;
        const QList<QQuickItem *> children = item->childItems();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            if ((*it)->property(marker).toBool()) return *it;
    }
    return nullptr;
}

}  // namespace

void ViewContext::later(QObject *owner, const QJSValue &fn) {
    if (!owner || !fn.isCallable()) return;
    // With owner as the timer's context, Qt drops the call if owner is destroyed first.
    QTimer::singleShot(0, owner, [fn]() mutable { fn.call(); });
}

QQuickItem *ViewContext::dialogHostFor(QQuickItem *context) { return nearestMarked(context, "isDialogHost"); }

QQuickItem *ViewContext::navigatorFor(QQuickItem *context) { return nearestMarked(context, "isNavigator"); }

// When no status manager is found, the text still reaches the log, as a warning.
void ViewContext::showNotifier(QQuickItem *context, const QString &text) {
    if (StatusManagerState *state = statusManagerOf(context)) state->message(text);
    else CommonPrint::instance().log(QStringLiteral("message without a status line: ") + text, LogLevel::warning);
}

#include "moc_status_manager.cpp"
