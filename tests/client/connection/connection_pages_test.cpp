// The connections and requests pages without a screen: the refresh loop on a
// fake clock and fake frames, closing, the requests throttle, the rows' texts
// and in-place updates, and the details sheet's items.

#include "fake_connections.h"

#include "common/date_time_ext.h"
#include "common/fixed_list.h"
#include "common/throttler.h"
#include "l10n/app_localizations.h"
#include "providers/app/app_cells.h"
#include "support/english_age_texts.h"
#include "support/fake_clock.h"
#include "views/connection/connections_page.h"
#include "views/connection/requests_page.h"
#include "views/connection/tracker_details.h"
#include "views/connection/tracker_row.h"
#include "views/connection/tracker_rows_model.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::FakeClock;

namespace {

// The id also makes the host, so entry("a") has the host a.example and a search can pick out one
// row by it. The start is 180 seconds before the clock's now at the time of the call, which rows
// show as "3 minutes ago". An entry made again after the clock has moved on therefore has a later
// start, though the same title.
TrackerInfo entry(const QString &id, qint64 upload = 0, QStringList chains = {u"Proxy"_s}) {
    TrackerInfo t;
    t.id = id;
    t.upload = upload;
    t.download = 2048;
    t.start = Clock::instance().now().addSecs(-180);
    t.metadata.network = u"tcp"_s;
    t.metadata.host = id + u".example"_s;
    t.metadata.destinationIP = u"10.0.0.1"_s;
    t.metadata.destinationPort = u"443"_s;
    t.chains = chains;
    return t;
}

// The ids come in model order, top row first, so comparing them checks the order of the rows as
// well as which ones are there.
QStringList shownIds(const TrackerRowsModel &rows) {
    QStringList out;
    for (const TrackerRow &r : rows.rows()) out.append(r.id);
    return out;
}

// Several passes, since an event handled in one may leave work for the next.
void drain() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The page is declared last because it takes the engine and the frames: members are made in order
// and destroyed in reverse, so both outlive it. It is held by pointer so that a test can drop the
// page alone and still answer the engine or draw a frame afterwards.
struct ConnectionsRig {
    FakeClock clock;
    FakeConnections engine;
    FakeFrames frames;
    std::unique_ptr<ConnectionsPage> page = std::make_unique<ConnectionsPage>(engine, frames.hook());
};

}  // namespace

TEST(ConnectionsRefresh, OneFrameAfterMakingThenOneSecondAfterEachEndNeverOverlapping) {
    ConnectionsRig r;
    EXPECT_EQ(r.engine.open(), 0);  // nothing before the first frame
    r.frames.drawFrame();
    ASSERT_EQ(r.engine.open(), 1);

    // A slow engine: however long it takes, the loop asks nothing more.
    r.clock.advance(5s);
    // A frame alone starts no second request while the first is open, even though far more than
    // the one-second wait has gone by.
    r.frames.drawFrame();
    EXPECT_EQ(r.engine.open(), 1);
    // The wait is counted from this answer, not from the asking, so the five seconds spent above
    // do not shorten it.
    r.engine.answer(QList<TrackerInfo>{entry(u"a"_s), entry(u"b"_s)});
    EXPECT_EQ(shownIds(*r.page->rows()), (QStringList{u"a"_s, u"b"_s}));

    // One second after that refresh ended, and then a frame.
    r.clock.advance(999ms);
    r.frames.drawFrame();
    EXPECT_EQ(r.engine.open(), 0);
    // 999 ms and 1 ms make the full second. The timer has now run out, but the request itself
    // waits for the next frame, so nothing is open until one is drawn.
    r.clock.advance(1ms);
    EXPECT_EQ(r.engine.open(), 0);
    r.frames.drawFrame();
    EXPECT_EQ(r.engine.open(), 1);
    // The second request is still unanswered here, so the count is of refreshes begun, not of
    // refreshes ended.
    EXPECT_EQ(r.page->refreshes(), 2);
}

