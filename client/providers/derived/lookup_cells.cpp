/*
 * Builds lookups in layers over the profile list, the groups and the settings. The current profile
 * gives the selected map and the unfold set; the map gives the name stored for a group and, with
 * the groups list, the node behind a name; that result and a test URL lead to a delay. A missing
 * profile, group or map entry turns into nullopt, an empty value or a default, so readers up the
 * chain need no error path. The builders hold references to the sources, which must outlive the
 * cells built from them.
 */
#include "providers/derived/lookup_cells.h"

#include "models/compute.h"
#include "models/common/group_ext.h"
#include "models/config/theme_props.h"
#include "models/state/vm.h"
#include "providers/app/app_cells.h"
#include "providers/config/config_cells.h"
#include "providers/database/profile_cells.h"
#include "providers/derived/view_logic.h"

#include <QSet>

namespace {

// Gives a builder sole ownership of a fresh cell, with just the value type to name.
template <class T>
std::unique_ptr<Derived<T>> derived() {
    return std::make_unique<Derived<T>>();
}

// QMap sorts by key, so the stored order of the entries is lost. Should a key come up twice, the
// later entry wins, because insert replaces the value.
QMap<QString, QString> toMap(const OrderedStringMap &m) {
    QMap<QString, QString> out;
    for (const auto &[k, v] : m.entries()) out.insert(k, v);
    return out;
}

// Bridges two separate enums that share a name. Whatever is not dark becomes light.
pelko::color::Brightness colorBrightness(Brightness b) {
    return b == Brightness::dark ? pelko::color::Brightness::dark : pelko::color::Brightness::light;
}

}  // namespace

