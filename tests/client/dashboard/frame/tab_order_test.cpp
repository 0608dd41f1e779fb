// The keyboard's walk through the window as the dashboard opens: Tab goes
// from the window's header down the page in reading order (the navigation
// rail, the title bar's actions, the node card, the power button, the
// controls, the narrow layout's bar at the foot), Shift+Tab back the same
// way; along a line of the page the stops go in the reading direction.

#include "controller/safe_start_controller_ext.h"
#include "home_rig.h"
#include "l10n/app_localizations.h"
#include "l10n/toolkit_localizations.h"
#include "support/qt_tree_path.h"
#include "support/quick_motion.h"
#include "support/quick_ring.h"
#include "support/quick_view.h"
#include "support/quiet_account.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

void loadLanguage(const QString &setting) {
    const auto locale = Locale::fromSettingText(setting);
    ASSERT_TRUE(locale);
    AppLocalizations::load(*locale);
    ToolkitLocalizations::load(*locale);
}

struct Stop {
    QString name;
    QRectF place;
};

Stop stopOf(QQuickWindow &view) {
    QQuickItem *item = view.activeFocusItem();
    if (!item) return {u"<none>"_s, {}};
    const QString name = item->objectName().isEmpty()
                             ? u"<unnamed "_s + QString::fromLatin1(item->metaObject()->className()) + u">"_s
                             : item->objectName();
    return {name, item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))};
}

// Presses `key` until the first stop comes round again (or the walk is
// clearly lost); the stops of one round, in order.
std::vector<Stop> walk(QQuickWindow &view, Qt::Key key) {
    std::vector<Stop> stops;
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(&view, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        Stop now = stopOf(view);
        if (!stops.empty() && now.name == stops.front().name) break;
        stops.push_back(std::move(now));
    }
    return stops;
}

QStringList names(const std::vector<Stop> &stops) {
    QStringList out;
    for (const Stop &s : stops) out.push_back(s.name);
    return out;
}

const QStringList kHeader{u"pinButton"_s, u"minimizeButton"_s, u"maximizeButton"_s, u"closeButton"_s};
const QStringList kRail{u"rail_dashboard"_s, u"rail_account"_s,  u"rail_store"_s,      u"rail_connections"_s,
                        u"rail_share"_s,     u"rail_settings"_s, u"railLabelsButton"_s};
const QStringList kTitleBar{u"dashboardShare"_s, u"dashboardSupport"_s, u"dashboardTelegram"_s, u"dashboardLanguage"_s};
const QStringList kNodeCard{u"currentNodeTap"_s, u"delayTestButton"_s, u"nodeRefreshButton"_s};
// TUN is one stop, its switch: the label beside it only reads.
const QStringList kControls{u"powerButton"_s, u"modeRule"_s, u"modeGlobal"_s, u"tunInfo"_s, u"tunSwitch"_s};
const QStringList kBar{u"navigationBarEntry_0"_s, u"navigationBarEntry_1"_s, u"navigationBarEntry_2"_s,
                       u"navigationBarEntry_3"_s};

// A signed-in account whose pages answer at once.
class ShownAccount final : public pelko::testing::QuietAccount {
public:
    QCoro::Task<Json> userInfo() override {
        co_return Json{{"data", Json{{"email", "ann@example.test"}, {"transfer_enable", 1 << 30}}}};
    }
};

struct Case {
    const char *label;
    QSize size;
    const char *language;
    QStringList order;
};

}  // namespace

TEST(TabOrder, TheWindowIsWalkedFromTheHeaderDownThePageAndBackTheSameWay) {
    const Case cases[] = {
        {"wide", {760, 760}, "en", kHeader + kRail + kTitleBar + kNodeCard + kControls},
        {"narrow", {420, 760}, "en", kHeader + kTitleBar + kNodeCard + kControls + kBar},
        {"wide, right to left", {760, 760}, "fa", kHeader + kRail + kTitleBar + kNodeCard + kControls},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        loadLanguage(QString::fromLatin1(c.language));
        const bool rightToLeft = c.language == std::string("fa");
        {
            HomeRig rig(c.size);
            rig.f.addProfile(1, standardProfile());
            ASSERT_TRUE(rig.f.startEngine());
            const ProfileApplyResult applied = rig.f.run(SafeStartControllerExt::applyProfileChecked(rig.f.ctl()));
            ASSERT_TRUE(applied.ok) << applied.toString().toStdString();
            rig.showUrl(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_FRAMED_HOME)));
            rig.view.requestActivate();
            // The dashboard hands its power button the keyboard, without a ring.
            const auto onPower = [&] { return stopOf(rig.view).name == u"powerButton"_s; };
            ASSERT_TRUE(rig.wait(onPower));
            // Past the entrance, where every part stands in its place.
            rig.arrive();

            const std::vector<Stop> forward = walk(rig.view, Qt::Key_Tab);
            EXPECT_EQ(names(forward), c.order);
            // Along a line of the page (not the window's own header), each
            // stop comes after the one before in the reading direction.
            for (size_t i = 1; i < forward.size(); ++i) {
                const Stop &a = forward[i - 1];
                const Stop &b = forward[i];
                if (kHeader.contains(a.name) || std::abs(a.place.center().y() - b.place.center().y()) > 8) continue;
                const bool onward = rightToLeft ? b.place.center().x() < a.place.center().x()
                                                : b.place.center().x() > a.place.center().x();
                EXPECT_TRUE(onward) << a.name.toStdString() << " then " << b.name.toStdString();
            }

            // Shift+Tab from the same start: from the window's end, the same
            // stops the other way.
            EXPECT_TRUE(QMetaObject::invokeMethod(rig.find(u"powerButton"_s), "focusQuietly"));
            ASSERT_TRUE(rig.wait(onPower));
            QStringList backward = names(walk(rig.view, Qt::Key_Backtab));
            std::reverse(backward.begin(), backward.end());
            EXPECT_EQ(backward, c.order);
        }
        loadLanguage(u"en"_s);
    }
}

// "Buy / Renew" pressed from the keyboard opens the store with the keyboard
// on its first control and its ring showing; the account page it left once
// kept the keyboard hidden, on no control.
TEST(TabOrder, BuyOrRenewHandsTheKeyboardToTheStore) {
    ShownAccount accountPages;
    HomeRig rig({760, 760}, {}, nullptr, nullptr, {}, &accountPages);
    rig.showUrl(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_FRAMED_HOME)));
    rig.view.requestActivate();
    rig.f.c().app.currentPageLabelProvider.set(PageLabel::account);
    QQuickItem *buy = nullptr;
    ASSERT_TRUE(rig.wait([&] {
        buy = pelko::testing::quick::findItem(rig.view.contentItem(), u"accountStore"_s, true);
        return buy && !pelko::testing::quick::inMotion(rig.view);
    }));
    buy->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&rig.view, Qt::Key_Space);
    QQuickItem *store = nullptr;
    QQuickItem *now = nullptr;
    const bool inStore = rig.wait([&] {
        store = pelko::testing::quick::findItem(rig.view.contentItem(), u"storeView"_s, true);
        now = rig.view.activeFocusItem();
        return store && now && store->isAncestorOf(now) && now->activeFocusOnTab() &&
               !pelko::testing::quick::inMotion(rig.view);
    });
    ASSERT_TRUE(inStore) << stopOf(rig.view).name.toStdString();
    const pelko::testing::quick::RingLook ring = pelko::testing::quick::ringLook(rig.view, *now);
    EXPECT_TRUE(ring.seen()) << now->objectName().toStdString() << ": " << ring.describe().toStdString();
}
