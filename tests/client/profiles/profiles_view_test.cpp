// The profiles page on screen under synthetic input: the grid's columns at
// each width step, each card's menu (no Sync or Copy link for a local file),
// a tap making a profile current, the update of all profiles with its
// failures dialog, the reorder sheet dragged by its handle, back in the
// narrow layout asking about pending content, the add page's address dialog
// and the empty page; the pictures, light and dark, and right to left.

#include "fake_profile_actions.h"
#include "fake_profile_editor_actions.h"

#include "providers/app/view_cells.h"
#include "support/fake_clock.h"
#include "views/profiles/profiles_page.h"
#include "views/profiles/profiles_services.h"
#include "widgets/theme.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QStyleHints>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "dashboard/pictures.h"
#include "support/event_loop.h"
#include "support/quick_view.h"
#include "support/qt_tree_path.h"

#include <gtest/gtest.h>

// A static QML plugin is linked in when something refers to it, which this macro does. It declares
// a symbol defined at global scope, so it has to stand outside any namespace.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;

namespace {

// Without an address the profile is a local file, which loses the Sync and Copy link entries.
Profile viewProfile(qint64 id, const QString &label, const QString &url = {}) {
    Profile p;
    p.id = id;
    p.label = label;
    p.url = url;
    return p;
}

// Two subscriptions (one with its usage, current) and a local file.
struct ViewRig {
    // An empty rig leaves the cells at their defaults, a list without profiles and no current id,
    // which brings up the empty page.
    explicit ViewRig(bool empty = false) {
        if (empty) return;
        // Ages are counted back from the app's own clock. The tests create their FakeClock before
        // the rig, so these dates and the view's idea of now agree.
        const QDateTime now = Clock::instance().now();
        Profile work = viewProfile(1, u"Work subscription"_s, u"https://sub.example/work"_s);
        work.lastUpdateDate = now.addSecs(-3 * 3600);
        // Half a GiB up and one GiB down out of 100, with 0 for no expiry.
        work.subscriptionInfo = SubscriptionInfo{qint64(1) << 29, qint64(1) << 30, qint64(100) << 30, 0};
        Profile home = viewProfile(2, u"Home"_s, u"https://sub.example/home"_s);
        home.lastUpdateDate = now.addDays(-2);
        Profile local = viewProfile(3, u"Local file"_s);
        local.lastUpdateDate = now.addSecs(-20);
        profiles.set({work, home, local});
        currentId.set(1);
    }
    // The host file loads the view named in viewFile and gets a pointer to the services. The rig
    // must therefore outlive the returned view; the tests declare it first, so the view is
    // destroyed first.
    std::unique_ptr<QQuickView> show() {
        return pelko::testing::quick::showView(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_LIVE_VIEW_HOST)),
                                               {{u"services"_s, QVariant::fromValue(&services)},
                                                {u"viewFile"_s, u"qrc:/qt/qml/Pelko/App/ProfilesView.qml"_s}});
    }
    // The services at the end are built from the cells and both fakes, so those have to be
    // declared above them.
    StateCell<QList<Profile>> profiles;
    StateCell<std::optional<qint64>> currentId;
    ViewCells view;
    FakeProfileActions actions;
    FakeProfileEditorActions editorActions;
    ProfilesServices services{{profiles, currentId, view}, actions, &editorActions};
};

QQuickItem *find(QQuickView &view, const QString &name) {
    return pelko::testing::quick::findItem(view.contentItem(), name, true);
}

// Types the text key by key into the window's focused item.
void typeText(QWindow *window, const QString &text) {
    // Works for Latin-1 text; toLatin1 turns any other character into 0.
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

// The middle in scene coordinates, which are the window's own, as the mouse events of QTest
// expect.
QPoint centre(QQuickItem *target) {
    return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
}

void click(QQuickView &view, QQuickItem *target) {
    // A missing item fails the test but returns from this helper alone, and the caller carries on.
    // That is why the tests wait for an item with ASSERT_TRUE before they click it.
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre(target));
}

