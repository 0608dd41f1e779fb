// The connections and requests pages on screen: rows from the engine and the
// ring, keyword chips, closing, the details sheet, following the newest
// request until the user scrolls; and their pictures, light and dark, and
// right to left.

#include "fake_connections.h"

#include "common/fixed_list.h"
#include "common/throttler.h"
#include "providers/app/app_cells.h"
#include "views/connection/connection_services.h"
#include "views/connection/connections_page.h"
#include "views/connection/requests_page.h"
#include "widgets/theme.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>

#include "dashboard/pictures.h"
#include "support/event_loop.h"
#include "support/fake_clock.h"
#include "app_plugins.h"
#include "live_view_steps.h"
#include "support/accessible_tree.h"
#include "support/quick_view.h"
#include "support/qt_tree_path.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using namespace live_view_steps;

// Started minutes before the clock's now: the pictures run on a fake clock,
// so their ages and creation times read the same on every run.
TrackerInfo entry(int i) {
    // The number decides which features an entry has, so a list of them mixes all kinds. For i =
    // 3: tcp on port 443, no host, the process browser with uid 1000, and a start 60 * 3 + 5 = 185
    // seconds ago.
    TrackerInfo t;
    t.id = u"conn-"_s + QString::number(i);
    t.upload = 1536 * (i + 1);
    t.download = 90'000 * (i + 1);
    t.start = Clock::instance().now().addSecs(-60 * (i % 5) - 5);
    t.metadata.network = i % 3 == 2 ? u"udp"_s : u"tcp"_s;
    t.metadata.host = i % 4 == 3 ? QString() : u"svc%1.example.org"_s.arg(i);
    t.metadata.destinationIP = u"203.0.113.%1"_s.arg(10 + i);
    t.metadata.destinationPort = i % 3 == 2 ? u"53"_s : u"443"_s;
    t.metadata.sourceIP = u"198.51.100.7"_s;
    t.metadata.sourcePort = QString::number(50'000 + i);
    t.metadata.process = i % 2 ? u"browser"_s : QString();
    t.metadata.uid = i % 2 ? 1000 : 0;
    // Numbers 1, 4, 7 and so on go by DIRECT, the others by Tokyo 01 and Auto. Among the first
    // four entries only conn-1 is DIRECT, which the keyword tests count on.
    t.chains = i % 3 == 1 ? QStringList{u"DIRECT"_s} : QStringList{u"Tokyo 01"_s, u"Auto"_s};
    t.rule = u"Match"_s;
    return t;
}

// The numbers run from "from" to from + n - 1. Put in a ring, the last is the newest: entries(60)
// shows conn-59 on top.
QList<TrackerInfo> entries(int n, int from = 0) {
    QList<TrackerInfo> out;
    for (int i = from; i < from + n; ++i) out.append(entry(i));
    return out;
}

struct Rig {
    Rig() {
        // A frame is stood in for by a zero timer, so the work runs from the event loop and not
        // inside the call that asks for it. The services take the engine and the cell, and are
        // declared after both so that they are destroyed first.
        services = std::make_unique<ConnectionServices>(
            engine, cells.requestsProvider, [](std::function<void()> fn) { QTimer::singleShot(0, std::move(fn)); });
    }
    // The view gets a bare pointer to the services, so it must go before the rig does: tests
    // declare the rig first and the view after it.
    std::unique_ptr<QQuickView> show(const QString &file) {
        auto view = pelko::testing::quick::showView(
            QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_LIVE_VIEW_HOST)),
            {{u"services"_s, QVariant::fromValue(services.get())}, {u"viewFile"_s, file}});
        return view;
    }
    FakeConnections engine;
    AppCells cells;
    std::unique_ptr<ConnectionServices> services;
};

// A missing item fails the test but does not stop it, and null is returned. Where the result is
// used straight away, wait for the item first.
QQuickItem *item(QQuickView &view, const QString &name) {
    QQuickItem *found = find(view, name);
    if (!found) ADD_FAILURE() << "no item " << name.toStdString();
    return found;
}

// Returns false if no request comes in time, so callers assert on it. After an answered refresh
// the loop asks again only about a second later, and this wait covers that.
bool answerWhenAsked(FakeConnections &engine, QList<TrackerInfo> list) {
    if (!spinUntil([&] { return engine.open() > 0; })) return false;
    engine.answer(std::move(list));
    return true;
}

