#include "widgets/status_manager.h"

#include "common/common_print.h"

#include <QQuickItem>
#include <QTimer>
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

namespace {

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
    QTimer::singleShot(0, owner, [fn]() mutable { fn.call(); });
}

QQuickItem *ViewContext::dialogHostFor(QQuickItem *context) { return nearestMarked(context, "isDialogHost"); }

QQuickItem *ViewContext::navigatorFor(QQuickItem *context) { return nearestMarked(context, "isNavigator"); }

void ViewContext::showNotifier(QQuickItem *context, const QString &text, const QVariant &actionState) {
    if (StatusManagerState *state = statusManagerOf(context)) state->message(text, actionState);
}

#include "moc_status_manager.cpp"
