// The proxies page's display settings sheet over a real controller: a tap
// stores its field at once, the icon style's section shows only in the list
// layout, and the option texts are the catalogue's; its pictures.

#include "home_rig.h"

#include "dashboard/pictures.h"
#include "support/quick_view.h"
#include "widgets/theme.h"
#include "support/qt_tree_path.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Shows the sheet's host page with the rig's own state as appState, so a tap in the window and a
// read through style() meet in the same controller.
struct SettingRig : HomeRig {
    SettingRig() {
        showUrl(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_PROXIES_SETTING_HOST)),
                {{u"appState"_s, QVariant::fromValue(&state)}});
        wait([&] { return shown(u"proxiesSetting"_s) != nullptr; });
        // Until the positioners ran, every card reads as placed at the top.
        arrive();
    }
    // Looks for visible items only, so a null result means "not on screen"; the tests use that to
    // check that a section is gone.
    QQuickItem *shown(const QString &name) const {
        return pelko::testing::quick::findItem(view.contentItem(), name, /*visibleOnly=*/true);
    }
    // The failed assertion leaves only this method, not the calling test, which goes on with its
    // next line.
    void tap(const QString &name) {
        // Cards made anew (the sections follow the layout type) are placed
        // by their positioners on the next frame.
        arrive();
        QQuickItem *item = shown(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        // mouseClick takes window coordinates, so the card's centre is mapped out of its own
        // coordinates first.
        const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 2});
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    }
    // Reads the stored settings rather than what the cards show, so storage and display can be
    // checked apart.
    ProxiesStyleProps style() const { return f.c().config.proxiesStyleSettingProvider.value(); }
    // Sets the layout without a tap, then waits for the icon style section to match: present for
    // list, absent for the other type.
    void useStyle(ProxiesType type) {
        // The update starts from the current settings and changes one field, so the others carry
        // over.
        f.c().config.proxiesStyleSettingProvider.update([type](ProxiesStyleProps p) {
            p.type = type;
            return p;
        });
        wait([&] { return (shown(u"proxiesSettingSection_iconStyle"_s) != nullptr) == (type == ProxiesType::list); });
    }
    void useBrightness(bool dark) {
        f.c().config.themeSettingProvider.update([dark](ThemeProps p) {
            p.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
            return p;
        });
        // Theme is a shared instance that follows the setting, so a picture taken before this
        // point could still show the old brightness.
        EXPECT_TRUE(wait([dark] { return Theme::instance().isDark() == dark; }));
    }
};

// A missing card gives an empty text, so the caller's comparison fails instead of reading through
// a null pointer.
QString optionText(SettingRig &r, const QString &option) {
    QQuickItem *card = r.shown(option);
    return card ? card->property("accessibleName").toString() : QString();
}

}  // namespace

TEST(ProxiesSetting, TheIconStyleSectionFollowsTheLayoutType) {
    SettingRig r;
    ASSERT_EQ(r.style().type, ProxiesType::tab);
    for (const char *field : {"type", "sortType", "layout", "cardType"})
        EXPECT_NE(r.shown(u"proxiesSettingSection_"_s + QLatin1String(field)), nullptr) << field;
    // The four sections found above prove the sheet is up, so null here means this section is
    // hidden and not merely late.
    EXPECT_EQ(r.shown(u"proxiesSettingSection_iconStyle"_s), nullptr);

    r.tap(u"proxiesOption_type_1"_s);
    // The number in an option's name picks the value: type_1 is the list layout, type_0 the tab
    // layout.
    ASSERT_TRUE(r.wait([&] { return r.shown(u"proxiesSettingSection_iconStyle"_s) != nullptr; }));
    EXPECT_EQ(r.style().type, ProxiesType::list);
    EXPECT_TRUE(r.shown(u"proxiesOption_type_1"_s)->property("isSelected").toBool());
    EXPECT_FALSE(r.shown(u"proxiesOption_type_0"_s)->property("isSelected").toBool());

    r.tap(u"proxiesOption_type_0"_s);
    ASSERT_TRUE(r.wait([&] { return r.shown(u"proxiesSettingSection_iconStyle"_s) == nullptr; }));
}

