#pragma once

// Lookups by profile, group, proxy and setting that views and services keep
// asking: the current profile and its selections, the name selected in a
// group and the node behind it, a node's delay and description, a hotkey
// binding and a colour scheme. All are disposable.

#include "common/color/argb.h"
#include "common/color/color_scheme.h"
#include "common/record.h"
#include "enum/enums.h"
#include "models/config/hot_key_action.h"
#include "models/group.h"
#include "models/profile/profile.h"
#include "models/state/brightness.h"
#include "models/state/selected_proxy_state.h"
#include "models/state/string_set.h"
#include "providers/derived/cell_sources.h"
#include "providers/cells/derived_cell.h"

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

struct DelayKey {
    QString proxyName;
    std::optional<QString> testUrl;

#define DELAY_KEY_FIELDS(F) F(proxyName, "", Skip) F(testUrl, "", Skip)
    PELKO_RECORD(DelayKey, DELAY_KEY_FIELDS)
#undef DELAY_KEY_FIELDS
};

struct ColorSchemeKey {
    Brightness brightness = Brightness::light;
    std::optional<qint64> color;  // ARGB
    bool ignoreConfig = false;

#define COLOR_SCHEME_KEY_FIELDS(F) F(brightness, "", Skip) F(color, "", Skip) F(ignoreConfig, "", Skip)
    PELKO_RECORD(ColorSchemeKey, COLOR_SCHEME_KEY_FIELDS)
#undef COLOR_SCHEME_KEY_FIELDS
};

class LookupCells {
public:
    // The system's seed colour for a brightness: its dynamic palette's primary
    // colour when it has one, else its accent colour.
    using SystemSeed = std::function<pelko::color::Argb(Brightness)>;

    LookupCells(CellSources sources, SystemSeed systemSeed);
    LookupCells(const LookupCells &) = delete;
    LookupCells &operator=(const LookupCells &) = delete;

    using ProfileCell = Derived<std::optional<Profile>>;
    CellFamily<std::optional<qint64>, ProfileCell> profileProvider;
    LazyCell<ProfileCell> currentProfileProvider;
    LazyCell<Derived<QMap<QString, QString>>> selectedMapProvider;
    LazyCell<Derived<StringSet>> unfoldSetProvider;
    CellFamily<std::optional<qint64>, Derived<OverwriteType>> overwriteTypeProvider;

    CellFamily<QString, Derived<std::optional<QString>>> getProxyNameProvider;
    CellFamily<QString, Derived<std::optional<QString>>> getSelectedProxyNameProvider;
    CellFamily<QString, Derived<SelectedProxyState>> realSelectedProxyStateProvider;
    CellFamily<std::optional<QString>, Derived<QString>> realTestUrlProvider;
    CellFamily<DelayKey, Derived<std::optional<qint64>>> getDelayProvider;
    CellFamily<Proxy, Derived<QString>> getProxyDescProvider;

    CellFamily<HotAction, Derived<HotKeyAction>> getHotKeyActionProvider;
    CellFamily<ColorSchemeKey, Derived<pelko::color::ColorScheme>> genColorSchemeProvider;
};
