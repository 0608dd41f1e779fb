// The dashboard as the home page shows it, over a real controller: its
// pictures off, connecting and live in the light and the dark theme at the
// window's size, the keyboard's first stop on the power button, the title
// bar's dialogs, and the node selection page it opens.

#include "controller/safe_start_controller_ext.h"
#include "home_rig.h"
#include "views/dashboard/dashboard_hints.h"
#include "widgets/theme.h"

#include <QDir>
#include <QTest>

#include "support/event_loop.h"
#include "support/quick_view.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString artifacts() { return pelko::testing::quick::artifactsDir(u"dashboard"_s); }

struct Dashboard : HomeRig {
    // With nodes: a stored profile applied to the stand-in engine.
    explicit Dashboard(bool withNodes = true) {
        if (withNodes) {
            f.addProfile(1, standardProfile());
            EXPECT_TRUE(f.startEngine());
            const ProfileApplyResult r = f.run(SafeStartControllerExt::applyProfileChecked(f.ctl()));
            EXPECT_TRUE(r.ok) << r.toString().toStdString();
        }
        show(u"HomePage.qml"_s);
        wait([this] { return find(u"dashboardView"_s) != nullptr; });
    }
    // Past the entrance and the first animations.
    void settle(int ms = 1400) {
        wait([] { return false; }, ms);
    }
    QImage picture(const QString &name) {
        settle();
        QImage image = view.grabWindow();
        EXPECT_TRUE(image.save(artifacts() + u"/"_s + name + u".png"_s));
        return image;
    }
};

enum class RunLook { off, connecting, live };

void setLook(Dashboard &d, RunLook look) {
    AppCells &app = d.f.c().app;
    switch (look) {
    case RunLook::off:
        app.coreStatusProvider.set(CoreStatus::disconnected);
        break;
    case RunLook::connecting:
        app.coreStatusProvider.set(CoreStatus::connecting);
        break;
    case RunLook::live:
        app.coreStatusProvider.set(CoreStatus::connected);
        app.runTimeProvider.set(3'723'000);
        break;
    }
}

}  // namespace

TEST(DashboardView, PicturesOffConnectingAndLiveInBothThemes) {
    for (const bool dark : {false, true}) {
        Theme::instance().setDark(dark);
        for (const auto &[look, name] : {std::pair{RunLook::off, "off"}, std::pair{RunLook::connecting, "connecting"},
                                         std::pair{RunLook::live, "live"}}) {
            Dashboard d;
            ASSERT_EQ(d.view.status(), QQuickView::Ready);
            setLook(d, look);
            const QImage image =
                d.picture(u"dashboard_"_s + QString::fromLatin1(name) + (dark ? u"_dark"_s : u"_light"_s));
            EXPECT_EQ(image.size(), QSize(760, 760));
        }
    }
    Theme::instance().setDark(false);
}

TEST(DashboardView, ThePowerButtonTakesTheKeyboardFirst) {
    Dashboard d;
    d.view.requestActivate();
    const bool focused = d.wait([&] {
        QQuickItem *item = d.view.activeFocusItem();
        return item && item->objectName() == u"powerButton"_s;
    });
    QQuickItem *item = d.view.activeFocusItem();
    ASSERT_TRUE(focused) << (item ? item->objectName().toStdString() + " " + item->metaObject()->className() : "none");
}

TEST(DashboardView, TheNodeCardAndTheStuckBannerOpenTheNodePageOverTheDashboard) {
    Dashboard d;
    ASSERT_EQ(d.view.status(), QQuickView::Ready);
    d.settle(1200);
    QQuickItem *card = d.find(u"currentNodeCard"_s);
    ASSERT_NE(card, nullptr);
    const QPointF centre = card->mapToScene({card->width() / 3, card->height() / 2});
    QTest::mouseClick(&d.view, Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(d.wait([&] { return d.find(u"nodeSelectionPage"_s) != nullptr; }));
    // Beside the navigation rail: the page went onto the dashboard's own stack.
    EXPECT_NE(d.find(u"navigationRail"_s), nullptr);
    d.picture(u"node_page_over_dashboard"_s);

    QMetaObject::invokeMethod(d.view.rootObject(), "back");
    ASSERT_TRUE(d.wait([&] { return d.find(u"nodeSelectionPage"_s) == nullptr; }));

    // The banner's "Select node" leads to the same page.
    Q_EMIT d.home->hints()->nodeSelectionRequested();
    ASSERT_TRUE(d.wait([&] { return d.find(u"nodeSelectionPage"_s) != nullptr; }));
}
