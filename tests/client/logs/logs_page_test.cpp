// The logs page without a screen: rows placed in place as the ring moves on,
// the "logs" throttle, and the filters as the page applies them.

#include "common/fixed_list.h"
#include "common/throttler.h"
#include "providers/app/app_cells.h"
#include "support/fake_clock.h"
#include "views/logs/log_rows_model.h"
#include "views/logs/logs_page.h"

#include <QColor>
#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::FakeClock;

namespace {

Log line(const QString &payload, LogLevel level = LogLevel::info) {
    Log l;
    l.logLevel = level;
    l.payload = payload;
    l.dateTime = u"2026-12-13 08:00:00"_s;
    return l;
}

QList<Log> lines(int from, int to) {
    QList<Log> out;
    for (int i = from; i < to; ++i) out.append(line(u"line "_s + QString::number(i)));
    return out;
}

// Top row first.
QStringList shown(const LogRowsModel &rows) {
    QStringList out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out.append(rows.data(rows.index(i), LogRowsModel::PayloadRole).toString());
    return out;
}

void drain() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

struct Frames {
    std::function<void(std::function<void()>)> hook() {
        return [this](std::function<void()> fn) { waiting.push_back(std::move(fn)); };
    }
    void draw() {
        auto now = std::exchange(waiting, {});
        for (auto &fn : now) fn();
    }
    std::vector<std::function<void()>> waiting;
};

}  // namespace

TEST(LogRows, TheRingMovingOnInsertsOnTopAndDropsAtTheBottom) {
    LogRowsModel rows;
    rows.show(lines(0, 5));
    EXPECT_EQ(shown(rows).first(), u"line 4"_s);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);

    // A full ring of five that took three more: three go at the bottom, three come on top.
    rows.show(lines(3, 8));
    EXPECT_EQ(shown(rows), (QStringList{u"line 7"_s, u"line 6"_s, u"line 5"_s, u"line 4"_s, u"line 3"_s}));
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 2);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 4);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);
    EXPECT_EQ(rows.lastTouched(), 6);

    // The same list touches nothing; lines that repeat still find their place.
    rows.show(lines(3, 8));
    EXPECT_EQ(rows.lastTouched(), 0);
    QList<Log> repeated = lines(3, 8);
    repeated.append(line(u"line 7"_s));
    rows.show(repeated);
    EXPECT_EQ(rows.lastTouched(), 1);
    EXPECT_EQ(shown(rows).mid(0, 2), (QStringList{u"line 7"_s, u"line 7"_s}));

    // A list that does not continue the one shown takes the rows in place:
    // the rows it shares change, the rest go at the bottom.
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    removed.clear();
    rows.show(lines(20, 22));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(shown(rows), (QStringList{u"line 21"_s, u"line 20"_s}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>().row(), 1);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 2);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 5);
    // A longer one adds its oldest at the bottom.
    inserted.clear();
    rows.show(lines(30, 34));
    EXPECT_EQ(shown(rows), (QStringList{u"line 33"_s, u"line 32"_s, u"line 31"_s, u"line 30"_s}));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 2);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 3);
    rows.show({});
    EXPECT_EQ(rows.count(), 0);
    EXPECT_EQ(reset.count(), 0);
}

// A flood on the page: windows that bring more lines than the ring holds,
// fewer, and a filter changed under it. The rows always show the ring (or
// what passes the filter) newest first, never more than its cap, and the
// model is never reset.
TEST(LogsPage, AFloodMovesTheRowsInPlace) {
    FakeClock clock;
    Throttler throttler;
    AppCells cells;
    Frames frames;
    cells.logsProvider.set(std::make_shared<FixedList<Log>>(100, lines(0, 50)));
    LogsPage page(cells.logsProvider, throttler, frames.hook(), [] {});
    LogRowsModel &rows = *page.rows();
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    // The ring's records, or those that pass the query, newest first.
    const auto expected = [&cells](const QString &query) {
        QStringList out;
        const QList<Log> all = cells.logsProvider.value()->list();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->payload.contains(query)) out.append(it->payload);
        return out;
    };
    int next = 50;
    for (const int perWindow : {300, 30, 100, 250, 1, 99}) {
        SCOPED_TRACE(perWindow);
        for (int i = 0; i < perWindow; ++i) cells.addLog(line(u"line "_s + QString::number(next++)));
        drain();
        clock.advance(300ms);
        frames.draw();
        EXPECT_EQ(rows.count(), 100);
        EXPECT_EQ(shown(rows), expected(QString()));
    }
    page.setQuery(u"7"_s);
    EXPECT_EQ(shown(rows), expected(u"7"_s));
    for (int i = 0; i < 150; ++i) cells.addLog(line(u"line "_s + QString::number(next++)));
    drain();
    clock.advance(300ms);
    frames.draw();
    EXPECT_EQ(shown(rows), expected(u"7"_s));
    page.setQuery(QString());
    EXPECT_EQ(shown(rows), expected(QString()));
    EXPECT_EQ(reset.count(), 0);
}

