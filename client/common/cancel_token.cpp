/*
 * Stops work through callbacks keyed by id, each run at most once and in the order they were
 * registered.
 */
#include "common/cancel_token.h"

#include <utility>

void CancelToken::cancel() {
    if (_cancelled) return;
    _cancelled = true;
    // A callback may drop its own registration or register another.
    auto callbacks = std::exchange(_callbacks, {});
    // An id removed from inside a callback is no longer found in the emptied map, so that callback
    // still runs.
    for (auto &[id, fn] : callbacks) fn();
}

int CancelToken::onCancel(std::function<void()> callback) {
    if (_cancelled) {
        callback();
        return 0;
    }
    const int id = _nextId++;
    _callbacks.emplace(id, std::move(callback));
    return id;
}

void CancelToken::removeCallback(int id) { _callbacks.erase(id); }
