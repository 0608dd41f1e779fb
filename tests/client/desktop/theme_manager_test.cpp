// The theme settings reach the drawn theme: at start, on each change of the
// settings, and when the desktop switches between light and dark while the
// mode follows it.

#include "manager/shell/theme_manager.h"
#include "app/container_fixture.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace {

// Runs ThemeManager over a container's theme setting and a fake host that records every theme it
// is given, so the length of that record tells how often the theme was rebuilt. Constructing the
// manager applies the first theme. A later change of the setting is checked after draining the
// container, while a palette event is delivered directly and its effect is checked at once. The
// host's brightness has to be changed before the event is sent, since the event itself carries no
// brightness.
constexpr pelko::color::Argb kSystemSeed = 0xFF336699u;

// Stands for the desktop: it answers the manager's queries from fixed values and the public
// brightness field, and appends themes instead of drawing them. Nothing is overwritten, so a
// needless second apply shows up in the count.
class FakeThemeHost final : public ThemeHost {
public:
    Brightness systemBrightness() const override { return brightness; }
    // The brightness argument is ignored: light and dark give the same seed, so a seed check does
    // not depend on the mode.
    pelko::color::Argb systemSeed(Brightness) const override { return kSystemSeed; }
    // A value other than 1.0 makes it visible that the platform's scale reached the theme when the
    // settings bring none.
    double platformTextScale() const override { return 1.1; }
    void apply(const AppliedTheme &theme) override { applied.push_back(theme); }

    Brightness brightness = Brightness::light;
    QList<AppliedTheme> applied;
};

// sendEvent delivers before it returns, so callers can check the host right after it without
// draining.
void paletteChanged() {
    QEvent event(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

TEST(ThemeManager, TheStoredThemeIsAppliedWholeAtStart) {
    struct Row {
        const char *what;
        ThemeMode mode;
        Brightness desktop;
        std::optional<qint64> primary;
        bool pureBlack;
        DynamicSchemeVariant variant;
        AppliedTheme expected;
    };
    const auto theme = [](pelko::color::Argb seed, DynamicSchemeVariant v, bool dark, bool black, double scale) {
        AppliedTheme t;
        t.seed = seed;
        t.variant = v;
        t.dark = dark;
        t.pureBlack = black;
        t.textScale = scale;
        return t;
    };
    using V = DynamicSchemeVariant;
    // The fixed modes are paired with the opposite desktop, so a manager that looked at the
    // desktop would fail. A missing primary colour falls back to the host's seed. Pure black is
    // passed on as stored even when the theme is light, as in the second row.
    const Row rows[] = {
        {"dark on a light desktop", ThemeMode::dark, Brightness::light, 0xFF112233, false, V::content,
         theme(0xFF112233u, V::content, true, false, 1.1)},
        {"light on a dark desktop", ThemeMode::light, Brightness::dark, 0xFF112233, true, V::vibrant,
         theme(0xFF112233u, V::vibrant, false, true, 1.1)},
        {"system follows a dark desktop", ThemeMode::system, Brightness::dark, std::nullopt, true, V::monochrome,
         theme(kSystemSeed, V::monochrome, true, true, 1.1)},
        {"system follows a light desktop", ThemeMode::system, Brightness::light, std::nullopt, false, V::fruitSalad,
         theme(kSystemSeed, V::fruitSalad, false, false, 1.1)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        ContainerFixture f;
        ThemeProps props;
        props.themeMode = r.mode;
        props.primaryColor = r.primary;
        props.pureBlack = r.pureBlack;
        props.schemeVariant = r.variant;
        // The settings are stored before the manager exists, so its constructor already sees them
        // and one apply is enough; there is nothing to drain.
        f.c().config.themeSettingProvider.set(props);
        FakeThemeHost host;
        host.brightness = r.desktop;
        ThemeManager manager(f.c(), host);
        ASSERT_EQ(host.applied.size(), 1);
        EXPECT_EQ(host.applied.front(), r.expected);
    }
}

TEST(ThemeManager, TheDefaultThemeIsDarkWithItsOwnSeed) {
    ContainerFixture f;
    f.c().config.themeSettingProvider.set(defaultThemeProps());
    FakeThemeHost host;
    ThemeManager manager(f.c(), host);
    ASSERT_EQ(host.applied.size(), 1);
    // The host's desktop is light by default, so dark can only come from the stored mode.
    EXPECT_TRUE(host.applied.front().dark);
    EXPECT_EQ(host.applied.front().seed, pelko::color::Argb(*defaultThemeProps().primaryColor));
    EXPECT_EQ(host.applied.front().variant, DynamicSchemeVariant::content);
}

TEST(ThemeManager, EachSettingsChangeIsAppliedOnce) {
    ContainerFixture f;
    FakeThemeHost host;
    ThemeManager manager(f.c(), host);
    auto &cell = f.c().config.themeSettingProvider;

    ThemeProps props = cell.value();
    props.themeMode = ThemeMode::light;
    cell.set(props);
    f.drain();
    // The count includes the theme applied by the constructor: 1 at start and 2 after this change.
    ASSERT_EQ(host.applied.size(), 2);
    EXPECT_FALSE(host.applied.back().dark);

    props.pureBlack = true;
    props.schemeVariant = DynamicSchemeVariant::expressive;
    props.primaryColor = 0xFF00AA00;
    // Three fields change in a single set, which leads to one apply and not three.
    cell.set(props);
    f.drain();
    ASSERT_EQ(host.applied.size(), 3);
    EXPECT_TRUE(host.applied.back().pureBlack);
    EXPECT_EQ(host.applied.back().variant, DynamicSchemeVariant::expressive);
    EXPECT_EQ(host.applied.back().seed, 0xFF00AA00u);

    props.primaryColor.reset();  // back to the desktop's colour
    // An enabled scale replaces the host's 1.1; 1.3 lies within the bounds and arrives unchanged.
    props.textScale = TextScale{true, 1.3};
    cell.set(props);
    f.drain();
    ASSERT_EQ(host.applied.size(), 4);
    EXPECT_EQ(host.applied.back().seed, kSystemSeed);
    EXPECT_DOUBLE_EQ(host.applied.back().textScale, 1.3);
}

TEST(ThemeManager, TheSystemModeFollowsTheDesktopWhileTheOthersStay) {
    ContainerFixture f;
    ThemeProps props = defaultThemeProps();
    props.themeMode = ThemeMode::system;
    f.c().config.themeSettingProvider.set(props);
    FakeThemeHost host;
    ThemeManager manager(f.c(), host);
    ASSERT_EQ(host.applied.size(), 1);
    EXPECT_FALSE(host.applied.back().dark);

    host.brightness = Brightness::dark;
    // The event makes the manager ask the host again, which now answers dark.
    paletteChanged();
    ASSERT_EQ(host.applied.size(), 2);
    EXPECT_TRUE(host.applied.back().dark);
    paletteChanged();  // nothing switched: no rebuild
    EXPECT_EQ(host.applied.size(), 2);

    props.themeMode = ThemeMode::light;
    f.c().config.themeSettingProvider.set(props);
    f.drain();
    ASSERT_EQ(host.applied.size(), 3);
    host.brightness = Brightness::light;
    paletteChanged();
    host.brightness = Brightness::dark;
    paletteChanged();
    // The desktop switched to light and back to dark while the mode was fixed to light. Neither
    // switch causes an apply, so the count stays at the one made for the settings change.
    EXPECT_EQ(host.applied.size(), 3);
    EXPECT_FALSE(host.applied.back().dark);
}

}  // namespace
