// The logs page on screen: each level's colour and chip, a chip tap that
// filters, following the newest record, the export button; the pictures,
// light and dark, and right to left.

#include "common/fixed_list.h"
#include "common/throttler.h"
#include "providers/app/app_cells.h"
#include "views/logs/logs_page.h"
#include "views/logs/logs_services.h"
#include "widgets/theme.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "dashboard/pictures.h"
#include "support/accessible_tree.h"
#include "support/event_loop.h"
#include "support/quick_view.h"
#include "support/qt_tree_path.h"

#include <gtest/gtest.h>

// When a QML module is built as a static library, the linker drops it unless something refers to
// its plugin. The macro makes that reference by class name and has to stay at global scope,
// outside the namespaces below.
Q_IMPORT_QML_PLUGIN(PelkoPlugin)
Q_IMPORT_QML_PLUGIN(Pelko_AppPlugin)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

Log line(const QString &payload, LogLevel level, int second) {
    Log l;
    l.logLevel = level;
    l.payload = payload;
    l.dateTime = u"2026-12-13 08:00:%1"_s.arg(second, 2, 10, QChar(u'0'));
    return l;
}

// One record per level, oldest first, as the ring holds them; the page shows the reverse, so the
// silent one is the top row. The tests pick records by index and search for words in the payloads,
// so both the order and the texts matter.
QList<Log> everyLevel() {
    return {
        line(u"[APP] engine started on the mixed port"_s, LogLevel::info, 1),
        line(u"[TCP] 198.51.100.7:50001 --> svc1.example.org:443 match Match using Tokyo 01"_s, LogLevel::debug, 2),
        line(u"dns lookup of svc2.example.org took 2.1 s, longer than the 2 s it is allowed"_s, LogLevel::warning, 3),
        line(u"dial tcp 203.0.113.12:443: connection refused"_s, LogLevel::error, 4),
        line(u"<b>not markup</b>"_s, LogLevel::silent, 5)};
}

// The page's services over a log ring that is filled before they are built. The export callback
// holds this, so a Rig must not be moved, and services is declared last so that it goes first,
// while cells and exports are still there.
struct Rig {
    explicit Rig(QList<Log> logs) {
        cells.logsProvider.set(std::make_shared<FixedList<Log>>(1000, std::move(logs)));
        // The frame hook posts what it is given to the event loop, so none of it runs until a test
        // spins the loop; that is why the tests poll with spinUntil.
        services = std::make_unique<LogsServices>(
            cells.logsProvider, Throttler::instance(),
            [](std::function<void()> fn) { QTimer::singleShot(0, std::move(fn)); }, [this] { ++exports; });
    }
    // The view gets a bare pointer to the services, so the Rig has to outlive it: the tests
    // declare the Rig first.
    std::unique_ptr<QQuickView> show() {
        return pelko::testing::quick::showView(QUrl::fromLocalFile(pelko::testing::qTreePath(PELKO_LIVE_VIEW_HOST)),
                                               {{u"services"_s, QVariant::fromValue(services.get())},
                                                {u"viewFile"_s, u"qrc:/qt/qml/Pelko/App/LogsView.qml"_s}});
    }
    AppCells cells;
    int exports = 0;
    std::unique_ptr<LogsServices> services;
};

QQuickItem *find(QQuickView &view, const QString &name) {
    return pelko::testing::quick::findItem(view.contentItem(), name, true);
}

// Clicks the middle of the item in scene coordinates. A null target fails the test but only leaves
// this helper, so the caller goes on.
void click(QQuickView &view, QQuickItem *target) {
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

// The warnings Qt reports while it lives: QML's load and binding warnings
// come this way and otherwise only reach the log.
class Warnings {
public:
    // A Qt message handler is a plain function without a user pointer, so the live instance is
    // reached through the static s_current. That allows one instance at a time.
    Warnings() : _previous(qInstallMessageHandler(&Warnings::record)) { s_current = this; }
    ~Warnings() {
        // The old handler goes back first: once s_current is null, a message that still came to
        // record would dereference it.
        qInstallMessageHandler(_previous);
        s_current = nullptr;
    }
    Warnings(const Warnings &) = delete;
    Warnings &operator=(const Warnings &) = delete;
    QStringList seen;

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        // Info and debug messages aren't kept. Whether kept or not, a message is then passed on to
        // the handler that was there before, so the log still gets it.
        if (type == QtWarningMsg || type == QtCriticalMsg) s_current->seen.append(message);
        if (s_current->_previous) s_current->_previous(type, context, message);
    }
    static inline Warnings *s_current = nullptr;
    QtMessageHandler _previous;
};

