// The root view and the start-up error screen, rendered offscreen: what they
// show, what they tell the state, and the copy of the error's details. The
// pictures land in build/tests/artifacts/app to look at.

#include "views/root/app_state_qml.h"
#include "widgets/theme.h"
#include "common/desktop/window.h"
#include "platform/desktop/quick_window_service.h"
#include "support/task_await.h"
#include "container_fixture.h"
#include "desktop/desktop_fakes.h"
#include "desktop/shell_fixture.h"
#include "pages/init_error_report.h"
#include "l10n/app_localizations.h"
#include "l10n/locale.h"
#include "l10n/toolkit_localizations.h"
#include "support/quick_view.h"
#include "support/accessible_tree.h"
#include "platform/desktop/linux/font_warm_up.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QPromise>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;

namespace {

QString artifacts() { return pelko::testing::quick::artifactsDir(u"app"_s); }

void settle(int ms = 600) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

std::unique_ptr<QQuickView> show(const QString &file, const QVariantMap &properties) {
    auto view = pelko::testing::quick::showView(QUrl(u"qrc:/qt/qml/Pelko/App/"_s + file), properties);
    settle();
    return view;
}

// The root view mounted in a window not yet shown, as the start mounts it,
// with the start's font warm-up when one is given.
struct UnshownRoot {
    explicit UnshownRoot(FontWarmUp *fonts = nullptr) {
        view.engine()->addImportPath(u"qrc:/qt/qml"_s);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(760, 760);
        QVariantMap properties{{u"appState"_s, QVariant::fromValue(&state)},
                               {u"shell"_s, QVariant::fromValue(shell.shell.get())}};
        if (fonts != nullptr) properties.insert(u"fonts"_s, QVariant::fromValue(fonts));
        view.setInitialProperties(properties);
        view.setSource(QUrl(u"qrc:/qt/qml/Pelko/App/Application.qml"_s));
    }
    ContainerFixture f;
    AppStateQml state{f.c()};
    ShellFixture shell{f.c()};
    QQuickView view;
};

QString textOf(QQuickItem *root, const char *name) {
    auto *item = root->findChild<QObject *>(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

TEST(RootView, ShowsTheBootViewAndTellsTheStateItsSize) {
    ContainerFixture f;
    AppStateQml state(f.c());
    ShellFixture shell(f.c());
    auto view = show(u"Application.qml"_s, {{u"appState"_s, QVariant::fromValue(&state)},
                                            {u"shell"_s, QVariant::fromValue(shell.shell.get())}});
    ASSERT_EQ(view->status(), QQuickView::Ready);
    QQuickItem *root = view->rootObject();
    ASSERT_NE(root->findChild<QQuickItem *>(u"bootLoadingView"_s), nullptr);
    EXPECT_EQ(textOf(root, "bootBrand"), u"Pelko VPN"_s);
    EXPECT_EQ(f.c().app.viewSizeProvider.value(), QSizeF(760, 760));
    EXPECT_EQ(state.viewMode(), int(ViewMode::laptop));
    EXPECT_FALSE(state.isMobileView());

    const QImage picture = view->grabWindow();
    EXPECT_TRUE(picture.save(artifacts() + u"/root_boot.png"_s));
    // Below the window header, the boot view's background.
    EXPECT_EQ(picture.pixelColor(5, 45), QColor(0x0E, 0x11, 0x16));
    // The icon and the brand are drawn in the middle.
    EXPECT_NE(picture.pixelColor(380, 330), QColor(0x0E, 0x11, 0x16));

    // The splash's column lies exactly over the boot view's, so the fade
    // between them shows one column, not two.
    auto *splashIcon = root->findChild<QQuickItem *>(u"bootSplashIcon"_s);
    auto *bootIcon = root->findChild<QQuickItem *>(u"bootIcon"_s);
    ASSERT_NE(splashIcon, nullptr);
    ASSERT_NE(bootIcon, nullptr);
    EXPECT_EQ(splashIcon->mapToScene({0, 0}), bootIcon->mapToScene({0, 0}));
    EXPECT_EQ(splashIcon->size(), bootIcon->size());
}

// The dialogs over the frame take the window's direction, as its pages do:
// under Persian a question's actions run from the right edge, Cancel first.
TEST(RootView, ItsDialogsFollowTheWindowsDirection) {
    for (const bool persian : {true, false}) {
        SCOPED_TRACE(persian ? "fa" : "en");
        const Locale locale = *Locale::fromSettingText(persian ? u"fa"_s : u"en"_s);
        AppLocalizations::load(locale);
        ToolkitLocalizations::load(locale);
        ContainerFixture f;
        AppStateQml state(f.c());
        ShellFixture shell(f.c());
        auto view = show(u"Application.qml"_s, {{u"appState"_s, QVariant::fromValue(&state)},
                                                {u"shell"_s, QVariant::fromValue(shell.shell.get())}});
        ASSERT_EQ(view->status(), QQuickView::Ready);
        Q_EMIT shell.shell->messages()->questionRequested(7, u"Log out"_s, u"Log out of this device?"_s, u"Cancel"_s,
                                                          u"Confirm"_s, true, true);
        settle(300);
        const auto *cancel = view->contentItem()->findChild<QQuickItem *>(u"cancelButton"_s);
        const auto *confirm = view->contentItem()->findChild<QQuickItem *>(u"confirmButton"_s);
        ASSERT_NE(cancel, nullptr);
        ASSERT_NE(confirm, nullptr);
        const qreal cancelX = cancel->mapToScene({0, 0}).x();
        const qreal confirmX = confirm->mapToScene({0, 0}).x();
        EXPECT_EQ(cancelX > confirmX, persian) << "Cancel at " << cancelX << ", Confirm at " << confirmX;
    }
    const Locale english = *Locale::fromSettingText(u"en"_s);
    AppLocalizations::load(english);
    ToolkitLocalizations::load(english);
}

// The first frame holds the splash alone: the status card, with a text and a
// button that would each load a font, comes with the header after it, and a
// message sent before then shows once it is there.
TEST(RootView, TheStatusCardComesAfterTheFirstFrame) {
    UnshownRoot r;
    QQuickView &view = r.view;
    ASSERT_EQ(view.status(), QQuickView::Ready);
    QQuickItem *root = view.rootObject();
    EXPECT_NE(root->findChild<QQuickItem *>(u"bootSplash"_s), nullptr);
    EXPECT_EQ(root->findChild<QQuickItem *>(u"shellStatusView"_s), nullptr);
    EXPECT_EQ(root->findChild<QQuickItem *>(u"bootLoadingView"_s), nullptr);
    r.shell.shell->status()->message(u"Sent before the first frame"_s);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    settle();
    EXPECT_NE(root->findChild<QQuickItem *>(u"bootLoadingView"_s), nullptr);
    auto *card = root->findChild<QQuickItem *>(u"statusCard"_s);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(textOf(root, "statusText"), u"Sent before the first frame"_s);
}

QCoro::Task<> filledWhen(QFuture<void> filled) { co_await filled; }

// What a screen reader finds in a shown root view once its boot view is there.
std::string heardOnceTheBootViewIsThere(UnshownRoot &r) {
    namespace a11y = pelko::testing::a11y;
    QQuickItem *root = r.view.rootObject();
    if (!spinUntil([&] {
            return root->findChild<QQuickItem *>(u"bootIcon"_s) != nullptr &&
                   root->findChild<QQuickItem *>(u"bootSplashIcon"_s) != nullptr;
        }))
        return "no boot view or splash column";
    return a11y::describe(a11y::tree(r.view));
}

// The first frame waits for no font: it shows the splash's background alone
// (its text would hold the frame), and so do the frames after it until the
// font database is filled; then its icon, brand and ring come together, laid
// out over the boot view's column and heard as a splash without a warm-up is
// heard.
TEST(RootView, TheSplashsColumnComesOnceTheFontsAreIn) {
    namespace a11y = pelko::testing::a11y;
    a11y::activate();
    std::string heardAtOnce;
    {
        UnshownRoot atOnce;
        // Not even then does the first frame wait for the column.
        EXPECT_EQ(atOnce.view.rootObject()->findChild<QQuickItem *>(u"bootSplashIcon"_s), nullptr);
        atOnce.view.show();
        heardAtOnce = heardOnceTheBootViewIsThere(atOnce);
    }

    QPromise<void> filling;
    filling.start();
    FontWarmUp fonts(filledWhen(filling.future()));
    UnshownRoot r(&fonts);
    QQuickView &view = r.view;
    ASSERT_EQ(view.status(), QQuickView::Ready);
    QQuickItem *root = view.rootObject();
    int frames = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { ++frames; });
    view.show();
    ASSERT_TRUE(spinUntil([&] { return frames > 0; }));
    EXPECT_NE(root->findChild<QQuickItem *>(u"bootSplash"_s), nullptr);
    EXPECT_EQ(root->findChild<QQuickItem *>(u"bootSplashIcon"_s), nullptr);
    EXPECT_EQ(root->findChild<QQuickItem *>(u"bootSplashBrand"_s), nullptr);

    filling.finish();
    EXPECT_EQ(heardOnceTheBootViewIsThere(r), heardAtOnce);
    EXPECT_EQ(textOf(root, "bootSplashBrand"), u"Pelko VPN"_s);
    // The brand the eye reads over everything is read out too.
    EXPECT_NE(a11y::byObjectName(a11y::tree(view), u"bootSplashBrand"_s), nullptr) << heardAtOnce;
    // Once both columns are laid out (at the next polish; the boot view may
    // be made anew meanwhile, so each look finds the icons again).
    const auto iconAt = [root](const QString &name) {
        const auto *icon = root->findChild<QQuickItem *>(name);
        return icon != nullptr ? icon->mapToScene({0, 0}) : QPointF(-1, -1);
    };
    EXPECT_TRUE(spinUntil([&] { return iconAt(u"bootSplashIcon"_s) == iconAt(u"bootIcon"_s); }))
        << "splash icon at " << iconAt(u"bootSplashIcon"_s).y() << ", boot icon at " << iconAt(u"bootIcon"_s).y();
}

// The header and the root view come after the first frame; a window that
// starts hidden (a silent start to the tray) draws none and has them too.
TEST(RootView, AWindowThatStartsHiddenHasItsViewsAllTheSame) {
    UnshownRoot r;
    QQuickView &view = r.view;
    ASSERT_EQ(view.status(), QQuickView::Ready);
    settle(1'000);
    EXPECT_FALSE(view.isVisible());
    EXPECT_NE(view.rootObject()->findChild<QQuickItem *>(u"bootLoadingView"_s), nullptr);
    EXPECT_NE(view.rootObject()->findChild<QQuickItem *>(u"shellStatusView"_s), nullptr);
}

// Qt Quick hands a resting pointer to hover handlers again at every frame in
// which something moved: the shell, which wakes paused frames, hears of the
// pointer only when it really moves, not at every frame of an animation.
TEST(RootView, ARestingPointerOverAnAnimationWakesTheShellOnlyWhenItMoves) {
    ContainerFixture f;
    AppStateQml state(f.c());
    ShellFixture shell(f.c());
    fakes::ShellController controller;
    shell.shell->attach(controller, [](QList<ConnectivityKind>) {});
    auto view = show(u"Application.qml"_s, {{u"appState"_s, QVariant::fromValue(&state)},
                                            {u"shell"_s, QVariant::fromValue(shell.shell.get())}});
    ASSERT_EQ(view->status(), QQuickView::Ready);
    QQmlComponent spinner(view->engine());
    spinner.setData("import QtQuick\nRectangle { width: 40; height: 40; color: 'red'\n"
                    "  RotationAnimation on rotation { from: 0; to: 360; duration: 700; loops: Animation.Infinite } }",
                    QUrl());
    std::unique_ptr<QQuickItem> spinning(qobject_cast<QQuickItem *>(spinner.create()));
    ASSERT_NE(spinning, nullptr) << spinner.errorString().toStdString();
    spinning->setParentItem(view->contentItem());
    int frames = 0;
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, [&] { ++frames; });
    const auto resumes = [&] { return controller.count(u"renderResume"_s); };

    QTest::mouseMove(view.get(), QPoint(300, 300));
    ASSERT_TRUE(spinUntil([&] { return resumes() > 0; }, std::chrono::seconds(5)));
    const int afterMove = resumes();
    const int framesAfterMove = frames;
    ASSERT_TRUE(spinUntil([&] { return frames >= framesAfterMove + 10; }, std::chrono::seconds(10)));
    EXPECT_EQ(resumes(), afterMove);

    QTest::mouseMove(view.get(), QPoint(320, 310));
    EXPECT_TRUE(spinUntil([&] { return resumes() > afterMove; }, std::chrono::seconds(5)));
    shell.shell->detach();
}

TEST(InitErrorScreen, ShowsTheErrorAndItsTraceAndCopiesBoth) {
    InitErrorReport report(u"Local data is damaged. A reset is required to fix this issue."_s,
                           u"#0      GlobalState._initData (migration)\n#1     main (global state)"_s);
    auto view = show(u"InitErrorScreen.qml"_s, {{u"report"_s, QVariant::fromValue(&report)}});
    ASSERT_EQ(view->status(), QQuickView::Ready);
    QQuickItem *root = view->rootObject();
    EXPECT_EQ(textOf(root, "initErrorText"), report.errorText());
    EXPECT_EQ(textOf(root, "initErrorStack"), report.stackText());
    auto *notice = root->findChild<QQuickItem *>(u"copiedNotice"_s);
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());

    auto *button = root->findChild<QQuickItem *>(u"copyDetailsButton"_s);
    ASSERT_NE(button, nullptr);
    QMetaObject::invokeMethod(button, "clicked");
    settle(100);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              u"=== ERROR ===\n"_s + report.errorText() + u"\n\n=== STACK TRACE ===\n"_s + report.stackText());
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(view->grabWindow().save(artifacts() + u"/init_error.png"_s));
}

