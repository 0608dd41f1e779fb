#include "providers/state_container.h"

#include "common/debouncer.h"

namespace {
CellSources sourcesOf(StateContainer &c) {
    return CellSources{c.app, c.config, c.view, c.profiles, c.scripts, c.rules};
}
}  // namespace

StateContainer::StateContainer(StateContainerDeps deps, const Overrides &overrides)
    : profiles(*deps.database), scripts(*deps.database), rules(*deps.database), layout(sourcesOf(*this)),
      lookups(sourcesOf(*this), deps.systemSeedColor), groups(sourcesOf(*this), layout, lookups),
      navigation(sourcesOf(*this), layout, groups, deps.navigationItems), services(sourcesOf(*this), groups, lookups),
      setup(sourcesOf(*this), lookups), _deps(std::move(deps)) {
    if (!_deps.debouncer) _deps.debouncer = &Debouncer::instance();
    for (const Override &o : overrides) o.seed(*this);
    if (_deps.authToken) app.authTokenProvider.set(_deps.authToken());
    // Listens from the start, so no change of a setting goes unsaved.
    config.configProvider.listen(&_listeners, [this](const Config &, const Config &) { savePreferencesDebounce(); });
}

StateContainer::~StateContainer() = default;

void StateContainer::savePreferencesDebounce() {
    std::weak_ptr<int> alive = _alive;
    _deps.debouncer->call(FunctionTag::savePreferences, [this, alive] {
        if (alive.expired()) return;
        if (_deps.saveConfig) _deps.saveConfig(config.configProvider.value());
    });
}