// Goes through two QML properties, the host's page and the page's model. If either is missing the
// result is null, so callers assert on it.
LogsPage *pageOf(QQuickView &view) {
    QObject *page = view.rootObject()->property("page").value<QObject *>();
    return page ? page->property("model").value<LogsPage *>() : nullptr;
}

// The records a reader hears, sorted.
QStringList heardRecords(QQuickView &view) {
    QStringList out;
    for (const pelko::testing::a11y::Node &node : pelko::testing::a11y::tree(view))
        if (node.objectName == u"logPayload"_s) out.append(node.name);
    // The tree's order isn't part of the test. Duplicates stay in the list, so a leftover row that
    // repeats a record still makes the comparison fail.
    out.sort();
    return out;
}

}  // namespace

// A search typed, a level picked or cleared: the tree names exactly the
// records shown. Rows the list kept for reuse once stayed in it, read out
// where the live rows are.
TEST(LogsView, TheTreeNamesExactlyTheRecordsShown) {
    pelko::testing::a11y::activate();
    Rig r(everyLevel());
    auto view = r.show();
    LogsPage *page = pageOf(*view);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(spinUntil([&] { return page->rows()->count() == 5; }));
    struct Step {
        const char *what;
        QString query;
        QStringList keywords;
        QList<int> shown;  // of everyLevel()
    };
    // Both filters are set at each step, so a step without a query also clears the last one. The
    // search for example.org finds records 1 and 2, dns lookup only 2, and the level error only 3.
    const Step steps[] = {
        {"everything", {}, {}, {0, 1, 2, 3, 4}},         {"a typed search", u"example.org"_s, {}, {1, 2}},
        {"a narrower search", u"dns lookup"_s, {}, {2}}, {"a level", {}, {u"error"_s}, {3}},
        {"cleared again", {}, {}, {0, 1, 2, 3, 4}},
    };
    const QList<Log> all = everyLevel();
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        page->setQuery(step.query);
        page->setKeywords(step.keywords);
        QStringList expected;
        for (const int i : step.shown) expected.append(all[i].payload);
        expected.sort();
        EXPECT_TRUE(spinUntil([&] { return page->rows()->count() == step.shown.size(); }));
        EXPECT_TRUE(spinUntil([&] { return heardRecords(*view) == expected; }))
            << heardRecords(*view).join(u'\n').toStdString();
    }
}

// The round button says what it does, by its state: it was heard as "Close",
// like the window's own Close.
TEST(LogsView, TheFollowButtonIsNamedForWhatItDoes) {
    pelko::testing::a11y::activate();
    Rig r(everyLevel());
    auto view = r.show();
    LogsPage *page = pageOf(*view);
    ASSERT_NE(page, nullptr);
    const struct {
        bool following;
        QString object;
        QString name;
    } cases[] = {{true, u"followButton_on"_s, u"Stop following the newest"_s},
                 {false, u"followButton_off"_s, u"Follow the newest"_s}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.object.toStdString());
        page->setAutoScrollToEnd(k.following);
        // The object name changes with the state as well, so finding it shows that the button has
        // switched before its spoken name is read.
        ASSERT_TRUE(spinUntil([&] { return find(*view, k.object) != nullptr; }));
        const QList<pelko::testing::a11y::Node> nodes = pelko::testing::a11y::tree(*view);
        const pelko::testing::a11y::Node *node = pelko::testing::a11y::byObjectName(nodes, k.object);
        ASSERT_NE(node, nullptr) << pelko::testing::a11y::describe(nodes);
        EXPECT_EQ(node->name, k.name);
    }
}