TEST(WindowService, TheFrameHookFiresForAHiddenWindowAndAfterAFrameOfAShownOne) {
    QQuickView view;
    QuickWindowService service(view, Window::kSize);
    bool hiddenFired = false;
    service.afterNextFrame([&] { hiddenFired = true; });
    EXPECT_FALSE(hiddenFired);  // not inside the call
    ASSERT_TRUE(spinUntil([&] { return hiddenFired; }, std::chrono::seconds(2)));

    view.setSource(QUrl(u"qrc:/qt/qml/Pelko/App/ProgressRing.qml"_s));
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.isExposed(); }, std::chrono::seconds(5)));
    int frames = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { ++frames; });
    int firedAfterFrames = -1;
    service.afterNextFrame([&] { firedAfterFrames = frames; });
    ASSERT_TRUE(spinUntil([&] { return firedAfterFrames >= 0; }, std::chrono::seconds(5)));
    EXPECT_GE(firedAfterFrames, 1);
}

TEST(WindowService, InitFixesTheSizeAndACloseRequestGoesToTheHandler) {
    QQuickView view;
    QuickWindowService service(view, Window::kSize);
    int closeRequests = 0;
    service.setOnCloseRequested([&] { ++closeRequests; });
    bool exited = false;
    Window window({&service, [] { return true; }, [&] { exited = true; }, nullptr});
    WindowProps props;
    props.left = 10;
    props.top = 20;
    props.width = 760;
    props.height = 760;
    auto init = window.init(props);
    ASSERT_TRUE(spinUntil([&] { return init.isReady(); }));
    EXPECT_FALSE(exited);
    EXPECT_FALSE(view.isVisible());  // shown later by the root view
    EXPECT_EQ(view.minimumSize(), QSize(760, 760));
    EXPECT_EQ(view.maximumSize(), QSize(760, 760));
    EXPECT_TRUE(view.flags().testFlag(Qt::FramelessWindowHint));

    window.show();
    ASSERT_TRUE(view.isVisible());
    view.close();
    ASSERT_TRUE(spinUntil([&] { return closeRequests == 1; }, std::chrono::seconds(2)));
    EXPECT_TRUE(view.isVisible());  // the request did not close it
    window.hide();
    EXPECT_FALSE(view.isVisible());

    // Another instance holds the lock: the process would end here.
    QQuickView other;
    QuickWindowService otherService(other, Window::kSize);
    Window second({&otherService, [] { return false; }, [&] { exited = true; }, nullptr});
    auto refused = second.init(props);
    ASSERT_TRUE(spinUntil([&] { return refused.isReady(); }));
    EXPECT_TRUE(exited);
}

}  // namespace

