#include "widgets/status_manager.h"

#include "common/common_print.h"

#include <QQuickItem>
#include <QUuid>

StatusManagerState::StatusManagerState(QObject *parent) : QObject(parent) {
    _timer = Clock::instance().createTimer([this] { showNext(); });
}

StatusManagerState::~StatusManagerState() = default;

void StatusManagerState::message(const QString &text, const QVariant &actionState) {
    _queue.append({QUuid::createUuid().toString(QUuid::WithoutBraces), text, displayTime, actionState});
    CommonPrint::instance().log(QStringLiteral("message: ") + text);
    if (!_showing) showNext();
    else Q_EMIT currentChanged();
}

void StatusManagerState::showNext() {
    if (_queue.isEmpty()) {
        _showing = false;
        _current = {};
    } else {
        _current = _queue.takeFirst();
        _showing = true;
        _timer->start(_current.duration, false);
    }
    Q_EMIT currentChanged();
}

StatusManagerState *ViewContext::statusManagerOf(QQuickItem *context) {
    for (QQuickItem *item = context; item; item = item->parentItem()) {
        const QVariant state = item->property("statusManagerState");
        if (auto *found = state.value<StatusManagerState *>()) return found;
    }
    return nullptr;
}

QQuickItem *ViewContext::commonScaffoldState(QQuickItem *context) {
    for (QQuickItem *item = context; item; item = item->parentItem())
        if (item->property("isCommonScaffold").toBool()) return item;
    return nullptr;
}

void ViewContext::showNotifier(QQuickItem *context, const QString &text, const QVariant &actionState) {
    if (StatusManagerState *state = statusManagerOf(context)) state->message(text, actionState);
}

#include "moc_status_manager.cpp"
