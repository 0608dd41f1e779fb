// The window header and the application frame with its navigation rail:
// pictures in light and dark (compared with the references), and what their
// controls do from the pointer and the keyboard, with the names screen
// readers hear.

#include "common/desktop_hooks/navigation.h"
#include "dashboard/program_look.h"
#include "desktop_fakes.h"
#include "l10n/app_localizations.h"
#include "widgets/status_manager.h"
#include "render_support.h"
#include "views/sidebar/sidebar_state.h"
#include "views/header/window_header_state.h"
#include "widgets/theme.h"
#include "app/container_fixture.h"
#include "support/qt_tree_path.h"
#include "qml_warning_guard.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
namespace render = pelko::testing::render;

namespace {

StateContainerDeps withNavigation() {
    StateContainerDeps deps;
    deps.navigationItems = [](const NavigationInputs &in) { return Navigation::getItems(in.openLogs); };
    return deps;
}

// The frame's objects over a container and a stand-in window.
struct Frame {
    ContainerFixture f{{}, withNavigation()};
    fakes::WindowService window;
    int closes = 0;
    QStringList pages;
    WindowHeaderState header{window, [this] { ++closes; }};
    SidebarState sidebar{f.c(), [this](PageLabel p) { pages.push_back(pelko::enumName(p)); },
                         [](std::function<void()> fn) { fn(); }};
    StatusManagerState status;

    Frame() { f.c().app.viewSizeProvider.set(QSizeF(760, 760)); }

    std::unique_ptr<QQuickView> load(const QString &page) {
        drainEvents();
        auto view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(760, 760);
        QVariantMap properties{{u"header"_s, QVariant::fromValue(&header)}};
        if (page.startsWith(u"app_shell"_s)) {
            properties.insert(u"sidebar"_s, QVariant::fromValue(&sidebar));
            properties.insert(u"status"_s, QVariant::fromValue(&status));
        }
        view->setInitialProperties(properties);
        view->setSource(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_SHELL_QML "/") + page + u".qml"_s));
        for (const auto &e : view->errors()) ADD_FAILURE() << e.toString().toStdString();
        return view;
    }
    void setShowLabel(bool on) {
        f.c().config.appSettingProvider.update([on](AppSettingProps p) {
            p.showLabel = on;
            return p;
        });
        drainEvents();
    }
};

// By object name through the visual tree (a list's delegates hang there only).
QQuickItem *find(QQuickItem *root, const QString &name) {
    if (root->objectName() == name) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = find(child, name)) return found;
    return nullptr;
}
QQuickItem *item(QQuickView &view, const QString &name) { return find(view.rootObject(), name); }

QString accessibleName(QQuickItem *item) {
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
    return a ? a->text(QAccessible::Name) : QString();
}

void click(QQuickView &view, QQuickItem *target) {
    ASSERT_NE(target, nullptr);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
    drainEvents();
}

TEST(ShellPictures, HeaderAndFrameInLightAndDark) {
    struct Page {
        QString name;
        QString file;
        std::function<void(Frame &)> arrange;
    };
    const Page pages[] = {
        {u"window_header"_s, u"window_header"_s, [](Frame &) {}},
        {u"window_header_pinned"_s, u"window_header"_s,
         [](Frame &f) {
             f.window.maximizable = true;
             f.header.updatePin();
             f.header.updateMaximized();
         }},
        {u"app_shell"_s, u"app_shell"_s,
         [](Frame &f) {
             f.setShowLabel(true);
             f.status.message(u"Another VPN (wg0) is running and may conflict with Enhanced Mode."_s);
         }},
        {u"app_shell_compact"_s, u"app_shell"_s,
         [](Frame &f) {
             f.setShowLabel(false);
             f.f.c().app.currentPageLabelProvider.set(PageLabel::settings);
         }},
    };
    for (const Page &page : pages) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(page.name.toStdString());
            Theme::instance().setDark(dark);
            Frame frame;
            page.arrange(frame);
            auto view = frame.load(page.file);
            const QImage picture = render::grab(*view);
            EXPECT_EQ(picture.size(), QSize(760, 760));
            render::check(page.name + (dark ? u"_dark.png"_s : u"_light.png"_s), picture,
                          pelko::testing::qTreePath(PELKO_SHELL_REFERENCE),
                          pelko::testing::qTreePath(PELKO_ARTIFACTS "/shell"));
        }
    }
}

