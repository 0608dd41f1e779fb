/*
 * Checks the queue of ordinary events from track() to delivery: what an event contains, what
 * starts a flush, and what each answer does to the queue. Most tests hold the sink's answer so
 * that one request stays in flight, queue more events behind it, then release it and look at the
 * batches that follow. A flush starts when an event enters an empty queue, when 20 are queued, on
 * the 8-second tick, or after a success that leaves more to send. Without an install id nothing
 * goes out, so tests that expect delivery set one first.
 */
#include "analytics_fixture.h"

#include "common/antiblock/crypto.h"
#include "platform/preferences_store.h"

#include <QSet>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class AnalyticsQueue : public AnalyticsFixture {};

QString insertIdOf(const Json &e) { return QString::fromStdString(e.value("insert_id", std::string())); }

// The insert id is the SHA-256 of the prefix, event type, install id, time and a final 0, joined
// by bars. Of the caller's properties, build_code keeps its 1 although the settings say 2076,
// while telemetry_environment is replaced by the configured value in its old place and
// is_test_event is added last.
TEST_F(AnalyticsQueue, TrackBuildsTheEventInKeyOrderWithItsInsertId) {
    setInstallId(u"inst-1"_s);
    sink.hold(true);  // keep the first flush in flight so the queue can be read
    auto a = started();
    const qint64 t = clock().now().toMSecsSinceEpoch();
    a->track(u"login_success"_s, Json{{"build_code", 1}, {"telemetry_environment", "x"}, {"via", "email"}});
    settle(*a);
    ASSERT_EQ(a->generalCount(), 1);
    const Json ev = a->generalEvents().front();
    // Comparing the dumped text rather than the values makes the key order part of the check.
    EXPECT_EQ(
        pelko::json::dumpText(ev),
        u"{\"event_type\":\"login_success\",\"insert_id\":\""_s +
            GatewayCrypto::sha256Hex((u"amp-v1|login_success|inst-1|"_s + QString::number(t) + u"|0"_s).toUtf8()) +
            u"\",\"time\":"_s + QString::number(t) +
            u",\"platform\":\"windows\",\"app_version\":\"1.4.2\",\"event_properties\":{\"build_code\":1,"
            u"\"telemetry_environment\":\"production\",\"via\":\"email\",\"is_test_event\":false}}"_s);
    sink.hold(false);
    settle(*a);
}

TEST_F(AnalyticsQueue, FlushTriggers) {
    setInstallId(u"inst-1"_s);
    auto a = started();
    ASSERT_TRUE(logs.contains(u"[AMP] init ok, zone=EU, queued=0, retention=0, direct=0"_s))
        << logs.join(u'\n').toStdString();

    // Only the next request gets the 500; later ones succeed again. The refused event stays
    // queued, which is what makes the queue non-empty for the next one.
    sink.scriptStatuses({500});
    a->track(u"first"_s);  // into an empty queue: sent at once (and refused)
    settle(*a);
    ASSERT_EQ(sink.batches().size(), 1u);
    EXPECT_EQ(eventTypesOfBatch(0), QStringList{u"first"_s});

    a->track(u"second"_s);  // the queue was not empty: waits for the tick
    settle(*a);
    EXPECT_EQ(sink.batches().size(), 1u);
    // 7900 ms falls just short of the 8-second tick and the next 200 ms cross it; the refused
    // event then goes out together with the waiting one.
    advance(*a, 7900ms);
    EXPECT_EQ(sink.batches().size(), 1u);
    advance(*a, 200ms);
    ASSERT_EQ(sink.batches().size(), 2u);
    EXPECT_EQ(eventTypesOfBatch(1), (QStringList{u"first"_s, u"second"_s}));
    EXPECT_EQ(a->generalCount(), 0);

    sink.scriptStatuses({500});
    a->track(u"x"_s);
    settle(*a);
    // The refused "x" is still queued, so 18 more make 19, one short of the size that sends at
    // once.
    for (int i = 0; i < 18; ++i) a->track(u"bulk"_s);
    settle(*a);
    EXPECT_EQ(sink.batches().size(), 3u);
    a->track(u"bulk"_s);  // the 20th
    settle(*a);
    ASSERT_EQ(sink.batches().size(), 4u);
    EXPECT_EQ(sink.batches()[3].events.size(), 20u);
    EXPECT_EQ(a->generalCount(), 0);

    // The 20th queued event sends at once; a 200 with more pending sends again.
    sink.hold(true);
    a->track(u"warm"_s);
    settle(*a);
    for (int i = 0; i < 24; ++i) a->track(u"bulk"_s);
    settle(*a);
    sink.hold(false);
    settle(*a);
    // Four batches came before, "warm" is the fifth, and its success sends the 24 waiting events
    // as one full batch of 20 and a rest of 4.
    ASSERT_EQ(sink.batches().size(), 7u);
    EXPECT_EQ(sink.batches()[5].events.size(), 20u);
    EXPECT_EQ(sink.batches()[6].events.size(), 4u);
    EXPECT_EQ(a->generalCount(), 0);
    EXPECT_TRUE(sink.violations().isEmpty()) << sink.violations().join(u'\n').toStdString();
}

