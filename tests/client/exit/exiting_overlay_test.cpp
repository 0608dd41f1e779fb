// The exit overlay: its phases and timings on the fake clock, and the view in
// a real window above the page, taking every click, following the phase.

#include "common/desktop/window.h"
#include "platform/desktop/quick_window_service.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "support/task_await.h"
#include "controller/exiting_overlay.h"
#include "views/exit/quick_exit_overlay_host.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

// Takes an ExitingOverlay through show, setPhase and finish, first against FakeHost and FakeClock,
// then inside a real QQuickView. The overlay reaches the screen only through its ExitOverlayHost:
// insert decides whether it is shown at all, and afterNextFrame decides when it turns visible. The
// fake-clock tests can therefore check a fade to the millisecond, while the window test runs in
// real time and polls with spinUntil. The plugin imports keep the statically linked QML modules in
// the test binary.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::FakeClock;

namespace {

class FakeHost final : public ExitOverlayHost {
public:
    bool insert(ExitingOverlay &) override {
        ++inserts;
        return accepts;
    }
    // Stores the callback instead of running it, so a test decides when the frame comes by calling
    // frame itself.
    void afterNextFrame(std::function<void()> fn) override { frame = std::move(fn); }
    bool accepts = true;
    int inserts = 0;
    std::function<void()> frame;
};

TEST(ExitingOverlay, WithoutAPlaceTheExitRunsWithoutIt) {
    FakeClock clock;
    ExitingOverlay refused;
    FakeHost host;
    host.accepts = false;
    refused.setHost(&host);
    ExitingOverlay none;  // no window yet
    // Both ways of having no place, a host that refuses and no host at all, must behave alike: the
    // phase stays at its first value and finish is ready without the clock moving.
    for (ExitingOverlay *overlay : {&refused, &none}) {
        overlay->show();
        EXPECT_FALSE(overlay->shown());
        overlay->setPhase(ExitPhase::restoringNetwork);
        EXPECT_EQ(overlay->phase(), ExitPhase::disconnecting);
        auto finishing = overlay->finish();
        EXPECT_TRUE(finishing.isReady());
    }
}

TEST(ExitingOverlay, FadesInAfterTheNextFrameAndIsShownOnce) {
    FakeClock clock;
    ExitingOverlay overlay;
    FakeHost host;
    overlay.setHost(&host);
    overlay.show();
    EXPECT_TRUE(overlay.shown());
    EXPECT_FALSE(overlay.isVisible());
    // Calling an empty std::function would throw, so the test stops here if show asked for no
    // frame.
    ASSERT_TRUE(host.frame);
    host.frame();
    EXPECT_TRUE(overlay.isVisible());
    overlay.setPhase(ExitPhase::restoringNetwork);
    overlay.show();  // a second exit request changes nothing on screen
    EXPECT_EQ(host.inserts, 1);
    EXPECT_EQ(overlay.phase(), ExitPhase::restoringNetwork);
}

TEST(ExitingOverlay, FinishHoldsDoneAndFadesOut) {
    // With finish at 1000 ms the minimum display decides: the fade starts at 1500 + 550 = 2050 ms
    // and ends 320 ms later, at 2370. With finish at 4000 ms the minimum is long past and just the
    // 550 ms hold counts: fade at 4550, end at 4870.
    struct Case {
        std::chrono::milliseconds finishAt;  // since show
        std::chrono::milliseconds fadesAt;
        std::chrono::milliseconds endsAt;
    };
    // An instant clean-up still shows the overlay 1.5 s + 550 ms before the fade.
    for (const Case &c : {Case{0ms, 2050ms, 2370ms}, Case{1000ms, 2050ms, 2370ms}, Case{4000ms, 4550ms, 4870ms}}) {
        SCOPED_TRACE(c.finishAt.count());
        // The clock is never handed to the overlay, yet advancing it drives the overlay's waits;
        // declared first, it also outlives the overlay.
        FakeClock clock;
        ExitingOverlay overlay;
        FakeHost host;
        overlay.setHost(&host);
        overlay.show();
        host.frame();
        clock.advance(c.finishAt);
        auto finishing = overlay.finish();
        EXPECT_EQ(overlay.phase(), ExitPhase::done);
        // Stops 1 ms short of the fade, so that the next single millisecond proves the exact
        // instant. For the second case this is 2050 - 1000 - 1 = 1049 ms.
        clock.advance(c.fadesAt - c.finishAt - 1ms);
        EXPECT_TRUE(overlay.isVisible());
        clock.advance(1ms);
        EXPECT_FALSE(overlay.isVisible());
        clock.advance(c.endsAt - c.fadesAt - 1ms);
        EXPECT_FALSE(finishing.isReady());
        clock.advance(1ms);
        EXPECT_TRUE(finishing.isReady());
    }
}

// The page counts its own clicks, which reveals a click that gets through the overlay.
const char *kPage = R"(
import QtQuick
Rectangle {
    width: 760; height: 760
    color: "white"
    property int clicks: 0
    MouseArea { anchors.fill: parent; onClicked: parent.clicks++ }
}
)";

