// The dashboard as the home page shows it, over a real controller: its
// pictures off, connecting and live in the light and the dark theme at the
// window's size, the keyboard's first stop on the power button, the title
// bar's dialogs and a profile link's question (pictured too), the node selection page it opens, and the diagnostics page
// that the trouble dialog of a failed refresh opens.

#include "controller/safe_start_controller_ext.h"
#include "home_rig.h"
#include "shown_checkin.h"
#include "state/global_state.h"
#include "views/dashboard/hints/dashboard_hints.h"
#include "views/dashboard/frame/dashboard_services.h"
#include "views/links/link_prompts.h"
#include "widgets/status_manager.h"
#include "widgets/theme.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QDir>
#include <QTest>

#include "support/event_loop.h"
#include "support/free_port.h"
#include "support/accessible_tree.h"
#include "support/quick_view.h"
#include "dashboard/modal_keys.h"
#include "dashboard/pictures.h"
#include "dashboard/program_look.h"
#include "support/qt_tree_path.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A connect round that begins and never gets to its checks: they would reach
// the network, so the pill would read what the machine's network answered
// and when. Pictures show the round as it begins ("Connecting…").
ConnectCheckTiming checksHeld() {
    ConnectCheckTiming timing;
    timing.debounce = std::chrono::hours(1);
    return timing;
}

struct Dashboard : HomeRig {
    // With nodes: a stored profile applied to the stand-in engine. In its
    // direction scope: the home page as the root view holds it. With
    // `checkin`, the check-in card shows.
    explicit Dashboard(bool withNodes = true, bool inScope = false, CheckinBackend *checkin = nullptr)
        : HomeRig({760, 760}, {}, nullptr, checkin, checksHeld()) {
        if (withNodes) {
            f.addProfile(1, standardProfile());
            EXPECT_TRUE(f.startEngine());
            const ProfileApplyResult r = f.run(SafeStartControllerExt::applyProfileChecked(f.ctl()));
            EXPECT_TRUE(r.ok) << r.toString().toStdString();
        }
        if (inScope) showUrl(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_SCOPED_HOME)));
        else show(u"HomePage.qml"_s);
        wait([this] { return find(u"dashboardView"_s) != nullptr; });
    }
    // Past the entrance and the first animations.
    void settle(int ms = 1400) {
        wait([] { return false; }, ms);
    }
};

// The stored theme in the given brightness: the shell applies the stored one
// (dark by default), over whatever the theme was set to before.
void useBrightness(Dashboard &d, bool dark) {
    d.f.c().config.themeSettingProvider.update([dark](ThemeProps p) {
        p.themeMode = dark ? ThemeMode::dark : ThemeMode::light;
        return p;
    });
    EXPECT_TRUE(d.wait([dark] { return Theme::instance().isDark() == dark; }));
}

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

TEST(DashboardView, PicturesOffConnectingAndLive) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        for (const auto &[look, name] : {std::pair{RunLook::off, "off"}, std::pair{RunLook::connecting, "connecting"},
                                         std::pair{RunLook::live, "live"}}) {
            Dashboard d;
            ASSERT_EQ(d.view.status(), QQuickView::Ready);
            useBrightness(d, dark);
            setLook(d, look);
            dashboard_pictures::check(d.view, u"dashboard_"_s + QString::fromLatin1(name));
        }
    }
}

// The largest text a user can pick with every optional card shown: the
// column keeps the parts' heights and scrolls rather than squeezing them.
TEST(DashboardView, PicturesAtLargeTextWithEveryCard) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        ShownCheckin checkin;
        Dashboard d(true, false, &checkin);
        ASSERT_EQ(d.view.status(), QQuickView::Ready);
        useBrightness(d, dark);
        d.f.c().config.themeSettingProvider.update([](ThemeProps p) {
            p.textScale.enable = true;
            p.textScale.scale = 1.4;
            return p;
        });
        ASSERT_TRUE(d.wait([] { return Theme::instance().textScaleFactor() == 1.4; }));
        d.f.ctl().global().dataStuckHint.set(true);
        d.f.ctl().global().enhancedHint.set(true);
        setLook(d, RunLook::live);
        ASSERT_TRUE(d.wait([&d] {
            const QQuickItem *card = d.find(u"dailyCheckinCard"_s);
            return card && card->property("shown").toBool();
        }));
        dashboard_pictures::check(d.view, u"dashboard_large_text_cards"_s);
        // Scrolled to its end: the mode controls and the traffic figures.
        QQuickItem *scroller = d.find(u"dashboardScroller"_s);
        ASSERT_NE(scroller, nullptr);
        ASSERT_TRUE(scroller->property("interactive").toBool());
        scroller->setProperty("contentY", scroller->property("contentHeight").toReal() - scroller->height());
        dashboard_pictures::check(d.view, u"dashboard_large_text_cards_end"_s);
    }
}

