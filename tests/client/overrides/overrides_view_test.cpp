// The override page on screen under synthetic input: reached from a profile
// card's menu, the mode cards, a rule added through the rule dialog (its
// checks first), a rule moved by a held drag (mouse and touch) and scrolling
// the page at its edge, the selection with back clearing it, the global
// rules page and the script cards; the pictures, light, dark and right to
// left.

#include "../profiles/fake_profile_actions.h"
#include "overrides_rig.h"

#include "support/fake_clock.h"
#include "views/profiles/profiles_services.h"
#include "widgets/theme.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QQuickItem>
#include <QStyleHints>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "dashboard/pictures.h"
#include "support/event_loop.h"
#include "support/quick_motion.h"
#include "support/quick_view.h"
#include "support/qt_tree_path.h"

#include <gtest/gtest.h>

#include <functional>

// Plugins linked statically have to be imported by name, or the engine cannot load their QML
// modules.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;

namespace {

// The page lists these from 12 at the top down to 10, the reverse of this order; the drag tests
// below depend on it.
const std::string kRules = "(10, 'DOMAIN-SUFFIX,example.com,DIRECT'), (11, 'IP-CIDR,10.0.0.0/8,DIRECT,no-resolve'), "
                           "(12, 'PROCESS-NAME,game.exe,MATCH')";

// Adds the services that the QML pages need to the seeded store. The view receives a pointer to
// them, so in each test the rig is declared before the view and outlives it.
struct ViewRig : OverridesStore {
    explicit ViewRig(const std::string &addedSql = kRules) : OverridesStore(addedSql) {
        // Hands the override cells to the services before a view can be shown, as the pages reach
        // them through that object.
        services.useOverrides({profiles, scripts, rules, view});
    }
    // The profiles page, or with `overrides` the override page of profile 1.
    std::unique_ptr<QQuickView> show(bool overrides = true, QSize size = {760, 760}) {
        // The two pages take different properties: the override page needs just the profile id,
        // the profiles page the host's page name, label and a null app state.
        const QVariantMap props = overrides ? QVariantMap{{u"profileId"_s, qint64(1)}}
                                            : QVariantMap{{u"appState"_s, QVariant::fromValue(nullptr)},
                                                          {u"page"_s, u"profiles"_s},
                                                          {u"label"_s, QString()}};
        // Both pages run in the same host file, which gets the page to load and its properties
        // from here.
        return pelko::testing::quick::showView(
            QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_PAGES_HOST)),
            {{u"services"_s, QVariant::fromValue(&services)},
             {u"viewFile"_s,
              overrides ? u"qrc:/qt/qml/Pelko/App/OverridesView.qml"_s : u"qrc:/qt/qml/Pelko/App/ProfilesView.qml"_s},
             {u"pageProps"_s, props}},
            size);
    }
    // Declared before the services, which are built from it and from the fake actions.
    StateCell<std::optional<qint64>> currentId{std::optional<qint64>(1)};
    FakeProfileActions actions;
    ProfilesServices services{{profiles.cell(), currentId, view}, actions};
};

// Searches from the window's content item and not from the page, so items placed beside the page
// can be found as well. Gives null when there is no match.
QQuickItem *find(QQuickView &view, const QString &name) {
    return pelko::testing::quick::findItem(view.contentItem(), name, true);
}

// Items are created over later turns of the event loop, so presence is polled; false means that
// the wait ran out.
bool appears(QQuickView &view, const QString &name) {
    return spinUntil([&] { return find(view, name) != nullptr; });
}

bool gone(QQuickView &view, const QString &name) {
    // A closing page or dialog stays in the tree until its exit has ended, so absence is polled
    // too.
    return spinUntil([&] { return find(view, name) == nullptr; });
}

// The host's root object exposes the navigator, which tells whether a page change is running and
// takes the back call.
QObject *navigator(QQuickView &view) { return view.rootObject()->property("navigator").value<QObject *>(); }

// Waits until the item has stopped moving: pages and dialogs slide in.
void waitUntilStill(QQuickItem *target) {
    // A start value that an item in the window does not normally have, so the first sample cannot
    // count as still and at least two samples 20 ms apart are compared.
    QPointF last(-1, -1);
    // The outcome is not returned: if the item is still moving when the wait runs out, the caller
    // goes on regardless.
    spinUntil([&] {
        const QPointF now = target->mapToScene(QPointF(0, 0));
        const bool same = now == last;
        last = now;
        QTest::qWait(20);
        return same;
    });
}