TEST(QuickExitOverlayHost, TheViewCoversThePageTakesEveryClickAndFollowsThePhase) {
    QQuickView view;
    view.engine()->addImportPath(u"qrc:/qt/qml"_s);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QuickWindowService service(view, Window::kSize);
    QQmlComponent page(view.engine());
    page.setData(kPage, QUrl());
    std::unique_ptr<QObject> root(page.create());
    ASSERT_TRUE(root) << page.errorString().toStdString();
    auto *pageItem = qobject_cast<QQuickItem *>(root.get());
    // This sets just the visual parent. The unique_ptr still owns the item and, declared after the
    // view, deletes it before the view goes.
    pageItem->setParentItem(view.contentItem());
    view.resize(760, 760);
    view.show();
    // A window that is not exposed renders no frames, and the overlay waits for one before it
    // turns visible.
    ASSERT_TRUE(spinUntil([&] { return view.isExposed(); }, 5s));

    QuickExitOverlayHost host(view, *view.engine(), service);
    ExitingOverlay overlay;
    overlay.setHost(&host);
    overlay.show();
    QQuickItem *exitView = host.view();
    ASSERT_NE(exitView, nullptr);
    EXPECT_EQ(exitView->size(), QSizeF(760, 760));
    // Visibility flips first and the opacity follows by animation, so the two are awaited one
    // after the other.
    ASSERT_TRUE(spinUntil([&] { return overlay.isVisible(); }, 5s));
    ASSERT_TRUE(spinUntil([&] { return exitView->opacity() == 1.0; }, 5s));

    QPoint middle(380, 380);
    // A MouseArea reports a click after both a press and a release inside it, so both are sent to
    // the same point, the middle of the 760 x 760 window.
    QMouseEvent press(QEvent::MouseButtonPress, middle, view.mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, middle, view.mapToGlobal(middle), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    QCoreApplication::sendEvent(&view, &release);
    EXPECT_EQ(root->property("clicks").toInt(), 0);

    // The view has two phase rows, and the active one carries the current text. With neither
    // active the label is empty and the comparisons fail.
    auto label = [&] {
        for (QObject *row :
             {exitView->findChild<QObject *>(u"exitingPhaseA"_s), exitView->findChild<QObject *>(u"exitingPhaseB"_s)})
            if (row->property("active").toBool())
                return row->findChild<QObject *>(u"exitingPhaseLabel"_s)->property("text").toString();
        return QString();
    };
    EXPECT_EQ(label(), u"Disconnecting"_s);
    overlay.setPhase(ExitPhase::restoringNetwork);
    EXPECT_EQ(label(), u"Restoring system network"_s);
    auto finishing = overlay.finish();
    EXPECT_EQ(label(), u"Exited safely"_s);
    EXPECT_NE(exitView->findChild<QQuickItem *>(u"exit-done"_s), nullptr);
    // No fake clock here: finish needs until about 2.4 s after show, and the 10 s limit leaves
    // room for a slow machine.
    ASSERT_TRUE(spinUntil([&] { return finishing.isReady(); }, 10s));
    EXPECT_EQ(exitView->opacity(), 0.0);
}

}  // namespace