TEST_F(AnalyticsQueue, EventsTrimmedDuringARequestAreNotMistakenForTheSentOnes) {
    setInstallId(u"inst-1"_s);
    auto a = started();
    sink.hold(true);
    a->track(u"e"_s, Json{{"n", 0}});
    settle(*a);
    ASSERT_EQ(sink.heldCount(), 1);
    // Together with n = 0 this makes 511 events, so the cap of 500 drops n = 0 to 10. The answer
    // then arrives for an event no longer queued; removing by position instead of by insert id
    // would throw away n = 11, which was never sent.
    for (int i = 1; i <= 510; ++i) a->track(u"e"_s, Json{{"n", i}});
    settle(*a);
    EXPECT_EQ(a->generalCount(), 500);  // the cap dropped the oldest, the one in flight among them
    QSet<QString> queued;
    for (const auto &e : a->generalEvents()) queued.insert(insertIdOf(e));
    sink.hold(false);
    settle(*a);
    EXPECT_EQ(a->generalCount(), 0);
    QSet<QString> received;
    // Batch 0 carried only the event that was dropped while in flight, so counting starts after
    // it.
    for (std::size_t b = 1; b < sink.batches().size(); ++b)
        for (const auto &e : sink.batches()[b].events) received.insert(insertIdOf(e));
    EXPECT_EQ(received, queued);  // every event still queued was delivered, none lost
}

// A 413 for a batch of `batch` ordinary events leaves `left` of them queued, the newest.
class AnalyticsTooLarge : public AnalyticsFixture, public ::testing::WithParamInterface<std::pair<int, int>> {};

// Of 20 events 10 are dropped and 10 stay; of 7, half rounded up is 4, so 3 stay. Dropping at
// least part of the batch keeps an oversized one from being refused forever.
TEST_P(AnalyticsTooLarge, TrimsHalfTheOrdinaryBatchRoundedUp) {
    const auto [batch, left] = GetParam();
    setInstallId(u"inst-1"_s);
    auto a = started();
    sink.hold(true);
    a->track(u"warm"_s);
    settle(*a);
    for (int i = 0; i < batch; ++i) a->track(u"e"_s, Json{{"n", i}});
    settle(*a);
    const auto before = a->generalEvents();
    // The 200 answers the "warm" request already in flight, and the 413 meets the batch behind it.
    sink.scriptStatuses({200, 413});
    sink.hold(false);
    settle(*a);
    ASSERT_EQ(a->generalCount(), left);
    // The earlier copy still has "warm" at index 0. For a batch of 20 it has 21 entries, so index
    // 11 is n = 10, the oldest event that may remain.
    EXPECT_EQ(pelko::json::dumpText(a->generalEvents().front()), pelko::json::dumpText(before[before.size() - left]));
    EXPECT_TRUE(logs.contains(u"[AMP] 413 too large, trimmed ordinary events"_s));
}

INSTANTIATE_TEST_SUITE_P(Batches, AnalyticsTooLarge, ::testing::Values(std::pair{20, 10}, std::pair{7, 3}));

TEST_F(AnalyticsQueue, FailuresKeepEverything) {
    setInstallId(u"inst-1"_s);
    auto a = started();
    sink.scriptStatuses({500});
    a->track(u"e"_s);
    settle(*a);
    EXPECT_EQ(a->generalCount(), 1);
    EXPECT_TRUE(logs.contains(u"[AMP] http 500, retry later"_s));

    // Silence for the whole limit: the request is given up, nothing removed.
    sink.hold(true);
    advance(*a, 8000ms);  // the tick sends again
    ASSERT_EQ(sink.heldCount(), 1);
    // The clock is moved directly because the fixture's advance() would settle, and settling
    // accepts a held flush as quiet; the wait below needs the flush to end.
    clock().advance(8000ms);
    ASSERT_TRUE(spinUntil([&] { return !a->flushing(); }));
    settle(*a);
    EXPECT_EQ(a->generalCount(), 1);
    // Only the start of the line is compared, since the rest is the error's own text.
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const QString &l) {
        return l.startsWith(u"[AMP] flush error (kept in outbox): "_s);
    })) << logs.join(u'\n').toStdString();

    sink.hold(false);
    advance(*a, 8000ms);
    EXPECT_EQ(a->generalCount(), 0);
}

TEST_F(AnalyticsQueue, WithoutInstallIdNothingIsSentUntilOneExists) {
    auto a = started();
    a->track(u"e"_s);
    settle(*a);
    EXPECT_TRUE(sink.batches().empty());
    EXPECT_EQ(a->generalCount(), 1);
    setInstallId(u"inst-9"_s);
    // Setting the id does not start a flush by itself; the next tick finds it and sends what was
    // waiting.
    advance(*a, 8000ms);
    ASSERT_EQ(sink.batches().size(), 1u);
    EXPECT_EQ(sink.batches()[0].events[0]["device_id"], "inst-9");
    EXPECT_EQ(sink.batches()[0].events[0]["user_id"], "inst-9");
    EXPECT_EQ(sink.batches()[0].apiKey, QString::fromLatin1(kApiKey));
}