TEST(ConnectionsRefresh, AFailedRefreshKeepsTheListAndTheLoopGoesOn) {
    // Each fault ends the second refresh of a page that already shows "a"; shown is what the rows
    // must hold right after it.
    struct Case {
        const char *name;
        std::function<void(FakeConnections &)> fault;
        QStringList shown;
    };
    // The cases separate no list from an empty list: nullopt leaves "a" in place, while a list
    // with nothing in it replaces it and clears the rows.
    const Case cases[] = {
        {"a reply that is not the expected JSON", [](FakeConnections &e) { e.fail(); }, {u"a"_s}},
        {"no answer", [](FakeConnections &e) { e.answer(std::nullopt); }, {u"a"_s}},
        // The engine link's own "no connections" is a list, and it is shown.
        {"an empty list", [](FakeConnections &e) { e.answer(QList<TrackerInfo>{}); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionsRig r;
        r.frames.drawFrame();
        r.engine.answer(QList<TrackerInfo>{entry(u"a"_s)});
        r.clock.advance(1s);
        r.frames.drawFrame();
        ASSERT_EQ(r.engine.open(), 1);
        c.fault(r.engine);
        EXPECT_EQ(shownIds(*r.page->rows()), c.shown);
        // A failed refresh is followed by the same one-second wait and frame as a good one, and
        // the next good answer replaces whatever was kept.
        r.clock.advance(1s);
        r.frames.drawFrame();
        EXPECT_EQ(r.engine.open(), 1);
        r.engine.answer(QList<TrackerInfo>{entry(u"c"_s)});
        EXPECT_EQ(shownIds(*r.page->rows()), QStringList{u"c"_s});
    }
}

TEST(ConnectionsRefresh, ClosingAsksAndRefreshesAtOnceBesideTheLoop) {
    ConnectionsRig r;
    r.frames.drawFrame();
    r.engine.answer(QList<TrackerInfo>{entry(u"a"_s), entry(u"b"_s)});

    // The first request has been answered, so none is open and the one counted below can come only
    // from the closing.
    r.page->close(u"a"_s);
    EXPECT_EQ(r.engine.closed, QStringList{u"a"_s});
    ASSERT_EQ(r.engine.open(), 1);  // not waiting for a frame or the timer
    r.engine.answer(QList<TrackerInfo>{entry(u"b"_s)});
    EXPECT_EQ(shownIds(*r.page->rows()), QStringList{u"b"_s});

    r.page->closeAll();
    EXPECT_EQ(r.engine.closedAll, 1);
    ASSERT_EQ(r.engine.open(), 1);
    r.engine.answer(QList<TrackerInfo>{});
    EXPECT_EQ(r.page->rows()->count(), 0);

    // The loop's own timer still runs from the loop's last refresh.
    r.clock.advance(1s);
    r.frames.drawFrame();
    EXPECT_EQ(r.engine.open(), 1);
}

TEST(ConnectionsRefresh, ARefreshThatEndsAfterThePageWentChangesNothing) {
    ConnectionsRig r;
    r.frames.drawFrame();
    ASSERT_EQ(r.engine.open(), 1);
    // The request is still open, so its answer arrives with no page to receive it. It must then
    // neither touch rows nor start the wait for another refresh: no timer is left, and a frame
    // asks for nothing.
    r.page.reset();
    r.engine.answer(QList<TrackerInfo>{entry(u"a"_s)});
    EXPECT_EQ(r.clock.activeTimers(), 0);
    r.frames.drawFrame();
    EXPECT_EQ(r.engine.open(), 0);
}

TEST(ConnectionsRefresh, SearchAndKeywordsFilterTheRows) {
    ConnectionsRig r;
    r.frames.drawFrame();
    // Only "a" has the chain Node-A; "b" has the default chain Proxy, so the keyword leaves one
    // row.
    r.engine.answer(QList<TrackerInfo>{entry(u"a"_s, 0, {u"Proxy"_s, u"Node-A"_s}), entry(u"b"_s)});
    // One signal covers both filters. Setting the keyword, clearing it and setting the query make
    // the three counted below; repeating the query adds none.
    QSignalSpy search(r.page.get(), &ConnectionsPage::searchChanged);
    r.page->setKeywords({u"Node-A"_s});
    EXPECT_EQ(shownIds(*r.page->rows()), QStringList{u"a"_s});
    r.page->setKeywords({});
    // The match ignores case and the space at the end, so this finds b.example.
    r.page->setQuery(u"B.EXAMPLE "_s);
    EXPECT_EQ(shownIds(*r.page->rows()), QStringList{u"b"_s});
    r.page->setQuery(u"B.EXAMPLE "_s);  // the same text changes nothing
    EXPECT_EQ(search.count(), 3);
    // A refresh keeps the search.
    r.clock.advance(1s);
    r.frames.drawFrame();
    // The query matches inside a text, not just the whole of it: bb.example contains b.example and
    // is shown, a.example does not and is left out.
    r.engine.answer(QList<TrackerInfo>{entry(u"a"_s), entry(u"b"_s), entry(u"bb"_s)});
    EXPECT_EQ(shownIds(*r.page->rows()), (QStringList{u"b"_s, u"bb"_s}));
}

// The engine side makes every row's texts but the age where it reads the
// answer; the page places them as given, each beside its own entry whatever
// the search leaves, and adds only the age.
TEST(ConnectionsRefresh, RowsMadeWithTheAnswerArePlacedAsGiven) {
    ConnectionsRig r;
    r.frames.drawFrame();
    // The two lists run side by side: the row at an index belongs to the entry at the same index,
    // so each must be appended in step with the other.
    ConnectionsSnapshot snapshot;
    for (const QString &id : {u"a"_s, u"b"_s, u"c"_s}) {
        snapshot.infos.append(entry(id));
        TrackerRow made = TrackerRowText::prepared(snapshot.infos.last());
        made.title = u"made for "_s + id;
        snapshot.rows.append(made);
    }
    r.engine.answer(snapshot);
    const auto titles = [&] {
        QStringList out;
        for (const TrackerRow &row : r.page->rows()->rows()) out.append(row.title);
        return out;
    };
    EXPECT_EQ(titles(), (QStringList{u"made for a"_s, u"made for b"_s, u"made for c"_s}));
    const TrackerRowsModel &rows = *r.page->rows();
    // Only the age in front is added by the page, here from a start 180 seconds back; the sizes
    // came with the prepared row.
    EXPECT_EQ(rows.data(rows.index(1), TrackerRowsModel::SubtitleRole).toString(), u"3 minutes ago · 0B ↑ 2KB ↓"_s);
    r.page->setQuery(u"c.example"_s);
    EXPECT_EQ(titles(), QStringList{u"made for c"_s});
    // The entries must be filtered together with the rows. Were only the rows filtered, the first
    // entry would still be "a" beside the row of "c".
    EXPECT_EQ(r.page->rows()->infos().first().id, u"c"_s);
    // No new answer is given here, so all three rows can return only if the page keeps the whole
    // answer and not just what the search left.
    r.page->setQuery({});
    EXPECT_EQ(titles().size(), 3);
}

namespace {

// The two requests are added before the page is made, so it starts with rows to show. The page is
// built in the constructor's body, when all the members it uses exist, and as the last member it
// is destroyed first.
struct RequestsRig {
    RequestsRig() {
        for (const QString &id : {u"r1"_s, u"r2"_s}) cells.addRequest(entry(id));
        page = std::make_unique<RequestsPage>(cells.requestsProvider, throttler, frames.hook());
    }
    FakeClock clock;
    Throttler throttler;
    AppCells cells;
    FakeFrames frames;
    std::unique_ptr<RequestsPage> page;
};

}  // namespace

TEST(RequestsPage, NewestFirstAndFollowingFromTheStart) {
    RequestsRig r;
    // The ring holds r1 before r2, oldest first; the page shows it turned round.
    EXPECT_EQ(shownIds(*r.page->rows()), (QStringList{u"r2"_s, u"r1"_s}));
    EXPECT_TRUE(r.page->autoScrollToEnd());
    QSignalSpy follow(r.page.get(), &RequestsPage::autoScrollToEndChanged);
    // The second call sets the value already held and must not signal again.
    r.page->setAutoScrollToEnd(false);
    r.page->setAutoScrollToEnd(false);
    EXPECT_EQ(follow.count(), 1);
}

TEST(RequestsPage, ABurstIsOneUpdatePerWindowWithTheRingAsTheWindowEnds) {
    RequestsRig r;
    for (int i = 0; i < 1000; ++i) {
        r.cells.addRequest(entry(u"n"_s + QString::number(i)));
        // Drained after each entry, so that the page can hear of the changes one at a time and the
        // burst really tests the throttle.
        drain();
        // Part of the window passes in the middle of the burst. 100 ms here and 200 ms below make
        // 300 ms from the first entry; if later entries restarted the wait, the window would still
        // be open then and the second update would not come.
        if (i == 500) r.clock.advance(100ms);
    }
    r.frames.drawFrame();
    // The one update counted here is the page's first showing of r1 and r2.
    EXPECT_EQ(r.page->applied(), 1);  // nothing before the window ends
    r.clock.advance(200ms);
    EXPECT_EQ(r.page->applied(), 1);  // and then a frame
    r.frames.drawFrame();
    EXPECT_EQ(r.page->applied(), 2);
    // 1,002 entries were added with the two from the rig, so r1 and r2 have been pushed out.
    EXPECT_EQ(r.page->rows()->count(), 1000);  // the ring keeps its newest 1,000
    EXPECT_EQ(r.page->rows()->rows().first().id, u"n999"_s);

    // A new ring object equal to the one shown is not applied.
    r.cells.requestsProvider.set(std::make_shared<FixedList<TrackerInfo>>(1000, r.page->state().trackerInfos));
    drain();
    // A whole window and a frame go by, so an unchanged count means the equal ring was passed
    // over, not that its update is still to come.
    r.clock.advance(300ms);
    r.frames.drawFrame();
    EXPECT_EQ(r.page->applied(), 2);
}

// The page makes texts only for entries it does not show yet: rows must still
// show every entry as the ring holds it now, kept, changed in place or new.
TEST(RequestsPage, EachRowShowsItsEntryAsTheRingHoldsItNow) {
    RequestsRig r;
    // The three steps must keep this order: the change reaches the page, the throttle window ends,
    // and the frame applies the update.
    const auto apply = [&r] {
        drain();
        r.clock.advance(300ms);
        r.frames.drawFrame();
    };
    // Titles hold no age, so entries made afresh here give the same titles as those added before
    // the clock moved.
    const auto titlesOf = [](const QList<TrackerInfo> &newestFirst) {
        QStringList out;
        for (const TrackerInfo &info : newestFirst) out.append(TrackerRowText::title(info));
        return out;
    };
    const auto shownTitles = [&r] {
        QStringList out;
        for (const TrackerRow &row : r.page->rows()->rows()) out.append(row.title);
        return out;
    };

    for (const QString &id : {u"n1"_s, u"n2"_s, u"n3"_s}) r.cells.addRequest(entry(id));
    apply();
    EXPECT_EQ(shownIds(*r.page->rows()), (QStringList{u"n3"_s, u"n2"_s, u"n1"_s, u"r2"_s, u"r1"_s}));
    EXPECT_EQ(shownTitles(),
              titlesOf({entry(u"n3"_s), entry(u"n2"_s), entry(u"n1"_s), entry(u"r2"_s), entry(u"r1"_s)}));

    QList<TrackerInfo> changed = r.page->state().trackerInfos;  // oldest first
    ASSERT_EQ(changed.at(1).id, u"r2"_s);
    changed[1].metadata.host = u"moved.example"_s;
    r.cells.requestsProvider.set(std::make_shared<FixedList<TrackerInfo>>(1000, changed));
    apply();
    // The ring is r1, r2, n1, n2, n3 and the rows are its reverse, so r2 at index 1 of five is row
    // 5 - 1 - 1 = 3. Its id is unchanged, so a text reused by id alone would still show the old
    // host.
    EXPECT_EQ(r.page->rows()->rows().at(3).title, TrackerRowText::title(changed.at(1)));
    EXPECT_EQ(r.page->rows()->rows().at(0).title, TrackerRowText::title(entry(u"n3"_s)));

    // No id is shared with the ring before, so every earlier row must go.
    r.cells.requestsProvider.set(
        std::make_shared<FixedList<TrackerInfo>>(1000, QList<TrackerInfo>{entry(u"x1"_s), entry(u"x2"_s)}));
    apply();
    EXPECT_EQ(shownTitles(), titlesOf({entry(u"x2"_s), entry(u"x1"_s)}));
}

TEST(RequestsPage, AnUpdateAfterThePageWentDoesNothing) {
    RequestsRig r;
    r.cells.addRequest(entry(u"late"_s));
    drain();
    r.clock.advance(300ms);
    // The window has ended and the update waits only for a frame, so the page goes at the last
    // moment before it would be applied.
    ASSERT_EQ(r.frames.waiting.size(), 1u);
    r.page.reset();
    r.frames.drawFrame();  // no crash, nothing to change
    // A change made after the page has gone must leave nothing waiting for a frame, even once a
    // whole window has passed.
    r.cells.addRequest(entry(u"later"_s));
    drain();
    r.clock.advance(300ms);
    EXPECT_TRUE(r.frames.waiting.empty());
}

TEST(TrackerRows, ARefreshTellsTheViewOnlyOfRowsThatChanged) {
    FakeClock clock;
    EnglishAgeTexts ages;
    TrackerRowsModel rows;
    // Shown before the spies are attached, so that the first filling is not counted.
    rows.show({entry(u"a"_s), entry(u"b"_s), entry(u"c"_s), entry(u"d"_s)}, ages);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);

    // b goes, c's upload grows, e and f come at the end, a and d stay as they were.
    rows.show({entry(u"a"_s), entry(u"c"_s, 4096), entry(u"d"_s), entry(u"e"_s), entry(u"f"_s)}, ages);
    EXPECT_EQ(shownIds(rows), (QStringList{u"a"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s}));
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(removed.count(), 1);
    // The arguments are the parent, the first row and the last row: b was row 1.
    EXPECT_EQ(removed.at(0).at(1).toInt(), 1);
    ASSERT_EQ(inserted.count(), 1);  // one run of two rows
    // With b gone, a, c and d hold rows 0 to 2, so e and f go in at 3 and 4.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 4);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    // Only the upload changed, so the view is told to read the subtitle again and nothing else.
    EXPECT_EQ(changed.at(0).at(2).value<QList<int>>(), QList<int>{TrackerRowsModel::SubtitleRole});
    // One row removed, one changed and two inserted make 4; a and d are not counted.
    EXPECT_EQ(rows.lastTouched(), 4);
    EXPECT_EQ(rows.data(rows.index(1), TrackerRowsModel::SubtitleRole).toString(), u"3 minutes ago · 4KB ↑ 2KB ↓"_s);

    // New rows on top, as the requests page shows them: one insert at 0.
    inserted.clear();
    // c keeps its 4096, so it equals the row already shown and only g counts as touched.
    rows.show({entry(u"g"_s), entry(u"a"_s), entry(u"c"_s, 4096), entry(u"d"_s), entry(u"e"_s), entry(u"f"_s)}, ages);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(rows.lastTouched(), 1);

    // An order the rows did not have, or a repeated id, starts afresh.
    rows.show({entry(u"a"_s), entry(u"g"_s)}, ages);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(shownIds(rows), (QStringList{u"a"_s, u"g"_s}));
    rows.show({entry(u"a"_s), entry(u"a"_s)}, ages);
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(rows.count(), 2);
}

TEST(TrackerRows, Texts) {
    FakeClock clock;
    EnglishAgeTexts ages;
    // Each edit works on a fresh entry("a"), so a case states only what differs from it.
    struct Case {
        const char *name;
        std::function<void(TrackerInfo &)> edit;
        QString title, subtitle;
    };
    const Case cases[] = {
        {"host and address", [](TrackerInfo &) {}, u"tcp://a.example/10.0.0.1:443"_s, u"3 minutes ago · 0B ↑ 2KB ↓"_s},
        {"no host", [](TrackerInfo &t) { t.metadata.host.clear(); }, u"tcp://10.0.0.1:443"_s,
         u"3 minutes ago · 0B ↑ 2KB ↓"_s},
        {"process with uid, sizes",
         [](TrackerInfo &t) {
             t.metadata.process = u"svc"_s;
             t.metadata.uid = 1000;
             // 1536 / 1024 = 1.5, hence 1.5KB, while 500 is below 1024 and stays in bytes.
             t.upload = 1536;
             t.download = 500;
             t.start = Clock::instance().now();
         },
         u"tcp://a.example/10.0.0.1:443"_s, u"Just now · svc(1000) · 1.5KB ↑ 500B ↓"_s},
        {"uid 0 adds nothing",
         [](TrackerInfo &t) {
             // The spaces around the name are dropped in the subtitle.
             t.metadata.process = u" app "_s;
             t.metadata.uid = 0;
         },
         u"tcp://a.example/10.0.0.1:443"_s, u"3 minutes ago · app · 0B ↑ 2KB ↓"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrackerInfo t = entry(u"a"_s);
        c.edit(t);
        const TrackerRow row = TrackerRowText::row(t, ages);
        EXPECT_EQ(row.title, c.title);
        EXPECT_EQ(row.subtitle(), c.subtitle);
        EXPECT_EQ(row.chains, QStringList{u"Proxy"_s});
    }
}

TEST(TrackerDetails, EveryKnownFieldInOrderAndOnlyWhenItHasAValue) {
    FakeClock clock;
    const AppLocalizations texts;
    TrackerInfo full = entry(u"a"_s, 1536);
    // A fixed date, with one-digit hour, minute and second so that the zeros in 08:05:09 are
    // checked too.
    full.start = QDateTime(QDate(2026, 12, 13), QTime(8, 5, 9));
    full.rule = u"DomainSuffix"_s;
    full.rulePayload = u"example"_s;
    Metadata &m = full.metadata;
    m.process = u"svc"_s;
    m.uid = 1000;
    m.sourceIP = u"192.168.1.2"_s;
    m.sourcePort = u"50000"_s;
    m.destinationGeoIP = {u"US"_s, u"CA"_s};
    m.destinationIPASN = u"AS13335"_s;
    m.dnsMode = DnsMode::fakeIp;
    m.specialProxy = u"sp"_s;
    m.specialRules = u"sr"_s;
    m.remoteDestination = u"1.1.1.1"_s;

    QStringList labels, values;
    for (const TrackerDetail &d : TrackerDetails::items(full, texts)) {
        labels.append(d.label);
        values.append(d.value);
    }
    // Some items join several fields: the process with its uid, the rule with its payload, and
    // each address with its port. That is why there are fewer labels than fields set.
    EXPECT_EQ(labels,
              (QStringList{u"Creation time"_s, u"Process"_s, u"Network type"_s, u"Rule"_s, u"Host"_s, u"Source"_s,
                           u"Destination"_s, u"Upload"_s, u"Download"_s, u"Destination GeoIP"_s, u"Destination IPASN"_s,
                           u"DNS mode"_s, u"Special proxy"_s, u"special rules"_s, u"Remote destination"_s}));
    EXPECT_EQ(values, (QStringList{u"2026-12-13 08:05:09"_s, u"svc(1000)"_s, u"tcp"_s, u"DomainSuffix(example)"_s,
                                   u"a.example"_s, u"192.168.1.2:50000"_s, u"10.0.0.1:443"_s, u"1.5KB"_s, u"2KB"_s,
                                   u"US CA"_s, u"AS13335"_s, u"fakeIp"_s, u"sp"_s, u"sr"_s, u"1.1.1.1"_s}));

    // The least a record can hold; a destination without its port.
    TrackerInfo bare;
    bare.start = full.start;
    bare.metadata.destinationIP = u"10.0.0.9"_s;
    QStringList keys;
    for (const TrackerDetail &d : TrackerDetails::items(bare, texts)) keys.append(d.key + u'=' + d.value);
    EXPECT_EQ(keys, (QStringList{u"creationTime=2026-12-13 08:05:09"_s, u"networkType="_s, u"rule="_s,
                                 u"destination=10.0.0.9"_s, u"upload=0B"_s, u"download=0B"_s}));
    // The chains come last, also when there are none.
    const QVariantList sheet = TrackerDetails::forSheet(bare, texts);
    EXPECT_EQ(sheet.last().toMap().value(u"label"_s).toString(), u"Proxy chains"_s);
    EXPECT_TRUE(sheet.last().toMap().value(u"chains"_s).toStringList().isEmpty());
}