TEST(WindowHeader, ButtonsReadTheWindowBackAndWorkFromTheKeyboard) {
    Frame frame;
    auto view = frame.load(u"window_header"_s);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QQuickItem *pin = item(*view, u"pinButton"_s);
    QQuickItem *maximize = item(*view, u"maximizeButton"_s);
    QQuickItem *close = item(*view, u"closeButton"_s);
    ASSERT_TRUE(pin && maximize && close);
    EXPECT_EQ(item(*view, u"windowHeader"_s)->height(), 40);

    // The main window is not maximisable: the request is refused, one square stays.
    click(*view, maximize);
    EXPECT_FALSE(frame.header.isMaximized());
    EXPECT_EQ(maximize->property("iconName").toString(), u"crop_square"_s);
    EXPECT_EQ(accessibleName(maximize), u"Maximize"_s);
    // A double click on the strip is the same request; once allowed, it maximises.
    frame.window.maximizable = true;
    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, QPoint(200, 20));
    drainEvents();
    EXPECT_TRUE(frame.header.isMaximized());
    EXPECT_EQ(maximize->property("iconName").toString(), u"filter_none"_s);
    EXPECT_EQ(accessibleName(maximize), u"Restore down"_s);

    click(*view, pin);
    EXPECT_TRUE(frame.window.alwaysOnTop);
    EXPECT_TRUE(item(*view, u"pinIcon"_s)->property("filled").toBool());
    EXPECT_EQ(accessibleName(pin), u"Stop keeping on top"_s);
    click(*view, item(*view, u"minimizeButton"_s));
    EXPECT_TRUE(frame.window.calls.contains(u"minimize"_s));

    // From the keyboard: Tab reaches the buttons in order, Space presses.
    pin->forceActiveFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        order.push_back(view->activeFocusItem()->objectName());
        QTest::keyClick(view.get(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{u"pinButton"_s, u"minimizeButton"_s, u"maximizeButton"_s, u"closeButton"_s}));
    close->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view.get(), Qt::Key_Space);
    drainEvents();
    // Closing goes to the controller's back-or-exit, never ends anything itself.
    EXPECT_EQ(frame.closes, 1);
    pin->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view.get(), Qt::Key_Return);
    drainEvents();
    EXPECT_FALSE(frame.window.alwaysOnTop);
    EXPECT_EQ(accessibleName(pin), u"Keep on top"_s);
    EXPECT_EQ(accessibleName(close), u"Close"_s);
    EXPECT_EQ(accessibleName(item(*view, u"minimizeButton"_s)), u"Minimize"_s);
}

// The header in Persian, set up as the program sets a language up: mirrored,
// its buttons at the left edge.
TEST(ShellPictures, HeaderInPersian) {
    Frame frame;
    ProgramLook look(frame.f.c());
    look.brightness(false);
    look.language(u"fa"_s);
    auto view = frame.load(u"window_header"_s);
    render::check(u"window_header_fa_light.png"_s, render::grab(*view),
                  pelko::testing::qTreePath(PELKO_SHELL_REFERENCE),
                  pelko::testing::qTreePath(PELKO_ARTIFACTS "/shell"));
}