void wheel(QQuickView &view, QQuickItem *target, int dy) {
    const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    // The amount is passed as the angle, with no pixel distance. A common wheel notch is 120, so
    // -360 is three notches towards the older rows further down.
    QWheelEvent event(at, view.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &event);
}

void drag(QQuickView &view, QQuickItem *target, int dy) {
    const QPoint from = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    // The way is split into eight moves with time between them, so that the list sees a drag and
    // not a jump. For dy = -300 they go from -37 to -300, and the release comes where the last
    // move ended.
    for (int step = 1; step <= 8; ++step) QTest::mouseMove(&view, from + QPoint(0, dy * step / 8), 16);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, from + QPoint(0, dy), 16);
}

// The rows a reader hears, by object name, sorted.
QStringList heardRows(QQuickView &view) {
    QStringList out;
    for (const pelko::testing::a11y::Node &node : pelko::testing::a11y::tree(view))
        if (node.objectName.startsWith(u"trackerRow_"_s)) out.append(node.objectName);
    out.sort();
    return out;
}

}  // namespace

// Connections closed or filtered out leave the tree with their rows: the
// list keeps rows for reuse, and they once stayed there, read out where
// the live rows are.
TEST(ConnectionsView, TheTreeNamesExactlyTheRowsShown) {
    pelko::testing::a11y::activate();
    Rig r;
    auto view = r.show(u"qrc:/qt/qml/Pelko/App/ConnectionsView.qml"_s);
    ConnectionsPage *page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = pageModel<ConnectionsPage>(*view)) != nullptr; }));
    // The fields open and heard differ where a keyword hides a connection that is still open. The
    // names in heard must be in sorted order, since they are compared with a sorted list.
    struct Step {
        const char *what;
        QList<int> open;  // of entries(4)
        QStringList keywords;
        QStringList heard;
    };
    const Step steps[] = {
        {"four open", {0, 1, 2, 3}, {}, {u"conn-0"_s, u"conn-1"_s, u"conn-2"_s, u"conn-3"_s}},
        {"one closed", {0, 2, 3}, {}, {u"conn-0"_s, u"conn-2"_s, u"conn-3"_s}},
        {"a chain picked", {0, 1, 2, 3}, {u"DIRECT"_s}, {u"conn-1"_s}},
        {"another chain, two closed", {2, 3}, {u"Tokyo 01"_s}, {u"conn-2"_s, u"conn-3"_s}},
        {"all closed", {}, {}, {}},
    };
    // Made once and reused, so an entry that stays open is the same in every step and only its
    // presence changes.
    const QList<TrackerInfo> all = entries(4);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // The keywords are set before the answer, so for a while the rows may be the previous list
        // under the new filter. The waits below cover that.
        page->setKeywords(step.keywords);
        QList<TrackerInfo> open;
        for (const int i : step.open) open.append(all[i]);
        ASSERT_TRUE(answerWhenAsked(r.engine, open));
        QStringList expected;
        for (const QString &id : step.heard) expected.append(u"trackerRow_"_s + id);
        // The model is checked before the tree, so a failure tells whether the filter was wrong or
        // a removed row was still being read out.
        EXPECT_TRUE(spinUntil([&] { return page->rows()->count() == expected.size(); }));
        EXPECT_TRUE(spinUntil([&] { return heardRows(*view) == expected; }))
            << heardRows(*view).join(u'\n').toStdString();
    }
}