// Looks again and again while the event loop runs, since QML items may turn up some time after the
// action that asks for them.
bool appears(QQuickView &view, const QString &name) {
    return spinUntil([&] { return find(view, name) != nullptr; });
}

// Found and wholly inside the window: a sheet has finished sliding in.
bool settled(QQuickView &view, const QString &name) {
    return spinUntil([&] {
        QQuickItem *item = find(view, name);
        if (!item) return false;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QRectF(0, 0, view.width(), view.height()).contains(box);
    });
}

// The labels of the open menu's entries (or its sub-menu's), in order.
QStringList menuEntries(QQuickView &view, const QString &list = u"popupEntries"_s) {
    QStringList out;
    // The entries of a sub-menu carry the same names as those of the main menu, so the search
    // stays below the list asked for.
    QQuickItem *within = find(view, list);
    if (!within) return out;
    // Entries are numbered from 0 without gaps, and the first number not found ends the list.
    for (int i = 0;; ++i) {
        QQuickItem *entry = pelko::testing::quick::findItem(within, u"popupEntry_"_s + QString::number(i), true);
        if (!entry) return out;
        out.append(pelko::testing::quick::findItem(entry, u"popupEntryLabel"_s)->property("text").toString());
    }
}

// Every visible item below `from` with that name, in tree order.
QList<QQuickItem *> itemsNamed(QQuickItem *from, const QString &name) {
    QList<QQuickItem *> out;
    // A hidden item is skipped together with everything below it, as is a null start, so callers
    // can pass the result of a search straight in.
    if (!from || !from->isVisible()) return out;
    if (from->objectName() == name) out.append(from);
    for (QQuickItem *child : from->childItems()) out.append(itemsNamed(child, name));
    return out;
}

// The item has stopped moving (a sub-menu has slid in).
QQuickItem *still(QQuickView &view, QQuickItem *item) {
    // No real position is expected here, so the first look differs and at least two looks, 20 ms
    // apart, have to agree. If the wait runs out, the item is returned all the same.
    QPointF last(-1, -1);
    spinUntil([&] {
        const QPointF now = item->mapToScene(QPointF(0, 0));
        const bool same = now == last;
        last = now;
        QTest::qWait(20);
        return same;
    });
    Q_UNUSED(view)
    return item;
}

// The menu has finished opening.
bool menuOpen(QQuickView &view) {
    return spinUntil([&] {
        QQuickItem *route = find(view, u"popupRoute"_s);
        // The route exists from the start of the opening animation; its t reaches 1.0 at the end,
        // and before that a click could land beside a moving entry.
        return route && route->property("t").toReal() == 1.0 && find(view, u"popupEntries"_s);
    });
}

// The menu has slid over to its sub-menu and taken the sub-menu's size, which
// places the menu (it opens towards the room it finds). Watched through the
// animated values themselves: a loaded machine may draw no frame between two
// looks at a moving item, which then seems still.
bool subMenuOpen(QQuickView &view) {
    return spinUntil([&] {
        QQuickItem *slide = find(view, u"popupSlide"_s);
        QQuickItem *shown = slide ? pelko::testing::quick::findItem(slide, u"crossSlideSecond"_s) : nullptr;
        // A missing slide leaves shown null as well, so the first test stops the chain before
        // slide is used. Comparing the sizes matters, as the menu moves once more while it takes
        // on the sub-menu's size.
        return shown && slide->property("t").toReal() == 1.0 && !slide->property("running").toBool() &&
               slide->implicitWidth() == shown->implicitWidth() && slide->implicitHeight() == shown->implicitHeight();
    });
}

