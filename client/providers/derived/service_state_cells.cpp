/*
 * Builds five disposable derived cells that fold app, config and group state into one value per
 * listener. Each builder makes a Derived, cuts large settings down to the needed fields with
 * narrow or holds other derived cells with keep, and then gives compute a lambda that assembles
 * the result. That lambda refers to what narrow and keep returned, so the sources have to be
 * registered before compute is called.
 */
#include "providers/derived/service_state_cells.h"

#include "providers/app/app_cells.h"
#include "providers/config/config_cells.h"
#include "providers/derived/group_view_cells.h"
#include "providers/derived/lookup_cells.h"
#include "providers/derived/view_logic.h"

namespace {
template <class T>
std::unique_ptr<Derived<T>> derived() {
    return std::make_unique<Derived<T>>();
}

// The part of the engine patch that the tray shows. Two patches that differ only in their DNS
// settings give equal values here.
struct TrayPatch {
    Mode mode = Mode::rule;
    qint64 port = 0;
    bool tunEnable = false;
    bool operator==(const TrayPatch &) const = default;
};
// The few app settings the tray needs; a change to another one, such as openLogs, leaves this
// value equal to the last.
struct TraySettings {
    bool autoLaunch = false;
    std::optional<QString> locale;
    bool showTrayTitle = true;
    bool operator==(const TraySettings &) const = default;
};
// The bypass list is compared element by element, so the same domains in another order count as a
// change.
struct SystemProxy {
    bool systemProxy = false;
    QList<QString> bypassDomain;
    bool operator==(const SystemProxy &) const = default;
};
}  // namespace

ServiceStateCells::ServiceStateCells(CellSources s, GroupViewCells &groups, LookupCells &lookups)
    : proxyStateProvider(CellLife::disposable,
                         [&app = s.app, &config = s.config] {
                             auto d = derived<ProxyState>();
                             // Leaves out the route mode, which sits in the same network settings,
                             // so changing that alone yields an equal SystemProxy.
                             auto &network = d->narrow<SystemProxy>([&config]() -> SystemProxy {
                                 const NetworkProps n = config.networkSettingProvider.value();
                                 return SystemProxy{n.systemProxy, n.bypassDomain};
                             });
                             auto &port = d->narrow<qint64>(
                                 [&config]() -> qint64 { return config.patchClashConfigProvider.value().mixedPort; });
                             // Keeps only whether a run time exists. Going from none to 1000 flips
                             // the flag, while going from 1000 to 2000 leaves it true.
                             auto &started =
                                 d->narrow<bool>([&app]() -> bool { return app.runTimeProvider.value().has_value(); });
                             d->compute([&network, &port, &started]() -> ProxyState {
                                 const SystemProxy n = network.value();
                                 return ProxyState{started.value(), n.systemProxy, n.bypassDomain, port.value()};
                             });
                             return d;
                         }),
      trayStateProvider(
          CellLife::disposable,
          [&app = s.app, &config = s.config, &groups, &lookups] {
              auto d = derived<TrayState>();
              auto &patch = d->narrow<TrayPatch>([&config]() -> TrayPatch {
                  const ClashConfig &p = config.patchClashConfigProvider.value();
                  return TrayPatch{p.mode, p.mixedPort, p.tun.enable};
              });
              auto &settings = d->narrow<TraySettings>([&config]() -> TraySettings {
                  const AppSettingProps a = config.appSettingProvider.value();
                  return TraySettings{a.autoLaunch, a.locale, a.showTrayTitle};
              });
              // The tray needs the switch but not the bypass domains, so this takes a bare bool
              // where the proxy state takes both.
              auto &systemProxy =
                  d->narrow<bool>([&config]() -> bool { return config.networkSettingProvider.value().systemProxy; });
              auto &started = d->narrow<bool>([&app]() -> bool { return app.runTimeProvider.value().has_value(); });
              // The tray state carries the groups and the selections whole, so these two are kept
              // as they are, with nothing to narrow away.
              auto &current = d->keep(groups.currentGroupsStateProvider.watch());
              auto &selected = d->keep(lookups.selectedMapProvider.watch());
              d->compute([&app, &patch, &settings, &systemProxy, &started, &current, &selected]() -> TrayState {
                  const TrayPatch p = patch.value();
                  const TraySettings a = settings.value();
                  TrayState t;
                  t.mode = p.mode;
                  t.port = p.port;
                  t.tunEnable = p.tunEnable;
                  t.autoLaunch = a.autoLaunch;
                  t.locale = a.locale;
                  t.showTrayTitle = a.showTrayTitle;
                  t.systemProxy = systemProxy.value();
                  t.isStart = started.value();
                  // Read directly inside the computation, since the brightness has a cell of its
                  // own and no unrelated fields come with it.
                  t.brightness = app.systemBrightnessProvider.value();
                  t.groups = current.value().value;
                  t.selectedMap = selected.value();
                  return t;
              });
              return d;
          }),
      updateParamsProvider(CellLife::disposable,
                           [&config = s.config] {
                               auto d = derived<UpdateParams>();
                               // Of the network settings only the route mode matters here;
                               // toggling the system proxy leaves this value the same.
                               auto &route = d->narrow<RouteMode>([&config]() -> RouteMode {
                                   return config.networkSettingProvider.value().routeMode;
                               });
                               d->compute([&config, &route]() -> UpdateParams {
                                   // The patch is passed whole because updateParamsFor copies
                                   // fields from all over it; the route mode is needed to work out
                                   // the tun part.
                                   return ViewLogic::updateParamsFor(config.patchClashConfigProvider.value(),
                                                                     route.value());
                               });
                               return d;
                           }),
      checkIpProvider(CellLife::disposable,
                      [&app = s.app, &groups] {
                          auto d = derived<CheckIp>();
                          auto &dashboard = d->keep(groups.dashboardStateProvider.watch());
                          // Only the presence of the network detection widget counts, so adding,
                          // removing or reordering other widgets does not change the flag.
                          auto &detects = d->narrow<bool>([&dashboard]() -> bool {
                              return dashboard.value().dashboardWidgets.contains(DashboardWidget::networkDetection);
                          });
                          d->compute([&app, &detects]() -> CheckIp {
                              // The number lets a new check be told apart when both flags stay as
                              // they are: with both true, going from 3 to 4 still gives a
                              // different triple.
                              return CheckIp{app.initProvider.value(), app.checkIpNumProvider.value(), detects.value()};
                          });
                          return d;
                      }),
      needUpdateGroupsProvider(CellLife::disposable, [&app = s.app, &config = s.config] {
          auto d = derived<NeedUpdateGroups>();
          // Flips only on entering or leaving the proxies page; moving between two other pages
          // leaves it false.
          auto &onProxies =
              d->narrow<bool>([&app]() -> bool { return app.currentPageLabelProvider.value() == PageLabel::proxies; });
          auto &sortType = d->narrow<ProxiesSortType>(
              [&config]() -> ProxiesSortType { return config.proxiesStyleSettingProvider.value().sortType; });
          d->compute([&app, &onProxies, &sortType]() -> NeedUpdateGroups {
              // A changed sort number gives a new value even if the page flag and the sort type
              // are the same as before.
              return NeedUpdateGroups{onProxies.value(), app.sortNumProvider.value(), sortType.value()};
          });
          return d;
      }) {}