// Clicks the item once it has stopped moving.
void click(QQuickView &view, const QString &name) {
    // A page change in progress could swallow or misplace the click. A failed ASSERT leaves only
    // this helper, so the calling test still runs on to its own checks.
    ASSERT_TRUE(spinUntil([&] { return !navigator(view)->property("busy").toBool(); }));
    QQuickItem *target = nullptr;
    // Looked up anew on each turn, since the item may not exist yet when the click is asked for.
    ASSERT_TRUE(spinUntil([&] { return (target = find(view, name)) != nullptr; })) << name.toStdString();
    waitUntilStill(target);
    // The centre is mapped to the scene after the item has come to rest; a point taken earlier
    // would miss it.
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

// A press held past the long-press time, moved in steps and let go, with the
// mouse or with a finger.
void holdAndDrag(QQuickView &view, bool touch, QPoint from, QPoint to) {
    // Static, so that one touch device is registered and shared by all drags of the run.
    static QPointingDevice *const finger = QTest::createTouchDevice();
    if (touch) QTest::touchEvent(&view, finger).press(0, from, &view);
    else QTest::mousePress(&view, Qt::LeftButton, {}, from);
    // Waits 200 ms beyond the platform's own long-press time, so the row has been lifted before
    // the first move.
    QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 200);
    // Eight even steps with the last exactly on the target: from y 100 to 260 the pointer passes
    // 120, 140 and so on up to 260. A single jump would not look like a drag.
    for (int i = 1; i <= 8; ++i) {
        const QPoint at = from + (to - from) * i / 8;
        if (touch) QTest::touchEvent(&view, finger).move(0, at, &view);
        else QTest::mouseMove(&view, at);
    }
    // Let go where the last move ended, so the release itself adds no movement.
    if (touch) QTest::touchEvent(&view, finger).release(0, to, &view);
    else QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
}

// Reduces rules to their ids, which makes the order easy to compare and to print.
QList<qint64> ids(const QList<Rule> &rules) {
    QList<qint64> out;
    for (const Rule &rule : rules) out.append(rule.id);
    return out;
}

void typeText(QWindow *window, const QString &text) {
    // The keys go to whatever has the focus in the window, so the caller has to set that first.
    // Only Latin-1 text survives the conversion.
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

// Called by name because the navigator is a QML object without a C++ type here.
void back(QQuickView &view) { QMetaObject::invokeMethod(navigator(view), "back"); }

// Waits while the animations move on, by frames of the stepped clock in the
// pictures build.
bool settleUntil(const std::function<bool()> &done) {
    // At most 600 steps of 16, so the animations can advance by 9600 in all. The short spin after
    // each step lets bindings, loaders and database results catch up.
    for (int frame = 0; frame < 600; ++frame) {
        if (done()) return true;
        dashboard_pictures::advance(16);
        spinUntil(done, std::chrono::milliseconds(5));
    }
    // The condition may have come true after the last step, so it is asked once more.
    return done();
}

}  // namespace

TEST(OverridesView, TheCardMenuOpensThePageAndBackLeavesIt) {
    ViewRig r;
    auto view = r.show(false);
    ASSERT_TRUE(appears(*view, u"profileMenu_Work"_s));
    click(*view, u"profileMenu_Work"_s);
    click(*view, u"popupEntry_2"_s);  // More
    ASSERT_TRUE(appears(*view, u"popupSubMenu"_s));
    QQuickItem *entry = nullptr;
    // Entries of the menu and its sub-menu share the same names, so the search starts inside the
    // sub-menu; from the window it could return the first entry of the outer menu.
    ASSERT_TRUE(spinUntil([&] {
        entry = pelko::testing::quick::findItem(find(*view, u"popupSubMenu"_s), u"popupEntry_0"_s, true);
        return entry != nullptr;
    }));
    // Confirms that index 0 is the wanted entry before it is clicked by position.
    EXPECT_EQ(pelko::testing::quick::findItem(entry, u"popupEntryLabel"_s)->property("text").toString(), u"Override"_s);
    waitUntilStill(entry);  // the sub-menu slides in
    // Clicks the item already found, as the click helper would search the whole window by name
    // again.
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
    ASSERT_TRUE(appears(*view, u"overridesView"_s));
    // The page is up before its rules have loaded, so a rule row is waited for separately.
    EXPECT_TRUE(spinUntil([&] { return find(*view, u"ruleItem_PROCESS-NAME,game.exe,MATCH"_s) != nullptr; }));
    back(*view);
    EXPECT_TRUE(gone(*view, u"overridesView"_s));
}