// Waits while the animations move on, by frames of the stepped clock in the
// pictures build.
bool settleUntil(const std::function<bool()> &done) {
    // Bounds the wait at 600 steps of 16, or 9600 of animation time. Each round also gives the
    // real event loop up to 5 ms, for work that does not follow the stepped clock.
    for (int frame = 0; frame < 600; ++frame) {
        if (done()) return true;
        dashboard_pictures::advance(16);
        spinUntil(done, std::chrono::milliseconds(5));
    }
    // One more look, because the last step may be the one that finished it.
    return done();
}

void closeMenu(QQuickView &view) {
    // Closes through the route's own QML method, found by name. With no menu open nothing is
    // called, and the wait below ends at once.
    if (QQuickItem *route = find(view, u"popupRoute"_s)) QMetaObject::invokeMethod(route, "close");
    settleUntil([&] { return find(view, u"popupRoute"_s) == nullptr; });
}

}  // namespace

TEST(ProfilesView, CardMenusTapsAndTheEmptyPage) {
    // Stays alive for the whole test, so the ages on the cards come from a clock the test
    // controls.
    const pelko::testing::FakeClock clock(QDateTime::currentDateTimeUtc());
    ViewRig r;
    auto view = r.show();
    ASSERT_TRUE(appears(*view, u"profileCard_Home"_s));
    EXPECT_NE(find(*view, u"profilesUpdateAll"_s), nullptr);
    EXPECT_NE(find(*view, u"profilesSort"_s), nullptr);

    click(*view, find(*view, u"profileMenu_Home"_s));
    ASSERT_TRUE(menuOpen(*view));
    // Home has an address, so Sync is among the five entries.
    EXPECT_EQ(menuEntries(*view), (QStringList{u"Edit"_s, u"Preview"_s, u"Sync"_s, u"More"_s, u"Delete"_s}));
    click(*view, find(*view, u"popupEntry_3"_s));  // More
    ASSERT_TRUE(spinUntil([&] {
        return menuEntries(*view, u"popupSubMenu"_s) == QStringList{u"Override"_s, u"Copy link"_s, u"Export file"_s};
    }));
    // The next menu is opened after this one has gone, since an open menu's barrier would take the
    // click.
    closeMenu(*view);

    click(*view, find(*view, u"profileMenu_Local file"_s));
    ASSERT_TRUE(menuOpen(*view));
    EXPECT_EQ(menuEntries(*view), (QStringList{u"Edit"_s, u"Preview"_s, u"More"_s, u"Delete"_s}));
    // Without Sync the entries move up by one, so More is number 2 here and not 3.
    click(*view, find(*view, u"popupEntry_2"_s));
    ASSERT_TRUE(spinUntil([&] {
        return menuEntries(*view, u"popupSubMenu"_s) == QStringList{u"Override"_s, u"Export file"_s};
    }));
    // The entries can be read before the slide has ended, but a click needs them at their final
    // place.
    ASSERT_TRUE(subMenuOpen(*view));
    // Searched below the sub-menu, as the main menu has a popupEntry_1 of its own; here it is
    // Export file.
    click(*view,
          still(*view, pelko::testing::quick::findItem(find(*view, u"popupSubMenu"_s), u"popupEntry_1"_s, true)));
    EXPECT_TRUE(spinUntil([&] { return r.actions.exported == QStringList{u"3 as Local file"_s}; }));
    ASSERT_TRUE(spinUntil([&] { return find(*view, u"popupRoute"_s) == nullptr; }));

    click(*view, find(*view, u"profileCard_Home"_s));
    // The tap writes the cell while the click is being delivered, so no wait is needed.
    EXPECT_EQ(r.currentId.value(), 2);

    // A busy profile shows the spinner in place of its menu button.
    r.view.isUpdatingProvider(u"profile_2"_s).set(true);
    EXPECT_TRUE(spinUntil([&] { return find(*view, u"profileMenu_Home"_s) == nullptr; }));
    EXPECT_NE(find(*view, u"profileBusy"_s), nullptr);

    // Emptied while the view is open: the buttons that need profiles go, and the add button stays
    // as the way out of the empty page.
    r.profiles.set({});
    EXPECT_TRUE(appears(*view, u"profilesEmpty"_s));
    EXPECT_EQ(find(*view, u"profilesUpdateAll"_s), nullptr);
    EXPECT_EQ(find(*view, u"profilesSort"_s), nullptr);
    EXPECT_NE(find(*view, u"profilesAdd"_s), nullptr);
}