LookupCells::LookupCells(CellSources s, SystemSeed systemSeed)
    : profileProvider(CellLife::disposable,
                      [&profiles = s.profiles](const std::optional<qint64> &id) {
                          auto d = derived<std::optional<Profile>>();
                          // `id` is copied, since compute can run after the builder's reference is
                          // gone. Without an id it returns before touching the profile list.
                          d->compute([&profiles, id]() -> std::optional<Profile> {
                              if (!id) return std::nullopt;
                              return ProfilesExt::getProfile(profiles.cell().value(), *id);
                          });
                          return d;
                      }),
      currentProfileProvider(CellLife::disposable,
                             [&profiles = s.profiles, &config = s.config] {
                                 auto d = derived<std::optional<Profile>>();
                                 // Reads the id and the list in one compute, so both a switch to
                                 // another profile and an edit of the current one come through.
                                 // The profileProvider family would not do by itself, because each
                                 // of its cells is tied to one fixed id.
                                 d->compute([&profiles, &config]() -> std::optional<Profile> {
                                     const auto id = config.currentProfileIdProvider.value();
                                     if (!id) return std::nullopt;
                                     return ProfilesExt::getProfile(profiles.cell().value(), *id);
                                 });
                                 return d;
                             }),
      selectedMapProvider(CellLife::disposable,
                          [this] {
                              auto d = derived<QMap<QString, QString>>();
                              auto &current = d->keep(currentProfileProvider.watch());
                              d->compute([&current]() -> QMap<QString, QString> {
                                  const auto p = current.value();
                                  // Without a profile the map is empty, not absent, so the cells
                                  // that search it need no case of their own for that.
                                  return p ? toMap(p->selectedMap) : QMap<QString, QString>{};
                              });
                              return d;
                          }),
      unfoldSetProvider(CellLife::disposable,
                        [this] {
                            auto d = derived<StringSet>();
                            auto &current = d->keep(currentProfileProvider.watch());
                            d->compute([&current]() -> StringSet {
                                const auto p = current.value();
                                if (!p) return {};
                                // Both iterators must come from one list, so values() is called
                                // once and bound to a name. `p` is a local copy that stays alive
                                // until the set is built.
                                const auto &values = p->unfoldSet.values();
                                return StringSet(QSet<QString>(values.begin(), values.end()));
                            });
                            return d;
                        }),
      overwriteTypeProvider(CellLife::disposable,
                            [this](const std::optional<qint64> &id) {
                                auto d = derived<OverwriteType>();
                                auto &profile = d->keep(profileProvider.watch(id));
                                d->compute([&profile]() -> OverwriteType {
                                    const auto p = profile.value();
                                    // An id that is nullopt and an id without a profile both end
                                    // here as the standard type.
                                    return p ? p->overwriteType : OverwriteType::standard;
                                });
                                return d;
                            }),
      getProxyNameProvider(CellLife::disposable,
                           [this](const QString &group) {
                               auto d = derived<std::optional<QString>>();
                               auto &map = d->keep(selectedMapProvider.watch());
                               d->compute([&map, group]() -> std::optional<QString> {
                                   // The local `m` keeps the iterator valid until the name is
                                   // copied out. constFind tells a group without an entry, which
                                   // gives nullopt, from one stored with an empty name; value()
                                   // would return an empty string for both.
                                   const auto m = map.value();
                                   const auto it = m.constFind(group);
                                   if (it == m.constEnd()) return std::nullopt;
                                   return *it;
                               });
                               return d;
                           }),
      getSelectedProxyNameProvider(
          CellLife::disposable,
          [this, &app = s.app](const QString &groupName) {
              auto d = derived<std::optional<QString>>();
              auto &stored = d->keep(getProxyNameProvider.watch(groupName));
              // getGroup returns a pointer into the groups list, so the group is copied out rather
              // than held by address while the list can be replaced. Narrowing to this one group
              // keeps changes in other groups from reaching the cell.
              auto &group = d->narrow<std::optional<Group>>([&app, groupName]() -> std::optional<Group> {
                  const Group *g = GroupsExt::getGroup(*app.groupsProvider.value(), groupName);
                  return g ? std::optional<Group>(*g) : std::nullopt;
              });
              d->compute([&stored, &group]() -> std::optional<QString> {
                  const auto g = group.value();
                  // The group must exist for a stored name to count: with "n1" stored for G and no
                  // G in the list, the result is nullopt, not "n1". For a group that exists but
                  // has nothing stored, an empty string is passed, and getCurrentSelectedName
                  // settles the result.
                  if (!g) return std::nullopt;
                  return GroupExt::getCurrentSelectedName(*g, stored.value().value_or(QString()));
              });
              return d;
          }),
      realSelectedProxyStateProvider(CellLife::disposable,
                                     [this, &app = s.app](const QString &proxyName) {
                                         auto d = derived<SelectedProxyState>();
                                         auto &map = d->keep(selectedMapProvider.watch());
                                         // Neither input is narrowed: the search gets the full
                                         // groups list and the full selected map, so a change in
                                         // either runs it again.
                                         d->compute([&app, &map, proxyName]() -> SelectedProxyState {
                                             return computeRealSelectedProxyState(
                                                 proxyName, *app.groupsProvider.value(), map.value());
                                         });
                                         return d;
                                     }),
      realTestUrlProvider(
          CellLife::disposable,
          [&config = s.config](const std::optional<QString> &url) {
              auto d = derived<QString>();
              // The settings' URL stays an input even for a key with its own URL; realTestUrl
              // chooses between the two.
              auto &settingsUrl =
                  d->narrow<QString>([&config]() -> QString { return config.appSettingProvider.value().testUrl; });
              d->compute([&settingsUrl, url]() -> QString { return ViewLogic::realTestUrl(url, settingsUrl.value()); });
              return d;
          }),
      getDelayProvider(CellLife::disposable,
                       [this, &app = s.app](const DelayKey &key) {
                           auto d = derived<std::optional<qint64>>();
                           // The key is used up here in choosing the two inner cells, so compute
                           // captures no part of it. The delay is then asked for the state
                           // resolved from the proxy name, not for the name itself, so a new
                           // selection in a group can change the delay shown for that group.
                           auto &url = d->keep(realTestUrlProvider.watch(key.testUrl));
                           auto &real = d->keep(realSelectedProxyStateProvider.watch(key.proxyName));
                           d->compute([&app, &url, &real]() -> std::optional<qint64> {
                               return ViewLogic::delayFor(real.value(), url.value(),
                                                          *app.delayDataSourceProvider.value());
                           });
                           return d;
                       }),
      getProxyDescProvider(CellLife::disposable,
                           [this, &app = s.app](const Proxy &proxy) {
                               auto d = derived<QString>();
                               auto &real = d->keep(realSelectedProxyStateProvider.watch(proxy.name));
                               // Reduces the groups list to one yes or no for this proxy, so a new
                               // list that leaves the answer the same does not rebuild the
                               // description.
                               auto &listed = d->narrow<bool>([&app, proxy]() -> bool {
                                   return ViewLogic::isGroupProxy(proxy, *app.groupsProvider.value());
                               });
                               d->compute([&real, &listed, proxy]() -> QString {
                                   const bool isGroup = listed.value();
                                   // The resolved name is read for a group alone; a plain node
                                   // passes an empty string in its place.
                                   return ViewLogic::proxyDescription(proxy, isGroup,
                                                                      isGroup ? real.value().proxyName : QString());
                               });
                               return d;
                           }),
      getHotKeyActionProvider(CellLife::disposable,
                              [&config = s.config](const HotAction &action) {
                                  auto d = derived<HotKeyAction>();
                                  // Searches the full list of bindings on each run, so an edit to
                                  // another action's binding also leads to a new search here.
                                  d->compute([&config, action]() -> HotKeyAction {
                                      return ViewLogic::hotKeyActionFor(*config.hotKeyActionsProvider.value(), action);
                                  });
                                  return d;
                              }),
      genColorSchemeProvider(CellLife::disposable, [&config = s.config, systemSeed](const ColorSchemeKey &key) {
          using Theme = VM2<std::optional<qint64>, DynamicSchemeVariant>;
          auto d = derived<pelko::color::ColorScheme>();
          // Colour and variant are paired into one comparable value, so other theme fields do not
          // cause a new scheme, which saves the work of generating it.
          auto &theme = d->narrow<Theme>([&config]() -> Theme {
              const ThemeProps t = config.themeSettingProvider.value();
              return Theme{t.primaryColor, t.schemeVariant};
          });
          d->compute([&theme, key, systemSeed]() -> pelko::color::ColorScheme {
              const Theme t = theme.value();
              // The system seed is worked out before seedColorFor runs, even if the key or the
              // theme then supplies the colour. An empty std::function would throw when called, so
              // it is tested first and the constant stands in for it. The key's brightness picks
              // the system seed here and the light or dark scheme below, so the two must come from
              // the same key.
              const auto seed = ViewLogic::seedColorFor(key.color, key.ignoreConfig, t.a,
                                                        systemSeed ? systemSeed(key.brightness) : 0xFFD8C0C3u);
              return pelko::color::generateColorScheme(seed, t.b, colorBrightness(key.brightness));
          });
          return d;
      }) {}
