// The root view and the start-up error screen, rendered offscreen: what they
// show, what they tell the state, and the copy of the error's details. The
// pictures land in build/tests/artifacts/app to look at.

#include "application/app_state_qml.h"
#include "container_fixture.h"
#include "pages/init_error_report.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;

namespace {

QString artifacts() {
    const QString dir = QStringLiteral(PELKO_ARTIFACTS "/app");
    QDir().mkpath(dir);
    return dir;
}

void settle(int ms = 600) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

std::unique_ptr<QQuickView> show(const QString &file, const QVariantMap &properties) {
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(u"qrc:/qt/qml"_s);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(760, 760);
    view->setInitialProperties(properties);
    view->setSource(QUrl(u"qrc:/qt/qml/Pelko/App/"_s + file));
    for (const auto &e : view->errors()) ADD_FAILURE() << e.toString().toStdString();
    view->show();
    settle();
    return view;
}

QString textOf(QQuickItem *root, const char *name) {
    auto *item = root->findChild<QObject *>(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

TEST(RootView, ShowsTheBootViewAndTellsTheStateItsSize) {
    ContainerFixture f;
    AppStateQml state(f.c());
    auto view = show(u"Application.qml"_s, {{u"appState"_s, QVariant::fromValue(&state)}});
    ASSERT_EQ(view->status(), QQuickView::Ready);
    QQuickItem *root = view->rootObject();
    ASSERT_NE(root->findChild<QQuickItem *>(u"bootLoadingView"_s), nullptr);
    EXPECT_EQ(textOf(root, "bootBrand"), u"Pelko VPN"_s);
    EXPECT_EQ(f.c().app.viewSizeProvider.value(), QSizeF(760, 760));
    EXPECT_EQ(state.viewMode(), int(ViewMode::laptop));
    EXPECT_FALSE(state.isMobileView());

    const QImage picture = view->grabWindow();
    EXPECT_TRUE(picture.save(artifacts() + u"/root_boot.png"_s));
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(0x0E, 0x11, 0x16));
    // The icon and the brand are drawn in the middle.
    EXPECT_NE(picture.pixelColor(380, 330), QColor(0x0E, 0x11, 0x16));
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

}  // namespace