// Each event tracked with 20 queued starts a flush; without an install id the
// flush looks for one in the preferences file, and events that come one by
// one would each pay for that. The id is looked for again only after 250 ms.
TEST_F(AnalyticsQueue, AMissingInstallIdIsLookedForAgainAfterAQuarterSecond) {
    auto a = started();
    // The 20th event starts a flush that looks for the id and finds none, which begins the 250 ms
    // pause.
    for (int i = 0; i < 20; ++i) a->track(u"e"_s);
    settle(*a);
    setInstallId(u"inst-9"_s);
    a->track(u"e"_s);
    EXPECT_FALSE(a->flushing()) << "the id was looked for again at once";
    settle(*a);
    EXPECT_TRUE(sink.batches().empty());

    // 250 ms is enough for a new lookup and far short of the 8-second tick, so the flush seen
    // below comes from track().
    advance(*a, 250ms);
    a->track(u"e"_s);
    EXPECT_TRUE(a->flushing());
    settle(*a);
    ASSERT_FALSE(sink.batches().empty());
    EXPECT_EQ(sink.batches()[0].events[0]["device_id"], "inst-9");
}

// With no key, ordinary events are not even queued, since nothing would ever empty that queue;
// retention events still are, because the gateway collects them separately.
TEST_F(AnalyticsQueue, EmptyKeyDisablesDelivery) {
    setInstallId(u"inst-1"_s);
    auto a = started(QString());
    EXPECT_FALSE(a->enabled());
    EXPECT_TRUE(logs.contains(u"[AMP] disabled (empty api key); gateway retention remains enabled"_s));
    a->track(u"e"_s);
    EXPECT_EQ(a->generalCount(), 0);
    await(a->trackDailyActive());  // retention still queues for the gateway
    EXPECT_EQ(a->retentionCount(), 1);
    advance(*a, 8000ms);
    EXPECT_TRUE(sink.batches().empty());
}

TEST_F(AnalyticsQueue, StoredQueuesLoadSkippingBadElementsAndDuplicates) {
    setInstallId(u"inst-1"_s);
    const QString legacy =
        u"{\"event_type\":\"old\",\"insert_id\":\""_s + QString(64, u'a') +
        u"\",\"time\":1,\"platform\":\"windows\",\"app_version\":\"1\",\"event_properties\":{\"k\":1}}"_s;
    // Only the first element is an event object; broken JSON and an array are skipped without
    // losing their neighbour.
    ASSERT_TRUE(prefs().setStringList(u"amp_queue_v1"_s, {legacy, u"not json"_s, u"[1]"_s}));
    // amp_sent is already true, so this item stays out of the sink's batch and the first batch
    // holds just the legacy event. The time 0 keeps it from being pruned by age.
    const QString item = u"{\"event\":{\"event_id\":\"abc\",\"event_type\":\"client_first_open_v1\"},"
                         u"\"gateway_sent\":false,\"amp_sent\":true,\"created_at_ms\":0}"_s;
    // The repeated event id is loaded once, and the element whose event has no id is dropped,
    // which leaves one item.
    ASSERT_TRUE(prefs().setStringList(u"retention_outbox_v2"_s, {item, item, u"{\"event\":{}}"_s}));
    auto a = started();
    EXPECT_EQ(a->retentionCount(), 1);
    ASSERT_EQ(sink.batches().size(), 1u);  // the flush at start
    const Json sent = sink.batches()[0].events[0];
    // The stored event has no environment of its own, so it is marked as unknown and as a test
    // event rather than counted as production.
    EXPECT_EQ(sent["event_properties"]["telemetry_environment"], "legacy_unknown");
    EXPECT_EQ(sent["event_properties"]["is_test_event"], true);
    EXPECT_EQ(sent["event_properties"]["k"], 1);
    // Queue writes run behind the caller, so they must be finished before the file is read.
    EXPECT_TRUE(await(a->flushToDisk()));
    EXPECT_EQ(prefs().getStringList(u"amp_queue_v1"_s), QStringList());
}

TEST_F(AnalyticsQueue, UnreadableStoredQueueIsNeverOverwritten) {
    setInstallId(u"inst-1"_s);
    // A plain string stands where a list is expected, so the client can't load it as a queue.
    ASSERT_TRUE(prefs().setString(u"amp_queue_v1"_s, u"kept as it is"_s));
    // The held answer keeps the new event queued while the stored value is checked, so there is a
    // change the client could have written.
    sink.hold(true);
    auto a = started();
    a->track(u"e"_s);
    settle(*a);
    EXPECT_EQ(prefs().getString(u"amp_queue_v1"_s), u"kept as it is"_s);
    sink.hold(false);
    settle(*a);
    EXPECT_EQ(sink.eventCount(), 1);  // still delivered from memory
    // Emptying the queue after delivery is a change too, and it must not replace the stored value
    // either.
    EXPECT_EQ(prefs().getString(u"amp_queue_v1"_s), u"kept as it is"_s);
}

}  // namespace