TEST(LogRows, LevelsAndTheirColours) {
    LogRowsModel rows;
    rows.show({line(u"d"_s, LogLevel::debug), line(u"i"_s, LogLevel::info), line(u"w"_s, LogLevel::warning),
               line(u"e"_s, LogLevel::error), line(u"s"_s, LogLevel::silent)});
    struct Case {
        int row;
        const char *level;
        QVariant tint;
    };
    for (const Case &c : {Case{4, "debug", QVariant(QColor(0xBD, 0xBD, 0xBD))}, Case{3, "info", QVariant()},
                          Case{1, "error", QVariant(QColor(0xFF, 0x52, 0x52))},
                          Case{0, "silent", QVariant(QColor(0x61, 0x61, 0x61))}}) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(rows.data(rows.index(c.row), LogRowsModel::LevelRole).toString(), QString::fromLatin1(c.level));
        EXPECT_EQ(rows.data(rows.index(c.row), LogRowsModel::TintRole), c.tint);
    }
    // The orange accent made darker.
    const QColor warning = rows.data(rows.index(2), LogRowsModel::TintRole).value<QColor>();
    EXPECT_LT(warning.lightnessF(), QColor(0xFF, 0xAB, 0x40).lightnessF());
    EXPECT_NEAR(warning.hslHueF(), QColor(0xFF, 0xAB, 0x40).hslHueF(), 0.01);
}

namespace {

struct LogsRig {
    LogsRig() {
        cells.logsProvider.set(std::make_shared<FixedList<Log>>(1000, lines(0, 3)));
        page = std::make_unique<LogsPage>(cells.logsProvider, throttler, frames.hook(), [this] { ++exports; });
    }
    FakeClock clock;
    Throttler throttler;
    AppCells cells;
    Frames frames;
    int exports = 0;
    std::unique_ptr<LogsPage> page;
};

}  // namespace

TEST(LogsPage, ABurstOfLinesIsOneUpdatePerWindowAndEqualListsAreSkipped) {
    LogsRig r;
    EXPECT_EQ(r.page->rows()->count(), 3);
    for (int i = 0; i < 1000; ++i) {
        r.cells.addLog(line(u"burst "_s + QString::number(i)));
        drain();
    }
    r.frames.draw();
    EXPECT_EQ(r.page->applied(), 1);
    r.clock.advance(300ms);
    r.frames.draw();
    EXPECT_EQ(r.page->applied(), 2);
    EXPECT_EQ(r.page->rows()->count(), 1000);
    EXPECT_EQ(shown(*r.page->rows()).first(), u"burst 999"_s);
    EXPECT_EQ(r.page->rows()->lastTouched(), 1000);

    // A new ring with the same lines: no update.
    r.cells.logsProvider.set(std::make_shared<FixedList<Log>>(1000, r.page->state().logs));
    drain();
    r.clock.advance(300ms);
    r.frames.draw();
    EXPECT_EQ(r.page->applied(), 2);

    // After the page went, a pending update does nothing.
    r.cells.addLog(line(u"late"_s));
    drain();
    r.page.reset();
    r.clock.advance(300ms);
    r.frames.draw();
}

TEST(LogsPage, LevelKeywordsAndTheQuery) {
    LogsRig r;
    r.cells.logsProvider.set(
        std::make_shared<FixedList<Log>>(1000, QList<Log>{line(u"engine up"_s), line(u"slow dns"_s, LogLevel::warning),
                                                          line(u"dial failed"_s, LogLevel::error)}));
    drain();
    r.clock.advance(300ms);
    r.frames.draw();
    QSignalSpy search(r.page.get(), &LogsPage::searchChanged);
    struct Case {
        const char *name;
        QStringList keywords;
        QString query;
        QStringList shown;
    };
    const Case cases[] = {
        {"a level keyword", {u"warning"_s}, u""_s, {u"slow dns"_s}},
        {"two levels", {u"warning"_s, u"error"_s}, u""_s, {}},
        {"the level name matches the query", {}, u"WARN"_s, {u"slow dns"_s}},
        {"the payload in any case", {}, u"DIAL"_s, {u"dial failed"_s}},
        {"spaces stay in the query", {}, u" up"_s, {u"engine up"_s}},
        {"nothing", {}, u""_s, {u"dial failed"_s, u"slow dns"_s, u"engine up"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        r.page->setKeywords(c.keywords);
        r.page->setQuery(c.query);
        EXPECT_EQ(shown(*r.page->rows()), c.shown);
    }
    EXPECT_GT(search.count(), 0);
    r.page->exportLogs();
    EXPECT_EQ(r.exports, 1);
}