TEST(ConnectionsView, RowsKeywordsClosingAndDetails) {
    Rig r;
    auto view = r.show(u"qrc:/qt/qml/Pelko/App/ConnectionsView.qml"_s);
    // Nothing has been answered yet, so the page must show its empty state at first.
    ASSERT_TRUE(spinUntil([&] { return find(*view, u"connectionsEmpty"_s) != nullptr; }));
    QList<TrackerInfo> list = entries(3);
    list[0].metadata.host = u"<b>bold</b>.example"_s;  // engine text is never markup
    ASSERT_TRUE(answerWhenAsked(r.engine, list));
    ASSERT_TRUE(spinUntil([&] { return find(*view, u"trackerRow_conn-0"_s) != nullptr; }));
    QQuickItem *row = item(*view, u"trackerRow_conn-0"_s);
    QQuickItem *title = pelko::testing::quick::findItem(row, u"rowTitle"_s);
    EXPECT_EQ(title->property("text").toString(), u"tcp://<b>bold</b>.example/203.0.113.10:443"_s);
    // The text alone would be the same with markup on; the format is what makes the tags appear as
    // written.
    EXPECT_EQ(title->property("textFormat").toInt(), int(Qt::PlainText));

    // A chain chip becomes a keyword once, and filters the rows.
    QQuickItem *chip = pelko::testing::quick::findItem(item(*view, u"trackerRow_conn-1"_s), u"chainChip_DIRECT"_s);
    // Clicked twice on purpose: the second click must neither add DIRECT again nor take it away.
    click(*view, chip);
    click(*view, chip);
    ConnectionsPage *page = pageModel<ConnectionsPage>(*view);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(spinUntil([&] { return page->keywords() == QStringList{u"DIRECT"_s}; }));
    EXPECT_TRUE(spinUntil([&] { return page->rows()->count() == 1; }));
    EXPECT_EQ(page->rows()->rows().first().id, u"conn-1"_s);

    // Close one: asked and refreshed at once.
    click(*view, pelko::testing::quick::findItem(item(*view, u"trackerRow_conn-1"_s), u"closeConnection"_s));
    EXPECT_EQ(r.engine.closed, QStringList{u"conn-1"_s});
    // The answer still holds conn-1, as if the engine had not closed it yet. Its row is needed
    // again below, and it is the one the keyword lets through.
    ASSERT_TRUE(answerWhenAsked(r.engine, entries(3)));
    EXPECT_EQ(item(*view, u"closeAllConnections"_s)->property("text").toString(), u"Close Connections"_s);
    // The refresh that follows is left unanswered, so the rows stay as they are for the click on
    // conn-1.
    click(*view, item(*view, u"closeAllConnections"_s));
    EXPECT_EQ(r.engine.closedAll, 1);

    // The row's details in a side sheet, titled for a connection.
    click(*view, item(*view, u"trackerRow_conn-1"_s), {200, 20});
    ASSERT_TRUE(spinUntil([&] { return find(*view, u"trackerDetails"_s) != nullptr; }));
    QQuickItem *sheet = item(*view, u"trackerDetails"_s);
    EXPECT_EQ(sheet->property("title").toString(), u"Connection details"_s);
    // The process is listed only when there is one, and conn-1 has it because its number is odd.
    // The chains are listed in any case.
    EXPECT_NE(pelko::testing::quick::findItem(sheet, u"detail_process"_s), nullptr);
    EXPECT_NE(pelko::testing::quick::findItem(sheet, u"detail_proxyChains"_s), nullptr);
}

TEST(RequestsView, FollowsTheNewestUntilTheUserScrolls) {
    Rig r;
    // This throttler is shared by the whole process, so a window left open by an earlier test is
    // dropped before this one starts.
    Throttler::instance().cancel(FunctionTag::requests);
    r.cells.requestsProvider.set(std::make_shared<FixedList<TrackerInfo>>(1000, entries(60)));
    auto view = r.show(u"qrc:/qt/qml/Pelko/App/RequestsView.qml"_s);
    RequestsPage *page = pageModel<RequestsPage>(*view);
    ASSERT_NE(page, nullptr);
    QQuickItem *list = item(*view, u"trackerList"_s);
    // A list view may move its origin away from 0 as rows are added above, so the top is read from
    // originY each time and not taken as 0.
    const auto top = [&] { return list->property("originY").toReal(); };
    const auto y = [&] { return list->property("contentY").toReal(); };
    ASSERT_TRUE(spinUntil([&] { return find(*view, u"trackerRow_conn-59"_s) != nullptr; }));
    EXPECT_TRUE(page->autoScrollToEnd());
    EXPECT_NE(find(*view, u"followButton_on"_s), nullptr);

    // A move made by the program is not the user's.
    list->setProperty("contentY", top() + 300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->autoScrollToEnd());
    // New requests bring the view back to the newest.
    r.cells.addRequest(entry(60));
    // Both are waited for together: the new row can arrive before the view has moved back to it.
    EXPECT_TRUE(spinUntil([&] { return find(*view, u"trackerRow_conn-60"_s) != nullptr && y() == top(); }));

    struct Case {
        const char *name;
        std::function<void()> scroll;
    };
    // Both gestures go towards older rows: the wheel turns down, and the drag pulls the content up
    // by 300 pixels.
    const Case cases[] = {{"wheel", [&] { wheel(*view, list, -360); }}, {"drag", [&] { drag(*view, list, -300); }}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The second case needs following on again, which the button at the end of the first one
        // sees to.
        ASSERT_TRUE(page->autoScrollToEnd());
        c.scroll();
        EXPECT_TRUE(spinUntil([&] { return !page->autoScrollToEnd(); }));
        EXPECT_TRUE(spinUntil([&] { return find(*view, u"followButton_off"_s) != nullptr; }));
        // A drag can leave the list gliding on, so the position is read only once it has come to
        // rest.
        spinUntil([&] { return !list->property("moving").toBool(); });
        const qreal held = y();
        EXPECT_GT(held, top());
        // New entries no longer move the view to the top.
        const TrackerInfo fresh = entry(61 + int(c.name[0]));
        r.cells.addRequest(fresh);
        // Only the scrolling stops when following is off; new rows still come in at the top.
        EXPECT_TRUE(spinUntil([&] { return page->rows()->rows().first().id == fresh.id; }));
        // A move to the top could come after the row itself, so time is left for it before the
        // position is checked.
        spinFor(300ms);
        EXPECT_NE(y(), top());
        // The button turns following on and goes back to the newest.
        click(*view, item(*view, u"followButton_off"_s));
        EXPECT_TRUE(spinUntil([&] { return page->autoScrollToEnd() && y() == top(); }));
    }
}