// Right to left as a whole: the rail, the cards, the mode segments and the
// figures placed by hand. (The node page's pictures come from its own test,
// over fixed delays: here its delays are measured on real time and it shows
// when the node list was updated by the wall clock.)
TEST(DashboardView, PicturesInPersian) {
    PELKO_PICTURES_ONLY();
    dashboard_pictures::Language persian(u"fa"_s);
    for (const bool dark : {false, true}) {
        Dashboard d(true, true);
        ASSERT_EQ(d.view.status(), QQuickView::Ready);
        useBrightness(d, dark);
        setLook(d, RunLook::live);
        d.f.c().app.totalTrafficProvider.set(Traffic{52'428'800, 1'288'490'189});
        dashboard_pictures::check(d.view, u"dashboard_fa"_s);
    }
}

// The language picker and the question a profile link asks, over the
// dashboard at the window's size, in the look the program sets up from the
// user's settings: light, dark, and Persian from the right.
TEST(DashboardView, PicturesOfTheLanguageAndLinkDialogs) {
    PELKO_PICTURES_ONLY();
    struct Case {
        const char *suffix;
        bool dark;
        QString language;
    };
    const Case cases[] = {{"", false, u"en"_s}, {"", true, u"en"_s}, {"_fa", false, u"fa"_s}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.language.toStdString() + (k.dark ? " dark" : " light"));
        Dashboard d(true, true);
        ASSERT_EQ(d.view.status(), QQuickView::Ready);
        ProgramLook look(d.f.c());
        look.brightness(k.dark);
        look.language(k.language);
        setLook(d, RunLook::off);
        const auto anywhere = [&](const QString &name) {
            return pelko::testing::quick::findItem(d.view.contentItem(), name, /*visibleOnly=*/true);
        };
        QMetaObject::invokeMethod(anywhere(u"dashboardLanguage"_s), "clicked");
        QQuickItem *picker = nullptr;
        ASSERT_TRUE(d.wait([&] { return (picker = anywhere(u"languagePickerDialog"_s)) != nullptr; }));
        dashboard_pictures::check(d.view, u"language_dialog"_s + QString::fromLatin1(k.suffix));
        QMetaObject::invokeMethod(picker, "done", Q_ARG(QVariant, QVariant()));
        // Its exit runs on the pictures' stepped clock.
        ASSERT_TRUE(d.wait([&] {
            dashboard_pictures::advance(50);
            return anywhere(u"languagePickerDialog"_s) == nullptr;
        }));

        // Opened as the root view opens it for a link the desktop handed over.
        QQuickItem *host = ViewContext::dialogHostFor(anywhere(u"dashboardView"_s));
        ASSERT_NE(host, nullptr);
        QQmlComponent dialog(d.view.engine(), QUrl(u"qrc:/qt/qml/Pelko/App/LinkConfirmDialog.qml"_s));
        ASSERT_TRUE(dialog.isReady()) << dialog.errorString().toStdString();
        const QVariantMap props{{u"url"_s, u"https://sub.example.com/profile?token=8f2c"_s},
                                {u"prompts"_s, QVariant::fromValue(d.shell.shell->links())}};
        QVariant opened;
        QMetaObject::invokeMethod(host, "showCommonDialog", Q_RETURN_ARG(QVariant, opened),
                                  Q_ARG(QVariant, QVariant::fromValue(&dialog)), Q_ARG(QVariant, props),
                                  Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QVariant()));
        ASSERT_TRUE(d.wait([&] { return anywhere(u"linkConfirmDialog"_s) != nullptr; }));
        dashboard_pictures::check(d.view, u"link_dialog"_s + QString::fromLatin1(k.suffix));
    }
}

