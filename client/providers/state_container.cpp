/*
 * Builds the container, seeds its cells, and from then on turns changes of the settings document
 * into debounced saves. A change goes through the debouncer to save(), which starts a detached
 * write that tracked() follows to its end. The count of running writes links the two to
 * flushPreferences(), which waits until it is back at zero.
 */
#include "providers/state_container.h"

#include "common/caught.h"
#include "common/debouncer.h"
#include "common/detached_task.h"

namespace {
// Called while the container is still being constructed, so it may name only the members declared
// ahead of the derived cells.
CellSources sourcesOf(StateContainer &c) {
    return CellSources{c.app, c.config, c.view, c.profiles, c.scripts, c.rules};
}
}  // namespace

// Members are built in the order of their declaration: the sources, the cells derived from them,
// then `_deps`. That is why `deps` can still be read here before it is moved from. The database is
// dereferenced at once and must not be null.
StateContainer::StateContainer(StateContainerDeps deps, const Overrides &overrides)
    : profiles(*deps.database), scripts(*deps.database), rules(*deps.database), layout(sourcesOf(*this)),
      lookups(sourcesOf(*this), deps.systemSeedColor), groups(sourcesOf(*this), layout, lookups),
      navigation(sourcesOf(*this), layout, groups, deps.navigationItems), services(sourcesOf(*this), groups, lookups),
      setup(sourcesOf(*this), lookups), _deps(std::move(deps)) {
    if (!_deps.debouncer) _deps.debouncer = &Debouncer::instance();
    // The starting values go in before the listener below is attached.
    for (const Override &o : overrides) o.seed(*this);
    // Listens from the start, so no change of a setting goes unsaved.
    config.configProvider.listen(&_listeners, [this](const Config &, const Config &) { savePreferencesDebounce(); });
}

StateContainer::~StateContainer() = default;

void StateContainer::savePreferencesDebounce() {
    const Lifetime::Token life = _lifetime.token();
    // The debouncer may outlive this container, so the token is asked before `this` is touched.
    _deps.debouncer->call(FunctionTag::savePreferences, [this, life] {
        if (!life.ended()) save();
    });
}

void StateContainer::save() {
    if (_savingStopped || !_deps.saveConfig) return;
    ++_saving;
    runDetached(tracked(_deps.saveConfig(config.configProvider.value()), _lifetime.token()));
}

// A failed write counts as finished too, so a flush never hangs on it. The token comes first in
// the test because the count belongs to the container. With two writes running, the first to end
// takes the count from 2 to 1 and returns; the second takes it to 0 and wakes the waiters.
QCoro::Task<> StateContainer::tracked(QCoro::Task<bool> saving, Lifetime::Token life) {
    try {
        (void)co_await std::move(saving);
    } catch (...) {
        logCaught(QStringLiteral("settings save failed"));
    }
    if (life.ended() || --_saving > 0) co_return;
    for (Completer<bool> &waiter : std::exchange(_idleWaiters, {})) waiter.complete(true);
}

// The flag is not reset anywhere, and save() checks it first. A write already running goes on.
void StateContainer::stopSaving() {
    _savingStopped = true;
    _deps.debouncer->cancel(FunctionTag::savePreferences);
}

QCoro::Task<> StateContainer::flushPreferences() {
    // This may begin a save, so the count is read only afterwards.
    _deps.debouncer->flush(FunctionTag::savePreferences);
    if (_saving == 0) co_return;
    Completer<bool> idle;
    _idleWaiters.push_back(idle);
    (void)co_await idle;
}