// From the keyboard: the menu opens with its first entry focused, the
// arrows and Tab walk the entries and never leave the open menu (Return then
// opened a second one), Escape closes it and the keyboard is back on the
// card's menu button.
TEST(ProfilesView, TheCardMenuWorksFromTheKeyboard) {
    const pelko::testing::FakeClock clock(QDateTime::currentDateTimeUtc());
    ViewRig r;
    auto view = r.show();
    ASSERT_TRUE(appears(*view, u"profileMenu_Home"_s));
    view->requestActivate();
    QQuickItem *button = find(*view, u"profileMenu_Home"_s);
    // The Tab reason makes Qt Quick Controls treat the focus as coming from the keyboard, which is
    // what visualFocus reflects; focus from a mouse would not set it.
    button->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view.get(), Qt::Key_Space);
    ASSERT_TRUE(menuOpen(*view));
    // Gives the name of the item that has the keyboard, or an empty text when no item has it.
    const auto focused = [&] {
        QQuickItem *item = view->activeFocusItem();
        return item ? item->objectName() : QString();
    };
    // The first entry is focused before any arrow key has been pressed.
    EXPECT_EQ(focused(), u"popupEntry_0"_s);
    EXPECT_TRUE(view->activeFocusItem()->property("visualFocus").toBool());
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(focused(), u"popupEntry_1"_s);
    // Home's menu has five entries and the focus starts on the second, so eight presses go on past
    // the last one and would leave an open menu that did not hold the focus.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(view.get(), Qt::Key_Tab);
        EXPECT_TRUE(focused().startsWith(u"popupEntry_"_s)) << i << " " << focused().toStdString();
    }
    // The way back is held inside the menu as well.
    QTest::keyClick(view.get(), Qt::Key_Backtab);
    EXPECT_TRUE(focused().startsWith(u"popupEntry_"_s)) << focused().toStdString();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return find(*view, u"popupRoute"_s) == nullptr; }));
    EXPECT_EQ(focused(), u"profileMenu_Home"_s);
}

TEST(ProfilesView, TheCardMenuReachesTheEditorAndThePreview) {
    const pelko::testing::FakeClock clock(QDateTime::currentDateTimeUtc());
    ViewRig r;
    // The editor's fake has its own list of stored ids, apart from the rig's profiles, so it is
    // filled to match them.
    r.editorActions.stored = {1, 2, 3};
    auto view = r.show();
    ASSERT_TRUE(appears(*view, u"profileMenu_Home"_s));
    click(*view, find(*view, u"profileMenu_Home"_s));
    ASSERT_TRUE(menuOpen(*view));
    click(*view, still(*view, find(*view, u"popupEntry_1"_s)));  // Preview
    EXPECT_TRUE(spinUntil([&] { return r.actions.previewed == QList<qint64>{2}; }));
    // Lets the waiting preview go on with a text, so it does not stay suspended through the rest
    // of the test.
    r.actions.answerPreview(u"mode: rule\n"_s);
    ASSERT_TRUE(spinUntil([&] { return find(*view, u"popupRoute"_s) == nullptr; }));

    // Edit opens the editor sheet over the profile as stored; saving stores the new name.
    click(*view, find(*view, u"profileMenu_Home"_s));
    ASSERT_TRUE(menuOpen(*view));
    click(*view, still(*view, find(*view, u"popupEntry_0"_s)));
    // The sheet slides in, and its Save button must be at rest inside the window before it is
    // clicked.
    ASSERT_TRUE(settled(*view, u"editProfileView"_s));
    EXPECT_TRUE(find(*view, u"profileUrl"_s)->isVisible());
    EXPECT_TRUE(find(*view, u"profileInterval"_s)->isVisible());
    // The QML page exposes its editor object. Setting the label on that object replaces typing it
    // into the field.
    auto *editor = find(*view, u"editProfileView"_s)->property("editor").value<QObject *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->property("label").toString(), u"Home"_s);
    editor->setProperty("label", u"Home 2"_s);
    click(*view, find(*view, u"profileSave"_s));
    // The name alone changed, so the profile is put directly, with no download and no answer from
    // the test.
    ASSERT_TRUE(spinUntil([&] { return r.editorActions.puts.size() == 1; }));
    EXPECT_EQ(r.editorActions.puts.first().label, u"Home 2"_s);
    EXPECT_TRUE(spinUntil([&] { return find(*view, u"editProfileView"_s) == nullptr; }));
    // Closing applies the current profile again, once.
    EXPECT_TRUE(spinUntil([&] { return r.editorActions.applies == 1; }));
}