// The root view is the interface's direction scope: right to left under
// Persian, left to right again under English.
TEST(DashboardView, TheRootViewFollowsTheLanguagesDirection) {
    for (const bool persian : {true, false}) {
        SCOPED_TRACE(persian ? "fa" : "en");
        std::optional<dashboard_pictures::Language> language;
        if (persian) language.emplace(u"fa"_s);
        HomeRig rig;
        rig.show(u"RootView.qml"_s);
        ASSERT_EQ(rig.view.status(), QQuickView::Ready);
        EXPECT_EQ(rig.view.rootObject()->property("rightToLeft").toBool(), persian);
    }
}

// The title bar's dialogs take the keyboard from the page: Return once
// pressed the delay-test button behind the language dialog.
TEST(DashboardView, TheTitleBarsDialogsOwnTheKeyboard) {
    Dashboard d(true, true);
    ASSERT_EQ(d.view.status(), QQuickView::Ready);
    d.view.requestActivate();
    d.settle(600);
    const auto anywhere = [&](const QString &name) {
        return pelko::testing::quick::findItem(d.view.contentItem(), name, /*visibleOnly=*/true);
    };
    for (const char *opener : {"dashboardLanguage", "dashboardTelegram"}) {
        SCOPED_TRACE(opener);
        QQuickItem *delay = anywhere(u"delayTestButton"_s);
        ASSERT_NE(delay, nullptr);
        delay->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(delay->hasActiveFocus());
        QQuickItem *button = anywhere(QString::fromLatin1(opener));
        ASSERT_NE(button, nullptr);
        QMetaObject::invokeMethod(button, "clicked");
        const QString dialogName =
            opener == std::string("dashboardLanguage") ? u"languagePickerDialog"_s : u"linkSheetDialog"_s;
        QQuickItem *dialog = nullptr;
        ASSERT_TRUE(d.wait([&] { return (dialog = anywhere(dialogName)) != nullptr; }));
        // The popup's content scope around the dialog.
        dashboard_keys::expectOwnsTheKeyboard(
            d.view, dialog->parentItem(), [&] { return anywhere(dialogName) == nullptr; }, delay);
    }
}

// The language dialog's rows are heard as radio buttons, the chosen one
// checked, and the arrows move between them; the row the keyboard is on
// shows its ring, the first one as the dialog opens from a click too.
TEST(DashboardView, TheLanguageRowsAreRadioButtonsAndTheArrowsWalkThem) {
    namespace a11y = pelko::testing::a11y;
    a11y::activate();
    Dashboard d(true, true);
    ASSERT_EQ(d.view.status(), QQuickView::Ready);
    d.view.requestActivate();
    d.settle(600);
    const auto anywhere = [&](const QString &name) {
        return pelko::testing::quick::findItem(d.view.contentItem(), name, /*visibleOnly=*/true);
    };
    QMetaObject::invokeMethod(anywhere(u"dashboardLanguage"_s), "clicked");
    ASSERT_TRUE(d.wait([&] { return anywhere(u"languageRow_6"_s) != nullptr; }));
    d.settle(400);
    const int marked = anywhere(u"languagePickerDialog"_s)->property("marked").toInt();
    const QList<a11y::Node> nodes = a11y::tree(d.view);
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(row);
        const a11y::Node *node = a11y::byObjectName(nodes, u"languageRow_"_s + QString::number(row));
        ASSERT_NE(node, nullptr) << a11y::describe(nodes);
        EXPECT_EQ(node->role, QAccessible::RadioButton);
        EXPECT_EQ(node->checked, row == marked);
        EXPECT_FALSE(node->name.isEmpty());
    }

    const auto focusedRow = [&] {
        QQuickItem *item = d.view.activeFocusItem();
        return item ? item->objectName() : QString();
    };
    EXPECT_EQ(focusedRow(), u"languageRow_0"_s);
    EXPECT_TRUE(pelko::testing::quick::focusRingSeen(d.view.activeFocusItem())) << "no ring on the first row";
    QTest::keyClick(&d.view, Qt::Key_Down);
    EXPECT_EQ(focusedRow(), u"languageRow_1"_s);
    EXPECT_TRUE(pelko::testing::quick::focusRingSeen(d.view.activeFocusItem())) << "no ring after an arrow";
    QTest::keyClick(&d.view, Qt::Key_Down);
    EXPECT_EQ(focusedRow(), u"languageRow_2"_s);
    QTest::keyClick(&d.view, Qt::Key_Up);
    EXPECT_EQ(focusedRow(), u"languageRow_1"_s);
    QTest::keyClick(&d.view, Qt::Key_Up);
    QTest::keyClick(&d.view, Qt::Key_Up);
    EXPECT_EQ(focusedRow(), u"languageRow_0"_s) << "the first row stays first";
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

    QMetaObject::invokeMethod(d.view.rootObject(), "back");
    ASSERT_TRUE(d.wait([&] { return d.find(u"nodeSelectionPage"_s) == nullptr; }));

    // The banner's "Select node" leads to the same page.
    Q_EMIT d.home->dashboard()->hints()->nodeSelectionRequested();
    ASSERT_TRUE(d.wait([&] { return d.find(u"nodeSelectionPage"_s) != nullptr; }));
}