TEST(OverridesView, AddingARuleChecksTheDialogAndPutsItOnTop) {
    ViewRig r;
    auto view = r.show();
    ASSERT_TRUE(appears(*view, u"overridesAdd"_s));
    // Goes through the whole path of a new rule: a refused empty submit, the type, a flag, the
    // typed content, then the stored row and the row on screen.
    click(*view, u"overridesAdd"_s);
    ASSERT_TRUE(appears(*view, u"ruleEditorDialog"_s));
    // Nothing typed: the content's message, and the dialog stays.
    click(*view, u"ruleConfirm"_s);
    // The message sits on the form object behind the dialog, not on an item that could be found by
    // name.
    EXPECT_TRUE(spinUntil([&] {
        return find(*view, u"ruleEditorDialog"_s)->property("form").value<QObject *>()->property("contentError") ==
               u"Content cannot be empty"_s;
    }));
    // The type from the options dialog shows the flags; Enter in the content submits.
    click(*view, u"ruleType"_s);
    ASSERT_TRUE(appears(*view, u"option_5"_s));
    click(*view, u"option_5"_s);  // IP-CIDR
    // The flags appear only after the type has changed, so they cannot be clicked before this.
    ASSERT_TRUE(spinUntil([&] { return find(*view, u"ruleFlags"_s) != nullptr; }));
    click(*view, u"ruleFlag_noResolve"_s);
    click(*view, u"ruleContent"_s);
    QQuickItem *content = find(*view, u"ruleContent"_s);
    // Gives the inner input the focus explicitly; the typed keys would otherwise depend on the
    // click having moved it there.
    QMetaObject::invokeMethod(content->property("input").value<QObject *>(), "forceActiveFocus");
    typeText(view.get(), u"192.168.0.0/16"_s);
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(gone(*view, u"ruleEditorDialog"_s));
    // Three seeded rules plus the new one. The dialog closes before the write has landed, so the
    // database is polled.
    ASSERT_TRUE(spinUntil([&] { return r.stored(1).size() == 4; }));
    // DIRECT was not chosen in this test and comes from the dialog's preset; first place shows
    // that new rules go on top.
    EXPECT_EQ(r.stored(1).first().value, u"IP-CIDR,192.168.0.0/16,DIRECT,no-resolve"_s);
    EXPECT_TRUE(appears(*view, u"ruleItem_IP-CIDR,192.168.0.0/16,DIRECT,no-resolve"_s));
}

TEST(OverridesView, ARuleHeldAndDraggedMovesWithoutOpeningTheDialog) {
    // A rig for each input, since the first drag changes the stored order that the second starts
    // from.
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        ViewRig r;
        // The order before the drag: rule 12 on top, 10 at the bottom.
        ASSERT_EQ(ids(r.stored(1)), (QList<qint64>{12, 11, 10}));
        auto view = r.show();
        QQuickItem *first = nullptr;
        QQuickItem *middle = nullptr;
        QQuickItem *last = nullptr;
        // New rows stand on one another until their column places them on
        // the next frame; a press read from them then lands on the wrong row.
        ASSERT_TRUE(spinUntil([&] {
            first = find(*view, u"ruleItem_PROCESS-NAME,game.exe,MATCH"_s);
            middle = find(*view, u"ruleItem_IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"_s);
            last = find(*view, u"ruleItem_DOMAIN-SUFFIX,example.com,DIRECT"_s);
            // Compares scene positions: each row has to end at or above the top of the next.
            const auto top = [](QQuickItem *row) { return row->mapToScene(QPointF(0, 0)).y(); };
            return first && middle && last && top(first) + first->height() <= top(middle) &&
                   top(middle) + middle->height() <= top(last);
        }));
        waitUntilStill(last);
        const QPoint from = first->mapToScene(QPointF(first->width() / 3, first->height() / 2)).toPoint();
        // Same x as the press, so the drag is purely vertical. It ends 4 pixels below the last
        // row's bottom edge, which asks for the place after that row.
        const QPoint to(from.x(), int(last->mapToScene(QPointF(0, last->height())).y()) + 4);
        holdAndDrag(*view, touch, from, to);

        // The top rule went below the last one, and its new key keeps it there.
        ASSERT_TRUE(spinUntil([&] {
            // Read from the database and not from the screen, so the move must have been stored:
            // 12 went from the first place to the last.
            return ids(r.stored(1)) == QList<qint64>{11, 10, 12};
        })) << ::testing::PrintToString(ids(r.stored(1)));
        // The release after a hold must not count as a tap, which would open the editor for the
        // rule.
        EXPECT_EQ(find(*view, u"ruleEditorDialog"_s), nullptr);
    }
}