TEST(ProfilesView, InTheNarrowLayoutBackAsksBeforeDroppingPendingContent) {
    const pelko::testing::FakeClock clock(QDateTime::currentDateTimeUtc());
    ViewRig r;
    r.editorActions.stored = {1, 2, 3};
    // 560 wide: the editor is a page of the navigator, not a side sheet.
    auto view =
        pelko::testing::quick::showView(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_PAGES_HOST)),
                                        {{u"services"_s, QVariant::fromValue(&r.services)},
                                         {u"viewFile"_s, u"qrc:/qt/qml/Pelko/App/ProfilesView.qml"_s},
                                         {u"pageProps"_s, QVariantMap{{u"appState"_s, QVariant::fromValue(nullptr)},
                                                                      {u"page"_s, u"profiles"_s},
                                                                      {u"label"_s, QString()}}}},
                                        QSize(560, 760));
    ASSERT_TRUE(appears(*view, u"profilesGrid"_s));
    // A QML function with untyped parameters takes its arguments as QVariant, hence the id is
    // wrapped twice.
    QMetaObject::invokeMethod(find(*view, u"profilesView"_s), "openEdit", Q_ARG(QVariant, QVariant(qint64(1))));
    ASSERT_TRUE(appears(*view, u"editProfileView"_s));
    auto *editor = find(*view, u"editProfileView"_s)->property("editor").value<QObject *>();
    ASSERT_NE(editor, nullptr);
    // Makes content pending without going through the text editor, so leaving has something to ask
    // about.
    QMetaObject::invokeMethod(editor, "takeEditedText", Q_ARG(QString, u"mixed-port: 7890\n"_s));
    ASSERT_TRUE(editor->property("pending").toBool());

    QObject *nav = view->rootObject()->property("navigator").value<QObject *>();
    // Goes through the navigator, as a back gesture would, and not through the page's own button.
    QMetaObject::invokeMethod(nav, "back");
    ASSERT_TRUE(spinUntil([&] { return r.editorActions.confirming(); }));
    // The page has to stay while the question is open; closing first would lose the content before
    // the user decided.
    EXPECT_NE(find(*view, u"editProfileView"_s), nullptr);
    // Not kept: the content is dropped and the page goes.
    r.editorActions.answerConfirm(false);
    EXPECT_TRUE(spinUntil([&] { return find(*view, u"editProfileView"_s) == nullptr; }));
    EXPECT_TRUE(r.editorActions.puts.isEmpty());
}