namespace {

// The dashboard's controls that show: what takes the keyboard on Tab.
void collectControls(QQuickItem *item, QList<QQuickItem *> &out) {
    if (!item->isVisible() || item->opacity() <= 0) return;
    if (item->activeFocusOnTab() && item->width() > 0 && item->height() > 0) out.append(item);
    for (QQuickItem *child : item->childItems()) collectControls(child, out);
}

}  // namespace

// The notes a fresh start shows ("Your line is ready", and the three lines of
// "Setup is slow…") float at the window's top right, where the dashboard has
// its node card: they cover neither the card nor the power button nor any
// other control, at the window's size, from the left and from the right (the
// Persian note once cut the node name to "HK 0"), at either text scale; on a
// page without the card a note floats just under the header again.
TEST(DashboardView, TheNoteCoversNeitherTheNodeCardNorThePowerButton) {
    struct Case {
        QString language;
        double scale;
        QString note;
    };
    const QString ready = u"Your line is ready"_s;
    const QString slow = u"Setup is slow — tap refresh in the node list or check your network"_s;
    const QString slowRu = u"Настройка идёт медленно — нажмите обновить в списке узлов или проверьте сеть"_s;
    const Case cases[] = {{u"en"_s, 1.0, ready},  {u"fa"_s, 1.0, ready},  {u"en"_s, 1.4, ready},
                          {u"fa"_s, 1.4, ready},  {u"en"_s, 1.0, slow},   {u"en"_s, 1.4, slow},
                          {u"ru"_s, 1.0, slowRu}, {u"ru"_s, 1.4, slowRu}, {u"fa"_s, 1.4, slow}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.language.toStdString() + " at scale " + std::to_string(k.scale) + ": " + k.note.toStdString());
        HomeRig d({760, 760}, {}, nullptr, nullptr, checksHeld());
        d.f.addProfile(1, standardProfile());
        ASSERT_TRUE(d.f.startEngine());
        ASSERT_TRUE(d.f.run(SafeStartControllerExt::applyProfileChecked(d.f.ctl())).ok);
        ProgramLook look(d.f.c());
        look.language(k.language);
        d.f.c().config.themeSettingProvider.update([&k](ThemeProps p) {
            p.textScale.enable = true;
            p.textScale.scale = k.scale;
            return p;
        });
        ASSERT_TRUE(d.wait([&k] { return qFuzzyCompare(Theme::instance().textScaleFactor(), k.scale); }));
        d.showUrl(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_NOTED_HOME)));
        ASSERT_EQ(d.view.status(), QQuickView::Ready);
        ASSERT_TRUE(d.wait([&] { return d.find(u"currentNodeCard"_s) != nullptr; }));
        d.shell.shell->status()->message(k.note);
        QQuickItem *note = nullptr;
        ASSERT_TRUE(d.wait([&] {
            note = d.find(u"statusCard"_s);
            return note && note->isVisible() && !pelko::testing::quick::inMotion(d.view);
        }));
        const auto rect = [](const QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        const QRectF noted = rect(note);
        ASSERT_GT(noted.width(), 0);
        // At the window's top right, mirrored from the right: top left.
        if (k.language == u"fa"_s) EXPECT_EQ(noted.left(), 12);
        else EXPECT_EQ(noted.right(), 760 - 12);
        EXPECT_TRUE(d.view.contentItem()->boundingRect().contains(noted));
        for (const char *name : {"currentNodeCard", "powerButton"}) {
            const QQuickItem *item = d.find(QString::fromLatin1(name));
            ASSERT_NE(item, nullptr) << name;
            EXPECT_FALSE(rect(item).intersects(noted)) << name << " " << QDebug::toString(rect(item)).toStdString()
                                                       << " under the note " << QDebug::toString(noted).toStdString();
        }
        QList<QQuickItem *> controls;
        collectControls(d.find(u"dashboardView"_s), controls);
        EXPECT_GT(controls.size(), 3);
        const QRectF window(0, 0, d.view.width(), d.view.height());
        for (const QQuickItem *control : controls) {
            // What the page scrolled out of the window is not under the note.
            const QRectF box = rect(control) & window;
            EXPECT_FALSE(box.intersects(noted))
                << control->objectName().toStdString() << " " << control->metaObject()->className() << " "
                << QDebug::toString(box).toStdString() << " under the note " << QDebug::toString(noted).toStdString();
        }

        // Another page: the note comes back under the header.
        d.f.c().app.currentPageLabelProvider.set(PageLabel::settings);
        ASSERT_TRUE(d.wait([&] {
            const QQuickItem *settings = d.find(u"settingsView"_s);
            return settings && settings->isVisible() && !pelko::testing::quick::inMotion(d.view);
        }));
        EXPECT_EQ(rect(note).top(), 40 + 56 + 8);
    }
}