// As a desktop mirrors a right-to-left window's title bar: in Persian the
// buttons sit at the left edge in the mirrored order, close outermost and the
// set kept together; the keyboard still walks them from pin to close, which
// is their reading order there.
TEST(WindowHeader, TheButtonsMirrorWithTheLanguage) {
    struct Case {
        QString language;
        QStringList fromTheLeft;
        bool atLeftEdge;
    };
    const Case cases[] = {
        {u"en"_s, {u"pinButton"_s, u"minimizeButton"_s, u"maximizeButton"_s, u"closeButton"_s}, false},
        {u"fa"_s, {u"closeButton"_s, u"maximizeButton"_s, u"minimizeButton"_s, u"pinButton"_s}, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.language.toStdString());
        Frame frame;
        ProgramLook look(frame.f.c());
        look.language(k.language);
        auto view = frame.load(u"window_header"_s);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        drainEvents();
        std::vector<std::pair<qreal, QString>> placed;
        for (const QString &name : k.fromTheLeft) {
            QQuickItem *button = item(*view, name);
            ASSERT_NE(button, nullptr) << name.toStdString();
            placed.emplace_back(button->mapToScene(QPointF(0, 0)).x(), name);
        }
        std::sort(placed.begin(), placed.end());
        QStringList order;
        for (const auto &[x, name] : placed) order.push_back(name);
        EXPECT_EQ(order, k.fromTheLeft);
        // At the edge, 8 px in, and together: each 4 px from the next.
        QQuickItem *first = item(*view, order.first());
        QQuickItem *last = item(*view, order.last());
        const qreal left = first->mapToScene(QPointF(0, 0)).x();
        const qreal right = last->mapToScene(QPointF(last->width(), 0)).x();
        EXPECT_EQ(k.atLeftEdge ? left : 760 - right, 8);
        qreal widths = 0;
        for (const QString &name : order) widths += item(*view, name)->width();
        EXPECT_EQ(right - left, widths + 3 * 4);

        item(*view, u"pinButton"_s)->forceActiveFocus(Qt::TabFocusReason);
        QStringList walk;
        for (int i = 0; i < 4; ++i) {
            walk.push_back(view->activeFocusItem()->objectName());
            QTest::keyClick(view.get(), Qt::Key_Tab);
        }
        EXPECT_EQ(walk, (QStringList{u"pinButton"_s, u"minimizeButton"_s, u"maximizeButton"_s, u"closeButton"_s}));
    }
}

TEST(NavigationRail, DestinationsLabelsSideWidthAndKeyboard) {
    Frame frame;
    auto view = frame.load(u"app_shell"_s);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    drainEvents();
    EXPECT_EQ(frame.sidebar.rowCount(), 6);  // dashboard, account, store, connections, share, settings
    EXPECT_EQ(frame.f.c().app.sideWidthProvider.value(), 80);
    QQuickItem *account = item(*view, u"rail_account"_s);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(accessibleName(account), u"Account"_s);
    click(*view, account);
    EXPECT_EQ(frame.pages, (QStringList{u"account"_s}));

    // The page shown selects its destination; a page the rail lacks selects the first.
    frame.f.c().app.currentPageLabelProvider.set(PageLabel::settings);
    drainEvents();
    EXPECT_EQ(frame.sidebar.currentIndex(), 5);
    EXPECT_TRUE(item(*view, u"rail_settings"_s)->property("selected").toBool());
    frame.f.c().app.currentPageLabelProvider.set(PageLabel::proxies);
    drainEvents();
    EXPECT_EQ(frame.sidebar.currentIndex(), 0);

    // The menu button shows and hides the labels.
    QQuickItem *labels = item(*view, u"railLabelsButton"_s);
    EXPECT_EQ(accessibleName(labels), u"Show labels"_s);
    click(*view, labels);
    EXPECT_TRUE(frame.f.c().config.appSettingProvider.value().showLabel);
    EXPECT_TRUE(find(account, u"destinationLabel"_s)->isVisible());
    EXPECT_EQ(accessibleName(labels), u"Hide labels"_s);

    // Keyboard: arrows move between destinations, Enter chooses.
    account->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->activeFocusItem()->objectName(), u"rail_store"_s);
    QTest::keyClick(view.get(), Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(frame.pages.last(), u"store"_s);

    // A narrow view: no rail, nothing taken from the width.
    frame.f.c().app.viewSizeProvider.set(QSizeF(500, 760));
    drainEvents();
    EXPECT_TRUE(frame.sidebar.isMobile());
    EXPECT_FALSE(item(*view, u"navigationRail"_s)->isVisible());
}

TEST(StatusView, TheMessageShowsAtTheTopRightAndIsDismissedFromTheKeyboard) {
    Frame frame;
    auto view = frame.load(u"app_shell"_s);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    frame.status.message(u"first"_s);
    frame.status.message(u"second"_s);
    drainEvents();
    QQuickItem *card = item(*view, u"statusCard"_s);
    ASSERT_NE(card, nullptr);
    // Where it rests (its entrance animation scales it meanwhile).
    const QPointF topRight = card->parentItem()->mapToScene(QPointF(card->x() + card->width(), card->y()));
    EXPECT_EQ(topRight, QPointF(760 - 12, 96 + 8));
    EXPECT_LE(card->width(), 500);
    EXPECT_GE(card->height(), 54);
    EXPECT_EQ(accessibleName(card), u"first"_s);
    card->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    drainEvents();
    EXPECT_EQ(frame.status.currentText(), u"second"_s);
}