TEST(ProfilesView, UpdateAllListsEachFailureInOneDialog) {
    const pelko::testing::FakeClock clock(QDateTime::currentDateTimeUtc());
    ViewRig r;
    auto view = r.show();
    ASSERT_TRUE(appears(*view, u"profilesUpdateAll"_s));
    click(*view, find(*view, u"profilesUpdateAll"_s));
    // The local file, id 3, is left out. Both updates have started by the time the click returns.
    ASSERT_EQ(r.actions.updated, (QList<qint64>{1, 2}));
    // Home fails first but is expected second below, so the dialog has to follow the list's order.
    r.actions.answerUpdate(2, u"404 Not Found"_s);
    r.actions.answerUpdate(1, u"certificate expired"_s);
    ASSERT_TRUE(appears(*view, u"updatingMessagesDialog"_s));
    QStringList labels;
    QList<QQuickItem *> rows;
    // The dialog can be there before its rows are, so the labels are read once both rows exist.
    spinUntil([&] {
        rows = itemsNamed(find(*view, u"updatingMessages"_s), u"updatingMessageLabel"_s);
        return rows.size() == 2;
    });
    for (QQuickItem *row : rows) labels.append(row->property("text").toString());
    EXPECT_EQ(labels, (QStringList{u"Work subscription"_s, u"Home"_s}));
    click(*view, find(*view, u"updatingMessagesConfirm"_s));
    EXPECT_TRUE(spinUntil([&] { return find(*view, u"updatingMessagesDialog"_s) == nullptr; }));
}

TEST(ProfilesView, TheReorderSheetMovesARowHeldByItsHandle) {
    const pelko::testing::FakeClock clock(QDateTime::currentDateTimeUtc());
    ViewRig r;
    auto view = r.show();
    ASSERT_TRUE(appears(*view, u"profilesSort"_s));
    click(*view, find(*view, u"profilesSort"_s));
    // Waits for the bottom row to lie wholly inside the window, which means the sheet has arrived
    // and the positions taken below hold.
    ASSERT_TRUE(settled(*view, u"reorderRow_Local file"_s));
    QQuickItem *first = find(*view, u"reorderRow_Work subscription"_s);
    QQuickItem *last = find(*view, u"reorderRow_Local file"_s);
    ASSERT_NE(first, nullptr);
    // Looked up below its own row, so that it is this row's handle that gets dragged.
    QQuickItem *handle = pelko::testing::quick::findItem(first, u"reorderHandle"_s);
    ASSERT_NE(handle, nullptr);

    const QPoint from = centre(handle);
    // Straight down to 4 beyond the lower edge of the last row, so the row is dropped after it and
    // not before it.
    const QPoint to(from.x(), centre(last).y() + int(last->height() / 2) + 4);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, from);
    // Held long enough to lift the row.
    const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval() + 200;
    QTest::qWait(hold);
    // Eight small moves instead of one jump, so the drag sees the pointer travel. The last one, i
    // = 8, lands exactly on the target.
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(view.get(), from + (to - from) * i / 8);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, to);

    // The sheet works on a copy, so the new order reaches the actions through this button.
    click(*view, find(*view, u"reorderConfirm"_s));
    ASSERT_TRUE(spinUntil([&] { return r.actions.reorders.size() == 1; }));
    QStringList order;
    for (const Profile &p : r.actions.reorders.first()) order.append(p.label);
    EXPECT_EQ(order, (QStringList{u"Home"_s, u"Local file"_s, u"Work subscription"_s}));
}