namespace {

// A signed-in account whose subscription lies on a loopback port nobody
// listens on: every refresh fails.
class DeadSubscriptionAccess final : public BootAccess {
public:
    explicit DeadSubscriptionAccess(QString url) : _url(std::move(url)) {}
    QCoro::Task<Json> getUserInfo() override { co_return Json{{"data", nullptr}}; }
    QCoro::Task<std::optional<QString>> fetchSubscribeUrl() override { co_return std::optional<QString>(_url); }
    QCoro::Task<Result<HttpResponse>> download(QString, SubscriptionFunnelSink *) override {
        co_return Result<HttpResponse>::error(u"unreachable"_s);
    }
    QCoro::Task<RegionAccessDecision> checkRegionAccess() override {
        RegionAccessDecision unknown;
        unknown.verdict = u"unknown"_s;
        co_return unknown;
    }
    void rotateRegionNetworkEpoch() override {}
    QCoro::Task<bool> repairConnection() override { co_return false; }

private:
    QString _url;
};

}  // namespace

// The refresh button of a failed refresh brings the trouble dialog, and its
// "Diagnostics" opens the diagnostics page over the home screen.
TEST(DashboardView, TheTroubleDialogsDiagnosticsButtonOpensTheDiagnosticsPage) {
    DeadSubscriptionAccess access(u"http://127.0.0.1:%1/sub"_s.arg(pelko::testing::freeLoopbackPort()));
    HomeRig h({760, 760}, {}, &access);
    h.f.ctl().markAttached();
    h.showUrl(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_SCOPED_HOME)));
    ASSERT_TRUE(h.wait([&] { return h.find(u"dashboardView"_s) != nullptr; }));
    h.arrive();
    const auto shown = [&](const QString &name) {
        return pelko::testing::quick::findItem(h.view.contentItem(), name, /*visibleOnly=*/true);
    };
    const auto click = [&](QQuickItem *item) {
        QTest::mouseClick(&h.view, Qt::LeftButton, {},
                          item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
    };
    QQuickItem *refresh = nullptr;
    for (const QString &name : {u"emptyRefreshButton"_s, u"failedRefreshButton"_s, u"nodeRefreshButton"_s})
        if (!refresh) refresh = shown(name);
    ASSERT_NE(refresh, nullptr);
    click(refresh);

    QQuickItem *diagnostics = nullptr;
    ASSERT_TRUE(h.wait([&] { return (diagnostics = shown(u"troubleDiagnostics"_s)) != nullptr; }, 15000));
    EXPECT_EQ(h.find(u"systemDiagnosticsView"_s), nullptr);
    // Past the dialog's entrance: it takes no press while it runs.
    h.arrive();
    click(diagnostics);
    ASSERT_TRUE(h.wait([&] { return h.find(u"systemDiagnosticsView"_s) != nullptr; }));
    EXPECT_EQ(shown(u"connectionTroubleDialog"_s), nullptr);
}