// A lifted row held at the bottom edge of a page too short for it scrolls the
// page on until its end, and letting go there stops the scrolling.
TEST(OverridesView, ALiftedRowHeldAtTheEdgeScrollsThePage) {
    ViewRig r;
    // A low window, so that the content does not fit and there is something to scroll.
    auto view = r.show(true, QSize(760, 420));
    QQuickItem *body = nullptr;
    QQuickItem *first = nullptr;
    QQuickItem *last = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        body = find(*view, u"overridesBody"_s);
        first = find(*view, u"ruleItem_PROCESS-NAME,game.exe,MATCH"_s);
        last = find(*view, u"ruleItem_DOMAIN-SUFFIX,example.com,DIRECT"_s);
        // Waits for the rows to be placed one below the other, as new rows share one position at
        // first.
        return body && first && last && last->mapToScene(QPointF(0, 0)).y() > first->mapToScene(QPointF(0, 0)).y();
    }));
    waitUntilStill(first);
    // The largest scroll offset: content 700 high in a body of 400 ends at 300.
    const qreal end = body->property("contentHeight").toReal() - body->height();
    ASSERT_GT(end, 100) << "the page must be taller than the window";
    ASSERT_EQ(body->property("contentY").toReal(), 0);
    const QPoint from = first->mapToScene(QPointF(first->width() / 3, first->height() / 2)).toPoint();
    // Four pixels inside the bottom edge, close enough to set off the scrolling while still over
    // the body.
    const QPoint edge(from.x(), int(body->mapToScene(QPointF(0, body->height())).y()) - 4);
    ASSERT_GT(edge.y(), from.y());

    // Pressed step by step and not with the drag helper, which would release the row at once; here
    // it has to stay held while the page scrolls.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, from);
    QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 200);
    QTest::mouseMove(view.get(), (from + edge) / 2);
    QTest::mouseMove(view.get(), edge);
    // No further mouse move is sent from here, so the page has to keep scrolling by itself under a
    // resting pointer until it reaches the end.
    EXPECT_TRUE(spinUntil([&] { return body->property("contentY").toReal() > 0; }));
    EXPECT_TRUE(spinUntil([&] { return body->property("contentY").toReal() == end; }));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, edge);
    // Whatever the release sets moving (a drop, a return of the list) ends first.
    ASSERT_TRUE(spinUntil([&] { return !pelko::testing::quick::inMotion(*view); }));
    // Letting go must neither scroll further nor spring back.
    EXPECT_EQ(body->property("contentY").toReal(), end);
    // The page has to accept ordinary scrolling again once the row is down.
    EXPECT_TRUE(body->property("interactive").toBool());
    EXPECT_EQ(find(*view, u"ruleEditorDialog"_s), nullptr);
}

