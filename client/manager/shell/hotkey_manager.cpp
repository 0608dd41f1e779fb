/*
 * Passes every change of the grabs through one loop. The settings listener and setSuspended() both
 * call updateHotKeys(), which stores the wanted list and numbers the request; drain() takes lists
 * until none is waiting, and apply() releases the old grabs and registers the new ones. _applied
 * holds the number reached, and settled wakes the callers waiting for theirs. Both coroutines test
 * a Lifetime token before they store results, since the manager may be gone by then.
 */
#include "manager/shell/hotkey_manager.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "providers/state_container.h"

#include <QCoroSignal>
#include <QUuid>

using namespace Qt::StringLiterals;

HotKeyManager::HotKeyManager(Deps deps, QObject *parent) : QObject(parent), _deps(std::move(deps)) {
    auto &cell = _deps.container.config.hotKeyActionsProvider;
    // The list in force from the start, then every change of its content.
    const auto current = cell.value();
    runDetached(updateHotKeys(current ? *current : QList<HotKeyAction>{}));
    cell.listen(this, [this](const Shared<QList<HotKeyAction>> &prev, const Shared<QList<HotKeyAction>> &next) {
        const QList<HotKeyAction> before = prev ? *prev : QList<HotKeyAction>{};
        const QList<HotKeyAction> after = next ? *next : QList<HotKeyAction>{};
        // A change made while suspended is not lost: setSuspended(false) reads the stored list
        // again.
        if (before != after && !_suspended) runDetached(updateHotKeys(after));
    });
}

void HotKeyManager::setSuspended(bool suspended) {
    if (suspended == _suspended) return;
    _suspended = suspended;
    const auto list = _deps.container.config.hotKeyActionsProvider.value();
    runDetached(updateHotKeys(suspended || !list ? QList<HotKeyAction>{} : *list));
}

HotKeyManager::~HotKeyManager() {
    // The grabs go with the view that made them.
    runDetached(_deps.service.unregisterAll());
}

QCoro::Task<> HotKeyManager::updateHotKeys(QList<HotKeyAction> list) {
    _pending = std::move(list);
    const quint64 mine = ++_requested;
    if (!_running) runDetached(drain());
    // If requests 2 and 3 arrive while 1 is being applied, list 3 overwrites list 2 and _applied
    // goes from 1 to 3, which satisfies all three callers. A drain that finishes at once has
    // already emitted settled, so the number is tested before waiting.
    while (_applied < mine) {
        auto signal = qCoro(this, &HotKeyManager::settled);
        co_await std::move(signal);
    }
}

QCoro::Task<> HotKeyManager::drain() {
    _running = true;
    const Lifetime::Token life = _lifetime.token();
    while (_pending) {
        QList<HotKeyAction> next = *std::exchange(_pending, std::nullopt);
        // Read with no suspension after the list is taken, so the number belongs to that list.
        const quint64 sequence = _requested;
        auto applying = apply(std::move(next));
        co_await std::move(applying);
        if (life.ended()) co_return;
        _applied = sequence;
    }
    // Cleared before the signal, so a request made by a listener starts a new drain.
    _running = false;
    Q_EMIT settled();
}

QCoro::Task<> HotKeyManager::apply(QList<HotKeyAction> list) {
    const Lifetime::Token life = _lifetime.token();
    QStringList errors;
    try {
        auto releasing = _deps.service.unregisterAll();
        co_await std::move(releasing);
        for (const HotKeyAction &binding : list) {
            // An incomplete binding is skipped silently and does not count as an error.
            if (!binding.key || binding.modifiers.isEmpty()) continue;
            HotKey hotKey{QUuid::createUuid().toString(QUuid::WithoutBraces), *binding.key, binding.modifiers.values()};
            const HotAction action = binding.action;
            // The callback carries the token because the release in the destructor is
            // asynchronous, and a key press may still arrive after the manager is gone.
            auto registering = _deps.service.registerHotKey(std::move(hotKey), [this, life, action] {
                if (!life.ended() && _deps.onAction) _deps.onAction(action);
            });
            const auto result = co_await std::move(registering);
            if (!result) {
                const QString text = pelko::enumName(action) + u": "_s + result.error().message;
                CommonPrint::instance().log(u"hotkey not registered: "_s + text, LogLevel::warning);
                errors.push_back(text);
            }
        }
    } catch (...) {
        reportCaught(u"hotkey update"_s);
        errors.push_back(currentExceptionText());
    }
    if (life.ended()) co_return;
    if (errors != _errors) {
        _errors = errors;
        Q_EMIT errorsChanged();
    }
}

#include "moc_hotkey_manager.cpp"