// The page loads clean, empty (with its picture) or with records.
TEST(LogsView, LoadsWithoutWarnings) {
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty" : "records");
        // In place before the view loads, as QML reports its warnings during the load.
        const Warnings warnings;
        Rig r(empty ? QList<Log>{} : everyLevel());
        auto view = r.show();
        ASSERT_TRUE(
            spinUntil([&] { return find(*view, empty ? u"illustration"_s : u"levelChip_error"_s) != nullptr; }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(warnings.seen.isEmpty()) << warnings.seen.join(u'\n').toStdString();
    }
}

TEST(LogsView, LevelChipsFilterAndTheExportButtonExports) {
    Rig r(everyLevel());
    auto view = r.show();
    LogsPage *page = pageOf(*view);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(spinUntil([&] { return find(*view, u"levelChip_warning"_s) != nullptr; }));
    QQuickItem *payload = pelko::testing::quick::findItem(view->contentItem(), u"logPayload"_s);
    ASSERT_NE(payload, nullptr);
    // As rich text, the tags in this record would be taken for markup and not be shown.
    EXPECT_EQ(payload->property("textFormat").toInt(), int(Qt::PlainText));
    // The newest is on top.
    EXPECT_EQ(payload->property("text").toString(), u"<b>not markup</b>"_s);

    click(*view, pelko::testing::quick::findItem(find(*view, u"levelChip_warning"_s), u"chipBody"_s));
    ASSERT_TRUE(spinUntil([&] { return page->keywords() == QStringList{u"warning"_s}; }));
    EXPECT_EQ(page->rows()->count(), 1);
    EXPECT_NE(find(*view, u"keyword_warning"_s), nullptr);

    click(*view, find(*view, u"exportLogs"_s));
    EXPECT_EQ(r.exports, 1);
}

namespace {

void collectVisible(QQuickItem *item, const QString &name, QList<QQuickItem *> &out) {
    // An item inside a hidden parent also reports itself as not visible, so the whole branch can
    // be dropped. Being scrolled out of sight doesn't count as hidden; the caller checks the
    // position itself.
    if (!item->isVisible()) return;
    if (item->objectName() == name) out.append(item);
    for (QQuickItem *child : item->childItems()) collectVisible(child, name, out);
}

}  // namespace

// Scrolled to its oldest record, the list ends above the round follow button:
// the last row's time is not under it, from the left or from the right.
TEST(LogsView, TheFollowButtonLeavesTheLastRowsTimeShowing) {
    for (const char *language : {"en", "fa"}) {
        SCOPED_TRACE(language);
        dashboard_pictures::Language look(QString::fromLatin1(language));
        QList<Log> logs;
        for (int i = 0; i < 30; ++i) logs.append(line(u"record "_s + QString::number(i), LogLevel::info, i));
        Rig r(logs);
        auto view = r.show();
        LogsPage *page = pageOf(*view);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(spinUntil([&] { return find(*view, u"logRow"_s) != nullptr; }));
        // Following the newest record would work against the scroll to the oldest, and the button
        // is looked up below by the name it has when following is off.
        page->setAutoScrollToEnd(false);
        QQuickItem *list = find(*view, u"logList"_s);
        ASSERT_NE(list, nullptr);
        // As far as a user scrolls it (the estimate of the rows' height
        // settles once the last rows are made).
        for (int pass = 0; pass < 3; ++pass) {
            QMetaObject::invokeMethod(list, "forceLayout");
            // The furthest scroll position: with an origin of 0, 1500 of content, a margin of 80
            // and a height of 600 it is 980. It is worked out anew in each pass, as the origin and
            // the content height can both move.
            list->setProperty("contentY", list->property("originY").toReal() +
                                              list->property("contentHeight").toReal() +
                                              list->property("bottomMargin").toReal() - list->height());
            spinFor(50ms);
        }
        QQuickItem *button = find(*view, u"followButton_off"_s);
        ASSERT_NE(button, nullptr);
        const QRectF buttonBox = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        QList<QQuickItem *> times;
        collectVisible(view->contentItem(), u"logTime"_s, times);
        ASSERT_FALSE(times.isEmpty());
        QRectF last;
        for (const QQuickItem *time : times) {
            const QRectF box = time->mapRectToScene(QRectF(0, 0, time->width(), time->height()));
            // Takes the lowest time that lies wholly inside the list; rows cut off at an edge or
            // kept outside it are passed over.
            if (shown.contains(box) && box.top() > last.top()) last = box;
        }
        // An empty rectangle intersects nothing, so without this the next check would pass when no
        // time was found.
        ASSERT_FALSE(last.isEmpty());
        EXPECT_FALSE(last.intersects(buttonBox))
            << QDebug::toString(last).toStdString() << " under " << QDebug::toString(buttonBox).toStdString();
    }
}

TEST(LogsView, Pictures) {
    PELKO_PICTURES_ONLY();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::instance().setDark(dark);
        {
            Rig r(everyLevel());
            auto view = r.show();
            ASSERT_TRUE(spinUntil([&] { return find(*view, u"levelChip_error"_s) != nullptr; }));
            dashboard_pictures::check(*view, u"logs"_s);
        }
        {
            Rig r({});
            auto view = r.show();
            ASSERT_TRUE(spinUntil([&] { return find(*view, u"logsEmpty"_s) != nullptr; }));
            dashboard_pictures::check(*view, u"logs_empty"_s);
        }
    }
    // The theme is one shared instance; it goes back to light for the picture below and for tests
    // that run later.
    Theme::instance().setDark(false);
    {
        dashboard_pictures::Language persian(u"fa"_s);
        Rig r(everyLevel());
        auto view = r.show();
        ASSERT_TRUE(spinUntil([&] { return find(*view, u"levelChip_error"_s) != nullptr; }));
        dashboard_pictures::check(*view, u"logs_rtl"_s);
    }
}