TEST(OverridesView, BackWithASelectionClearsItFirst) {
    ViewRig r;
    auto view = r.show();
    ASSERT_TRUE(appears(*view, u"ruleItem_DOMAIN-SUFFIX,example.com,DIRECT"_s));
    QQuickItem *row = find(*view, u"ruleItem_DOMAIN-SUFFIX,example.com,DIRECT"_s);
    // Searched inside the row, so that the box found belongs to this rule and not to another.
    QQuickItem *check = pelko::testing::quick::findItem(row, u"ruleCheck"_s, true);
    ASSERT_NE(check, nullptr);
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      check->mapToScene(QPointF(check->width() / 2, check->height() / 2)).toPoint());
    ASSERT_TRUE(appears(*view, u"overridesSelectAll"_s));
    // While rules are selected the add button gives way to the selection's own actions.
    EXPECT_FALSE(find(*view, u"overridesAdd"_s));
    click(*view, u"overridesSelectAll"_s);
    QObject *page = find(*view, u"overridesView"_s)->property("model").value<QObject *>();
    // One rule was ticked, so selecting all fills up to three; a second call with all three
    // selected would clear them.
    EXPECT_EQ(page->property("selectedCount").toInt(), 3);

    // The first back only clears the selection; the page must still be there afterwards and offer
    // its add button again.
    back(*view);
    EXPECT_TRUE(spinUntil([&] { return page->property("selectedCount").toInt() == 0; }));
    EXPECT_NE(find(*view, u"overridesView"_s), nullptr);
    EXPECT_TRUE(appears(*view, u"overridesAdd"_s));
}

TEST(OverridesView, GlobalRulesAndScriptsAreChosenByTapping) {
    ViewRig r;
    auto view = r.show();
    ASSERT_TRUE(appears(*view, u"overridesGlobalRules"_s));
    click(*view, u"overridesGlobalRules"_s);
    ASSERT_TRUE(appears(*view, u"ruleStatusItem_DOMAIN-SUFFIX,ads.example,REJECT"_s));
    click(*view, u"ruleStatusItem_DOMAIN-SUFFIX,ads.example,REJECT"_s);
    // The same cell that the page works on, so the tap can be followed without asking the screen.
    auto disabled = r.rules.profileDisabledRuleIds(1);
    // A tap on an enabled global rule puts its id on this profile's list of disabled ones; the
    // rule itself stays.
    EXPECT_TRUE(spinUntil([&] { return disabled->state().value == QList<qint64>{70}; }));
    back(*view);
    ASSERT_TRUE(gone(*view, u"globalRulesView"_s));

    click(*view, u"overridesMode_script"_s);
    ASSERT_TRUE(appears(*view, u"overridesScript_strip ads"_s));
    // Script mode replaces the standard section and does not just add the script cards to it.
    EXPECT_EQ(find(*view, u"overridesStandard"_s), nullptr);
    click(*view, u"overridesScript_strip ads"_s);
    // Script 6 is the seeded "strip ads"; the card is named by label, the profile stores the id.
    EXPECT_TRUE(spinUntil([&] { return ProfilesExt::getProfile(r.profiles.value(), 1)->scriptId == 6; }));
    // A second tap on the chosen card clears the choice, leaving the profile without a script.
    click(*view, u"overridesScript_strip ads"_s);
    EXPECT_TRUE(spinUntil([&] { return !ProfilesExt::getProfile(r.profiles.value(), 1)->scriptId; }));
}

// A script is heard once, as a screen reader hears it: a radio button with
// the script's name and whether it is chosen, whose press chooses it; the card
// around the radio is neither heard nor a Tab stop of its own.
TEST(OverridesView, AScriptIsHeardOnceAsARadioThatItsPressChooses) {
    // Without a running screen reader Qt may leave accessibility inactive, so it is switched on
    // before the view is built.
    QAccessible::setActive(true);
    ViewRig r;
    auto view = r.show();
    click(*view, u"overridesMode_script"_s);
    ASSERT_TRUE(appears(*view, u"overridesScript_strip ads"_s));
    const auto heard = [&] {
        std::vector<std::pair<QAccessibleInterface *, bool>> found;
        // Walks the whole tree depth first and keeps each node bearing the script's name, with
        // whether it is a checked radio button. A std::function is used so that the lambda can
        // call itself.
        const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface *child = node->child(i);
                // An interface may return null for a child, which has no node to walk into.
                if (!child) continue;
                if (child->text(QAccessible::Name) == u"strip ads"_s)
                    found.emplace_back(child, child->role() == QAccessible::RadioButton && child->state().checked);
                walk(child);
            }
        };
        walk(QAccessible::queryAccessibleInterface(view.get()));
        return found;
    };
    const auto once = heard();
    // A card that also carried the name would make two.
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].first->role(), QAccessible::RadioButton);
    EXPECT_FALSE(once[0].second);
    EXPECT_FALSE(find(*view, u"overridesScript_strip ads"_s)->activeFocusOnTab());
    // Pressed through the accessibility interface, with no mouse involved, so this covers the way
    // a screen reader acts.
    once[0].first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(spinUntil([&] { return ProfilesExt::getProfile(r.profiles.value(), 1)->scriptId == 6; }));
    EXPECT_TRUE(spinUntil([&] {
        // The tree is walked again on each turn, because the checked state is read during the
        // walk.
        const auto now = heard();
        return now.size() == 1 && now[0].second;
    }));
}