// One column per whole 280 of the grid's width (at least one), on either side
// of each step: the cards share what the 16 margins and the 14 gaps leave,
// and a card that does not fit starts the next row 14 below the tallest card
// of the row above.
TEST(ProfilesView, TheGridHasAColumnPerWhole280OfWidth) {
    const pelko::testing::FakeClock clock(QDateTime::currentDateTimeUtc());
    ViewRig r;
    auto view = r.show();
    ASSERT_TRUE(appears(*view, u"profileCard_Local file"_s));
    QQuickItem *grid = find(*view, u"profilesGrid"_s);
    const QStringList labels{u"Work subscription"_s, u"Home"_s, u"Local file"_s};
    struct Case {
        int width;
        int columns;
    };
    // The widths stand in pairs around the steps: 559 and 560 around 2 x 280, 839 and 840 around 3
    // x 280. 279 shows that a grid narrower than one step still has a column.
    for (const Case c : {Case{279, 1}, Case{559, 1}, Case{560, 2}, Case{839, 2}, Case{840, 3}, Case{1200, 4}}) {
        SCOPED_TRACE(c.width);
        // Window and grid differ by whatever stands beside the grid, so that difference is added
        // on. If the window were 80 wider, a grid of 560 would need a window of 640.
        view->resize(c.width + view->width() - int(grid->width()), 760);
        ASSERT_TRUE(spinUntil([&] { return grid->width() == c.width; })) << grid->width();
        // Two margins of 16 and the gaps come off before sharing: 560 gives (560 - 32 - 14) / 2 =
        // 257, and 840 gives (840 - 32 - 28) / 3 = 260.
        const qreal cell = (c.width - 32 - (c.columns - 1) * 14.0) / c.columns;
        QList<QQuickItem *> cards;
        for (const QString &label : labels) {
            // Looked up again at each width, since the grid may have replaced its items during the
            // resize.
            cards.append(find(*view, u"profileCard_"_s + label));
            ASSERT_NE(cards.last(), nullptr);
        }
        const auto placedAt = [&](int i) {
            // Measured in the grid's content item, so a scrolled grid would give the same
            // positions.
            return cards[i]->mapToItem(grid->property("contentItem").value<QQuickItem *>(), QPointF(0, 0));
        };
        // The grid places its cells on the frame after a resize.
        ASSERT_TRUE(spinUntil([&] {
            qreal rowTop = 16;
            qreal rowHeight = 0;
            for (int i = 0; i < cards.size(); ++i) {
                // A new row starts at each multiple of the column count. With two columns, card 2
                // sits at 16 plus the taller of cards 0 and 1 plus 14.
                if (i > 0 && i % c.columns == 0) {
                    rowTop += rowHeight + 14;
                    rowHeight = 0;
                }
                // Grows to the tallest card met so far in this row, which is what the next row's
                // top depends on.
                rowHeight = std::max(rowHeight, cards[i]->height());
                const QPointF want(16 + (i % c.columns) * (cell + 14), rowTop);
                // The small tolerance takes in rounding, as a cell can have a fractional width:
                // 839 gives 396.5.
                if (qAbs(cards[i]->width() - cell) > 0.01 || (placedAt(i) - want).manhattanLength() > 0.01)
                    return false;
            }
            return true;
        })) << cards[2]->width()
            << " at " << placedAt(2).x() << "," << placedAt(2).y();
    }
}

TEST(ProfilesView, TheAddressDialogChecksTheTextAndHandsItOnAsTyped) {
    const pelko::testing::FakeClock clock(QDateTime::currentDateTimeUtc());
    ViewRig r;
    auto view = r.show();
    ASSERT_TRUE(appears(*view, u"profilesAdd"_s));
    click(*view, find(*view, u"profilesAdd"_s));
    // The sheet has to come to rest first, or the click could miss the moving entry.
    ASSERT_TRUE(settled(*view, u"addFromUrl"_s));
    click(*view, find(*view, u"addFromUrl"_s));
    ASSERT_TRUE(appears(*view, u"inputField"_s));
    // The blank in front makes the text fail the check, so the dialog stays open and nothing is
    // handed on.
    typeText(view.get(), u" https://sub.example"_s);
    click(*view, find(*view, u"submitButton"_s));
    EXPECT_TRUE(find(*view, u"inputField"_s) != nullptr);
    EXPECT_TRUE(r.actions.added.isEmpty());

    // Setting the property replaces the whole refused text. The new one ends in a blank, which
    // passes the check and must still be there at the other end.
    find(*view, u"inputField"_s)->setProperty("text", u"https://sub.example/x "_s);
    click(*view, find(*view, u"submitButton"_s));
    ASSERT_TRUE(spinUntil([&] { return !r.actions.added.isEmpty(); }));
    EXPECT_EQ(r.actions.added, QStringList{u"url https://sub.example/x "_s});
    // The add page closes by itself once the address has been handed on.
    EXPECT_TRUE(spinUntil([&] { return find(*view, u"addProfileView"_s) == nullptr; }));
}