namespace {

struct Heard {
    QString path;
    QAccessible::Role role;
    QString name;
    bool shown;
};

// How much of an item reaches the screen: its own opacity times its parents'.
double shownOpacity(const QQuickItem *item) {
    double opacity = 1;
    for (; item; item = item->parentItem()) opacity *= item->opacity();
    return opacity;
}

// Every node of the accessibility tree under `iface`, with whether a sighted
// user sees it: a screen reader should hear what is drawn and nothing else.
void walk(QAccessibleInterface *iface, const QString &path, QList<Heard> &out, int depth = 0) {
    if (!iface || depth > 60) return;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child || !child->isValid()) continue;
        const auto *item = qobject_cast<const QQuickItem *>(child->object());
        const QString step =
            path + u'/' + (item && !item->objectName().isEmpty() ? item->objectName() : QString::number(child->role()));
        const bool shown = !item || (item->isVisible() && shownOpacity(item) > 0.01 && item->width() > 0 &&
                                     item->height() > 0 && !child->state().invisible);
        QString why;
        if (item)
            why = u" visible=%1 opacity=%2 size=%3x%4 invisibleState=%5"_s.arg(item->isVisible())
                      .arg(shownOpacity(item))
                      .arg(item->width())
                      .arg(item->height())
                      .arg(bool(child->state().invisible));
        out.append({step + why, child->role(), child->text(QAccessible::Name), shown});
        walk(child, step, out, depth + 1);
    }
}

bool isControl(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

}  // namespace

// A screen reader hears the dashboard as it is drawn in each of its looks:
// nothing faded out or folded away is in the tree, and every control there
// has a name.
TEST(DashboardView, TheAccessibleTreeHoldsWhatIsShownAndNamesEveryControl) {
    QAccessible::setActive(true);
    const auto check = [](Dashboard &d) {
        QList<Heard> heard;
        walk(QAccessible::queryAccessibleInterface(&d.view), {}, heard);
        EXPECT_GT(heard.size(), 10);
        for (const Heard &h : heard) {
            EXPECT_TRUE(h.shown) << "heard but not shown: " << h.path.toStdString() << " \"" << h.name.toStdString()
                                 << '"';
            if (isControl(h.role)) {
                EXPECT_FALSE(h.name.trimmed().isEmpty()) << "a control without a name: " << h.path.toStdString();
            }
        }
    };
    for (const auto &[look, name] : {std::pair{RunLook::off, "off"}, std::pair{RunLook::connecting, "connecting"},
                                     std::pair{RunLook::live, "live"}}) {
        SCOPED_TRACE(name);
        Dashboard d;
        ASSERT_EQ(d.view.status(), QQuickView::Ready);
        setLook(d, look);
        d.settle(1600);
        check(d);
    }
    SCOPED_TRACE("the node page over the dashboard");
    Dashboard d;
    Q_EMIT d.home->dashboard()->hints()->nodeSelectionRequested();
    ASSERT_TRUE(d.wait([&] { return d.find(u"nodeSelectionPage"_s) != nullptr; }));
    d.settle(1200);
    check(d);
}