TEST(ConnectionViews, Pictures) {
    PELKO_PICTURES_ONLY();
    // Made before any entries and kept for every picture, since entries take their start from the
    // clock's now.
    const pelko::testing::FakeClock clock;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::instance().setDark(dark);
        {
            // Each block has its own rig and view, so an open sheet or an earlier list does not
            // carry over into the next picture.
            Rig r;
            auto view = r.show(u"qrc:/qt/qml/Pelko/App/ConnectionsView.qml"_s);
            ASSERT_TRUE(answerWhenAsked(r.engine, entries(8)));
            ASSERT_TRUE(spinUntil([&] { return find(*view, u"trackerRow_conn-0"_s) != nullptr; }));
            dashboard_pictures::check(*view, u"connections"_s);
            click(*view, item(*view, u"trackerRow_conn-1"_s), {200, 20});
            ASSERT_TRUE(spinUntil([&] { return find(*view, u"trackerDetails"_s) != nullptr; }));
            dashboard_pictures::check(*view, u"connections_details"_s);
        }
        {
            Rig r;
            auto view = r.show(u"qrc:/qt/qml/Pelko/App/ConnectionsView.qml"_s);
            // The empty page is pictured after a real answer with no connections, not while the
            // first one is still awaited.
            ASSERT_TRUE(answerWhenAsked(r.engine, QList<TrackerInfo>{}));
            dashboard_pictures::check(*view, u"connections_empty"_s);
        }
        {
            Rig r;
            r.cells.requestsProvider.set(std::make_shared<FixedList<TrackerInfo>>(1000, entries(12)));
            auto view = r.show(u"qrc:/qt/qml/Pelko/App/RequestsView.qml"_s);
            // conn-11 is the newest of the twelve and so the top row; once it is there the ring
            // has reached the list.
            ASSERT_TRUE(spinUntil([&] { return find(*view, u"trackerRow_conn-11"_s) != nullptr; }));
            dashboard_pictures::check(*view, u"requests"_s);
        }
    }
    // The theme is one shared object, so it is set back to light for the right-to-left pictures
    // and for whatever runs later.
    Theme::instance().setDark(false);
    {
        // Persian is read from right to left, so these pictures check the mirrored layout. The
        // language is declared before the rig and the view, so it outlives both.
        dashboard_pictures::Language persian(u"fa"_s);
        Rig r;
        auto view = r.show(u"qrc:/qt/qml/Pelko/App/ConnectionsView.qml"_s);
        ASSERT_TRUE(answerWhenAsked(r.engine, entries(8)));
        ASSERT_TRUE(spinUntil([&] { return find(*view, u"trackerRow_conn-0"_s) != nullptr; }));
        dashboard_pictures::check(*view, u"connections_rtl"_s);
    }
    {
        dashboard_pictures::Language persian(u"fa"_s);
        Rig r;
        auto view = r.show(u"qrc:/qt/qml/Pelko/App/ConnectionsView.qml"_s);
        ASSERT_TRUE(answerWhenAsked(r.engine, QList<TrackerInfo>{}));
        dashboard_pictures::check(*view, u"connections_empty_rtl"_s);
    }
}