TEST(ProfilesView, Pictures) {
    PELKO_PICTURES_ONLY();
    // A fixed moment keeps the ages drawn on the cards the same from run to run, which a
    // comparison of pictures needs.
    const pelko::testing::FakeClock clock(QDateTime(QDate(2026, 11, 2), QTime(10, 0), Qt::UTC));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The theme is one object shared by the whole process, so it has to be set before the
        // views are built.
        Theme::instance().setDark(dark);
        ViewRig r;
        auto view = r.show();
        ASSERT_TRUE(appears(*view, u"profileCard_Local file"_s));
        // Puts a spinner on the Home card, so the busy state is in the picture as well.
        r.view.isUpdatingProvider(u"profile_2"_s).set(true);
        ASSERT_TRUE(settleUntil([&] { return find(*view, u"profileBusy"_s) != nullptr; }));
        dashboard_pictures::check(*view, u"profiles"_s);
        click(*view, find(*view, u"profileMenu_Work subscription"_s));
        ASSERT_TRUE(settleUntil([&] { return find(*view, u"popupEntries"_s) != nullptr; }));
        dashboard_pictures::check(*view, u"profiles_menu"_s);
        // The sheet over a page of its own: a closing menu's barrier still takes presses.
        ViewRig sorted;
        auto sheetView = sorted.show();
        ASSERT_TRUE(appears(*sheetView, u"profilesSort"_s));
        click(*sheetView, find(*sheetView, u"profilesSort"_s));
        ASSERT_TRUE(settleUntil([&] { return find(*sheetView, u"reorderRow_Local file"_s) != nullptr; }));
        dashboard_pictures::check(*sheetView, u"profiles_reorder"_s);
        ViewRig edited;
        auto editView = edited.show();
        ASSERT_TRUE(appears(*editView, u"profilesGrid"_s));
        QMetaObject::invokeMethod(find(*editView, u"profilesView"_s), "openEdit", Q_ARG(QVariant, QVariant(qint64(1))));
        // Waits for an item inside the editor, so the picture is not taken before its content is
        // there.
        ASSERT_TRUE(settleUntil([&] { return find(*editView, u"profileFileInfo"_s) != nullptr; }));
        dashboard_pictures::check(*editView, u"profiles_edit"_s);
    }
    // Back to light, for the pictures below and for tests that run later in the same process.
    Theme::instance().setDark(false);
    {
        ViewRig r;
        auto view = r.show();
        ASSERT_TRUE(appears(*view, u"profilesAdd"_s));
        click(*view, find(*view, u"profilesAdd"_s));
        ASSERT_TRUE(settleUntil([&] { return find(*view, u"addFromUrl"_s) != nullptr; }));
        dashboard_pictures::check(*view, u"profiles_add"_s);
    }
    {
        ViewRig r(true);
        auto view = r.show();
        ASSERT_TRUE(appears(*view, u"profilesEmpty"_s));
        dashboard_pictures::check(*view, u"profiles_empty"_s);
    }
    {
        // Declared before the rig and the view, so both are built after the language object and
        // destroyed before it at the end of the block.
        dashboard_pictures::Language persian(u"fa"_s);
        ViewRig r;
        auto view = r.show();
        ASSERT_TRUE(appears(*view, u"profileCard_Local file"_s));
        dashboard_pictures::check(*view, u"profiles_rtl"_s);
        // Opens the editor in the same view, after the picture of the list has been taken.
        QMetaObject::invokeMethod(find(*view, u"profilesView"_s), "openEdit", Q_ARG(QVariant, QVariant(qint64(1))));
        ASSERT_TRUE(settleUntil([&] { return find(*view, u"profileFileInfo"_s) != nullptr; }));
        dashboard_pictures::check(*view, u"profiles_edit_rtl"_s);
    }
}