// The card is a stop of the window's Tab walk while it shows; when it goes
// with the keyboard on it, the keyboard goes back to the control it came
// from, its ring showing, instead of staying on no control.
TEST(StatusView, TheKeyboardGoesBackWhereItCameFromWhenTheMessageGoes) {
    struct Case {
        const char *label;
        std::function<void(Frame &, QQuickView &)> end;
    };
    const Case cases[] = {
        {"its time runs out", [](Frame &f, QQuickView &) { f.status.cancelMessage(f.status.currentId()); }},
        {"Escape", [](Frame &, QQuickView &v) { QTest::keyClick(&v, Qt::Key_Escape); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Frame frame;
        auto view = frame.load(u"app_shell"_s);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        frame.status.message(u"Your line is ready"_s);
        drainEvents();
        QQuickItem *last = item(*view, u"railLabelsButton"_s);
        ASSERT_NE(last, nullptr);
        last->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(view.get(), Qt::Key_Tab);
        ASSERT_EQ(view->activeFocusItem(), item(*view, u"statusCard"_s));

        c.end(frame, *view);
        drainEvents();
        EXPECT_FALSE(frame.status.showing());
        ASSERT_EQ(view->activeFocusItem(), last);
        EXPECT_TRUE(last->property("visualFocus").toBool());
    }
}

TEST(BaseNavigator, PagesSlideInOnNarrowWindowsAndFadeInOnWideOnes) {
    for (const bool mobile : {true, false}) {
        SCOPED_TRACE(mobile ? "narrow" : "wide");
        QQuickView view;
        view.engine()->addImportPath(u"qrc:/qt/qml"_s);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setInitialProperties({{u"mobile"_s, mobile}});
        view.setSource(QUrl(u"qrc:/qt/qml/Pelko/App/BaseNavigator.qml"_s));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.resize(760, 760);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // The first page shows at once and keeps an animation running, so the
        // stepped clock ticks from here on; the second page comes with the
        // route's transition.
        QQmlComponent first(view.engine());
        first.setData("import QtQuick\nRectangle { NumberAnimation on opacity { loops: Animation.Infinite; "
                      "from: 0.9; to: 1; duration: 1000 } }",
                      QUrl());
        QQmlComponent page(view.engine());
        page.setData("import QtQuick\nRectangle { color: \"red\" }", QUrl());
        QVariant pushed;
        QMetaObject::invokeMethod(view.rootObject(), "open", Q_RETURN_ARG(QVariant, pushed),
                                  Q_ARG(QVariant, QVariant::fromValue(&first)), Q_ARG(QVariant, QVariant()),
                                  Q_ARG(QVariant, QVariant()));
        render::advance(32);
        QMetaObject::invokeMethod(view.rootObject(), "open", Q_RETURN_ARG(QVariant, pushed),
                                  Q_ARG(QVariant, QVariant::fromValue(&page)), Q_ARG(QVariant, QVariant()),
                                  Q_ARG(QVariant, QVariant()));
        auto *item = pushed.value<QQuickItem *>();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->opacity(), 0.0);  // a transition brings it in
        render::advance(144);
        if (mobile) {
            // Halfway through its 300 ms it is still sliding and fading in.
            EXPECT_GT(item->x(), 0.0);
            EXPECT_GT(item->opacity(), 0.0);
            EXPECT_LT(item->opacity(), 1.0);
        } else {
            EXPECT_EQ(item->x(), 0.0);  // a plain fade, no slide
        }
        render::advance(192);
        EXPECT_EQ(item->opacity(), 1.0);
        EXPECT_EQ(item->x(), 0.0);
    }
}

}  // namespace

int main(int argc, char **argv) {
    render::prepare(pelko::testing::treePath(PELKO_RENDER_FONTS_CONF).c_str());
    QApplication app(argc, argv);
    render::start();
    AppLocalizations::load(Locale{QStringLiteral("en"), std::nullopt, std::nullopt});
    ::testing::InitGoogleTest(&argc, argv);
    pelko::testing::failOnQmlWarnings();
    return RUN_ALL_TESTS();
}