TEST(OverridesView, Pictures) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The theme is one shared instance, so the setting outlasts each view and is put back to
        // light after the loop.
        Theme::instance().setDark(dark);
        {
            ViewRig r;
            auto view = r.show();
            ASSERT_TRUE(settleUntil([&] { return find(*view, u"ruleItem_PROCESS-NAME,game.exe,MATCH"_s) != nullptr; }));
            QObject *page = find(*view, u"overridesView"_s)->property("model").value<QObject *>();
            // Rule 11 is selected through the model directly, so the picture shows a page with a
            // selection.
            QMetaObject::invokeMethod(page, "toggleSelected", Q_ARG(QString, u"11"_s));
            ASSERT_TRUE(settleUntil([&] { return find(*view, u"overridesSelectAll"_s) != nullptr; }));
            dashboard_pictures::check(*view, u"overrides"_s);
            QMetaObject::invokeMethod(page, "setScript", Q_ARG(bool, true));
            QMetaObject::invokeMethod(page, "chooseScript", Q_ARG(QString, u"6"_s));
            // Either card would do as a sign that script mode is on screen; the chosen one is 6,
            // so the awaited one is the unchosen.
            ASSERT_TRUE(settleUntil([&] { return find(*view, u"overridesScript_rewrite"_s) != nullptr; }));
            dashboard_pictures::check(*view, u"overrides_script"_s);
        }
        {
            ViewRig r;
            auto view = r.show();
            ASSERT_TRUE(settleUntil([&] { return find(*view, u"overridesGlobalRules"_s) != nullptr; }));
            QMetaObject::invokeMethod(find(*view, u"overridesView"_s), "openGlobalRules");
            // With 71 off and 70 left on, one picture shows both states.
            QMetaObject::invokeMethod(find(*view, u"overridesView"_s)->property("model").value<QObject *>(),
                                      "setGlobalEnabled", Q_ARG(QString, u"71"_s), Q_ARG(bool, false));
            ASSERT_TRUE(
                settleUntil([&] { return find(*view, u"ruleStatusItem_GEOIP,LAN,DIRECT,no-resolve"_s) != nullptr; }));
            dashboard_pictures::check(*view, u"overrides_global"_s);
        }
        {
            ViewRig r;
            auto view = r.show();
            ASSERT_TRUE(settleUntil([&] { return find(*view, u"overridesAdd"_s) != nullptr; }));
            // Given an id and its text, the editor opens filled in; the flag waited for belongs to
            // the IP-CIDR type.
            QMetaObject::invokeMethod(find(*view, u"overridesView"_s), "editRule", Q_ARG(QString, u"11"_s),
                                      Q_ARG(QString, u"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"_s));
            ASSERT_TRUE(settleUntil([&] { return find(*view, u"ruleFlag_noResolve"_s) != nullptr; }));
            dashboard_pictures::check(*view, u"overrides_rule"_s);
        }
    }
    // Puts the shared theme back, for the right-to-left pictures below and for tests that run
    // later.
    Theme::instance().setDark(false);
    {
        // Set before the rig and the view, so the page is built in this language, and in scope for
        // both pictures.
        dashboard_pictures::Language persian(u"fa"_s);
        ViewRig r;
        auto view = r.show();
        ASSERT_TRUE(settleUntil([&] { return find(*view, u"ruleItem_PROCESS-NAME,game.exe,MATCH"_s) != nullptr; }));
        dashboard_pictures::check(*view, u"overrides_rtl"_s);
        // Empty id and text open the editor for a new rule.
        QMetaObject::invokeMethod(find(*view, u"overridesView"_s), "editRule", Q_ARG(QString, QString()),
                                  Q_ARG(QString, QString()));
        ASSERT_TRUE(settleUntil([&] { return find(*view, u"ruleType"_s) != nullptr; }));
        dashboard_pictures::check(*view, u"overrides_rule_rtl"_s);
    }
}