TEST(ProxiesSetting, ATapStoresItsFieldAndLeavesTheOthers) {
    SettingRig r;
    // The iconStyle rows below need the list layout, as their cards are not shown otherwise.
    r.useStyle(ProxiesType::list);
    const ProxiesStyleProps before = r.style();
    // A choice keeps the cards: rows made anew would lose where they were scrolled to.
    QQuickItem *const card = r.shown(u"proxiesOption_layout_0"_s);
    struct Row {
        const char *option;
        std::function<bool(const ProxiesStyleProps &)> stored;
    };
    // The rows run in order on one rig, each starting from what the last one stored. layout_2
    // comes before layout_0, and iconStyle_2 before iconStyle_0, so the second tap of each pair
    // has a real change to make and can't pass on the value it found.
    for (const Row &row : {
             Row{"sortType_1", [](const ProxiesStyleProps &p) { return p.sortType == ProxiesSortType::delay; }},
             Row{"sortType_2", [](const ProxiesStyleProps &p) { return p.sortType == ProxiesSortType::name; }},
             Row{"layout_2", [](const ProxiesStyleProps &p) { return p.layout == ProxiesLayout::tight; }},
             Row{"layout_0", [](const ProxiesStyleProps &p) { return p.layout == ProxiesLayout::loose; }},
             Row{"cardType_2", [](const ProxiesStyleProps &p) { return p.cardType == ProxyCardType::min; }},
             Row{"iconStyle_2", [](const ProxiesStyleProps &p) { return p.iconStyle == ProxiesIconStyle::icon; }},
             Row{"iconStyle_0", [](const ProxiesStyleProps &p) { return p.iconStyle == ProxiesIconStyle::none; }},
         }) {
        SCOPED_TRACE(row.option);
        const QString name = u"proxiesOption_"_s + QLatin1String(row.option);
        r.tap(name);
        ASSERT_TRUE(r.wait([&] { return row.stored(r.style()); }));
        // Storing comes first and the card's look follows from it, so the two are waited for
        // separately.
        EXPECT_TRUE(r.wait([&] { return r.shown(name)->property("isSelected").toBool(); }));
    }
    EXPECT_EQ(r.style().type, before.type);
    EXPECT_EQ(r.shown(u"proxiesOption_layout_0"_s), card);
}

TEST(ProxiesSetting, OptionTextsAreTheCataloguesNotTheValueNames) {
    SettingRig r;
    r.useStyle(ProxiesType::list);
    struct Row {
        const char *option;
        QString text;
    };
    for (const Row &row : {
             Row{"type_0", u"Tab"_s},
             Row{"sortType_0", u"Default"_s},
             Row{"cardType_0", u"Standard"_s},  // the size "expand" reads as the standard card
             Row{"cardType_2", u"Min"_s},
             Row{"iconStyle_2", u"Icon"_s},
         }) {
        SCOPED_TRACE(row.option);
        EXPECT_EQ(optionText(r, u"proxiesOption_"_s + QLatin1String(row.option)), row.text);
    }
}

TEST(ProxiesSetting, Pictures) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        SettingRig r;
        r.useStyle(ProxiesType::list);
        r.useBrightness(dark);
        // Animations in the pictures run wait for a stepped clock, so it has to be moved on by
        // hand before the picture is checked.
        dashboard_pictures::advance(1200);
        dashboard_pictures::check(r.view, u"proxies_setting"_s);
    }
    // Declared before the rig, so the sheet is built while this language is set, and the rig is
    // destroyed before the language object.
    dashboard_pictures::Language persian(u"fa"_s);
    SettingRig r;
    r.useStyle(ProxiesType::list);
    // The loop's last pass chose dark; setting light here keeps this picture from depending on
    // what that pass left behind.
    r.useBrightness(false);
    dashboard_pictures::advance(1200);
    dashboard_pictures::check(r.view, u"proxies_setting_fa"_s);
}
