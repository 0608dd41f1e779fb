/*
 * Turns a start-up AppState and a Config into two lists of seeds. A seed is a closure that holds
 * one value and two member pointers; given a container, it follows the pointers to a cell and sets
 * the value there. Nothing here needs a container to exist: StateContainer's constructor runs the
 * joined list in order, the application cells before the settings cells.
 */
#include "providers/overrides.h"

#include "providers/state_container.h"

#include <type_traits>

namespace {
// T comes from the cell alone, because type_identity_t keeps `value` out of the deduction; a field
// of another type is converted at the call or fails to compile. Cell must come out the same from
// `group` and `cell`, so a cell cannot be paired with the wrong group. `name` is kept as a bare
// pointer and must outlive the seed, as the literals below do.
template <class T, class Cell>
Override seed(const char *name, Cell StateContainer::*group, StateCell<T> Cell::*cell, std::type_identity_t<T> value) {
    // The closure owns its value and passes it to set() as a const, so running the seed does not
    // use it up and the same list can seed several containers.
    return Override{name,
                    [group, cell, value = std::move(value)](StateContainer &c) { ((c.*group).*cell).set(value); }};
}
}  // namespace

// The delay map, the groups and the providers are plain values in AppState while their cells hold
// a Shared one, so each build wraps a fresh copy.
Overrides buildAppStateOverrides(const AppState &s) {
    using A = AppCells;
    // A pointer to a data member: it names the group inside whatever container the seed is later
    // given.
    constexpr auto app = &StateContainer::app;
    return {
        seed("initProvider", app, &A::initProvider, s.isInit),
        seed("backBlockProvider", app, &A::backBlockProvider, s.backBlock),
        seed("currentPageLabelProvider", app, &A::currentPageLabelProvider, s.pageLabel),
        seed("sortNumProvider", app, &A::sortNumProvider, s.sortNum),
        seed("viewSizeProvider", app, &A::viewSizeProvider, s.viewSize),
        seed("sideWidthProvider", app, &A::sideWidthProvider, s.sideWidth),
        seed("delayDataSourceProvider", app, &A::delayDataSourceProvider, makeShared<DelayMap>(s.delayMap)),
        seed("groupsProvider", app, &A::groupsProvider, makeShared<QList<Group>>(s.groups)),
        seed("checkIpNumProvider", app, &A::checkIpNumProvider, s.checkIpNum),
        seed("systemBrightnessProvider", app, &A::systemBrightnessProvider, s.brightness),
        seed("runTimeProvider", app, &A::runTimeProvider, s.runTime),
        seed("providersProvider", app, &A::providersProvider, makeShared<QList<ExternalProvider>>(s.providers)),
        seed("localIpProvider", app, &A::localIpProvider, s.localIp),
        seed("requestsProvider", app, &A::requestsProvider, s.requests),
        seed("versionProvider", app, &A::versionProvider, s.version),
        seed("logsProvider", app, &A::logsProvider, s.logs),
        seed("trafficsProvider", app, &A::trafficsProvider, s.traffics),
        seed("totalTrafficProvider", app, &A::totalTrafficProvider, s.totalTraffic),
        seed("realTunEnableProvider", app, &A::realTunEnableProvider, s.realTunEnable),
        seed("systemUiOverlayStyleStateProvider", app, &A::systemUiOverlayStyleStateProvider, s.systemUiOverlayStyle),
        seed("coreStatusProvider", app, &A::coreStatusProvider, s.coreStatus),
    };
}

// The document is read only during this call, so the caller may change or drop it afterwards. Only
// the hot keys need wrapping for a shared cell.
Overrides buildConfigOverrides(const Config &c) {
    using C = ConfigCells;
    constexpr auto config = &StateContainer::config;
    return {
        seed("appSettingProvider", config, &C::appSettingProvider, c.appSettingProps),
        seed("windowSettingProvider", config, &C::windowSettingProvider, c.windowProps),
        seed("vpnSettingProvider", config, &C::vpnSettingProvider, c.vpnProps),
        seed("networkSettingProvider", config, &C::networkSettingProvider, c.networkProps),
        seed("themeSettingProvider", config, &C::themeSettingProvider, c.themeProps),
        seed("currentProfileIdProvider", config, &C::currentProfileIdProvider, c.currentProfileId),
        seed("davSettingProvider", config, &C::davSettingProvider, c.davProps),
        seed("overrideDnsProvider", config, &C::overrideDnsProvider, c.overrideDns),
        seed("hotKeyActionsProvider", config, &C::hotKeyActionsProvider,
             makeShared<QList<HotKeyAction>>(c.hotKeyActions)),
        seed("proxiesStyleSettingProvider", config, &C::proxiesStyleSettingProvider, c.proxiesStyleProps),
        seed("patchClashConfigProvider", config, &C::patchClashConfigProvider, c.patchClashConfig),
    };
}