// The region screen in light and dark, as the root view shows it; the
// pictures land beside the others to look at (the sign-in screen has its own).
TEST(BootViews, RegionGateRendersInBothBrightnesses) {
    struct Case {
        const char *name;
        bool dark;
    };
    for (const Case tc : {Case{"light", false}, Case{"dark", true}}) {
        SCOPED_TRACE(tc.name);
        Theme::instance().setDark(tc.dark);
        auto region = show(u"RegionGateView.qml"_s, {{u"title"_s, u"Service unavailable in this region (IR)"_s},
                                                     {u"body"_s, u"We will check again automatically. You can also "
                                                                 u"retry after changing networks."_s},
                                                     {u"buttonText"_s, u"Check again"_s}});
        ASSERT_EQ(region->status(), QQuickView::Ready);
        QQuickItem *root = region->rootObject();
        EXPECT_EQ(textOf(root, "regionTitle"), u"Service unavailable in this region (IR)"_s);
        EXPECT_TRUE(root->findChild<QQuickItem *>(u"regionGlobe"_s)->isVisible());
        EXPECT_FALSE(root->findChild<QQuickItem *>(u"regionChecking"_s)->isVisible());
        EXPECT_TRUE(region->grabWindow().save(artifacts() + u"/region_gate_"_s + QLatin1String(tc.name) + u".png"_s));
        root->setProperty("checking", true);
        settle(100);
        EXPECT_FALSE(root->findChild<QQuickItem *>(u"regionRetry"_s)->isEnabled());
        EXPECT_TRUE(root->findChild<QQuickItem *>(u"regionChecking"_s)->isVisible());
    }
    Theme::instance().setDark(false);
}
