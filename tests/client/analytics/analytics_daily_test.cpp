/*
 * Checks the two stored outboxes for once-only events: retention items, which go to the sink and
 * also wait for the gateway's acknowledgement, and direct items, which leave once the sink has
 * accepted them. Tests seed the preferences file or the file registry first, then start a client
 * that loads them, so anything seeded must be written before started(). An empty API key turns
 * sending off, which lets a test watch an outbox without deliveries changing it. Days are business
 * days that turn over at 16:00 UTC, and the wall clock is set explicitly where that matters.
 */
#include "analytics_fixture.h"

#include "platform/file_registry.h"
#include "platform/preferences_store.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class AnalyticsRetention : public AnalyticsFixture {
protected:
    static QDateTime utc(int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    }
    // A missing key gives an empty string, so a comparison fails with a readable message instead
    // of an exception.
    static QString text(const Json &j, const char *key) { return QString::fromStdString(j.value(key, std::string())); }
    // The marker text keeps a key that was never written apart from one stored as an empty string.
    QString stored(const char *key) { return prefs().getString(QString::fromLatin1(key)).value_or(u"<absent>"_s); }
    // A stored retention item queued at `createdMs`.
    static QString item(const QString &id, qint64 createdMs, bool ampSent = false, bool gatewaySent = false) {
        Json it = {
            {"event", {{"event_id", id}, {"event_type", "client_active_daily_v2"}, {"activity_date", "2026-03-02"}}},
            {"gateway_sent", gatewaySent},
            {"amp_sent", ampSent},
            {"created_at_ms", createdMs}};
        return pelko::json::dumpText(it);
    }
};

// At 15:59 UTC the business day is still 2 March; one minute later it is 3 March, so a second item
// is allowed. The event id is derived from the type, install id and day, so the same day gives the
// same id.
TEST_F(AnalyticsRetention, DailyActiveIsQueuedOncePerBusinessDay) {
    setInstallId(u"inst-1"_s);
    setWall(utc(2026, 3, 2, 15, 59, 0));
    auto a = started(QString());
    await(a->trackDailyActive());
    await(a->trackDailyActive());
    ASSERT_EQ(a->retentionCount(), 1);
    const Json &ev = a->retentionItems()[0]["event"];
    EXPECT_EQ(text(ev, "activity_date"), u"2026-03-02"_s);
    EXPECT_EQ(text(ev, "event_id"), Analytics::eventIdFor(u"client_active_daily_v2"_s, u"inst-1"_s, u"2026-03-02"_s));
    // Json keeps its keys in insertion order, so this comparison fixes the order of the fields as
    // well as their presence.
    std::vector<std::string> keys;
    for (auto it = ev.begin(); it != ev.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"event_id", "event_type", "activity_date", "occurred_at_ms", "platform",
                                              "app_version", "install_id", "build_code", "telemetry_environment",
                                              "is_test_event"}));
    EXPECT_EQ(stored("retention_last_active_day_v2"), u"2026-03-02"_s);

    setWall(utc(2026, 3, 2, 16, 0, 0));  // the next business day
    await(a->trackDailyActive());
    ASSERT_EQ(a->retentionCount(), 2);
    EXPECT_EQ(text(a->retentionItems()[1]["event"], "activity_date"), u"2026-03-03"_s);
    // The outbox survives a restart.
    a.reset();
    auto again = started(QString());
    EXPECT_EQ(again->retentionCount(), 2);
}

// The call without an install id must leave the marker unwritten, or the event would be lost for
// good once an id appears. After the marker is written, a call three days later adds nothing.
TEST_F(AnalyticsRetention, FirstOpenOncePerInstallAndNothingWithoutInstallId) {
    auto a = started(QString());
    await(a->trackFirstOpen());
    EXPECT_EQ(a->retentionCount(), 0);  // postponed: no install id yet
    EXPECT_EQ(stored("retention_first_open_v1"), u"<absent>"_s);
    setInstallId(u"inst-1"_s);
    await(a->trackFirstOpen());
    setWall(clock().now().addDays(3));
    await(a->trackFirstOpen());
    EXPECT_EQ(a->retentionCount(), 1);
    EXPECT_EQ(stored("retention_first_open_v1"), u"1"_s);
}

// An item needs both deliveries before it leaves: the sink's acceptance only sets amp_sent, and
// the gateway's acknowledgement of its event id then removes it.
TEST_F(AnalyticsRetention, SentRetentionWaitsForTheGatewayThenLeaves) {
    setInstallId(u"inst-1"_s);
    signature = Json{{"signature_uid", 7}, {"signature_version", 1}, {"signature", "sig"}};
    auto a = started();
    await(a->trackDailyActive());
    settle(*a);
    ASSERT_EQ(sink.batches().size(), 1u);
    const Json sent = sink.batches()[0].events[0];
    const Json &ev = a->retentionItems()[0]["event"];
    EXPECT_EQ(sent["insert_id"], ev["event_id"]);
    EXPECT_EQ(sent["event_properties"]["delivery_source"], "client_direct");
    EXPECT_EQ(sent["event_properties"]["signature"], "sig");
    EXPECT_EQ(sent["event_properties"]["install_id"], "inst-1");
    EXPECT_EQ(a->retentionItems()[0]["amp_sent"], true);

    // 8000 ms is one full flush tick, so an unsent item would have gone out here.
    advance(*a, 8000ms);  // not sent again
    EXPECT_EQ(sink.batches().size(), 1u);
    EXPECT_EQ(a->retentionCount(), 1);

    // An id that matches no item must leave the outbox as it was.
    await(a->acknowledgeGateway(Json::array({"unrelated"})));
    EXPECT_EQ(a->retentionCount(), 1);
    await(a->acknowledgeGateway(Json::array({ev["event_id"]})));
    EXPECT_EQ(a->retentionCount(), 0);
    EXPECT_EQ(prefs().getStringList(u"retention_outbox_v2"_s), QStringList());
}

TEST_F(AnalyticsRetention, PendingGatewayEventsGivesTheFirst64AndSignsThem) {
    setInstallId(u"inst-1"_s);
    const qint64 now = clock().now().toMSecsSinceEpoch();
    QStringList items;
    // Ids are padded to three digits, and only id-000 is stored as already taken by the gateway.
    // The first 64 still pending are therefore id-001 to id-064.
    for (int i = 0; i < 100; ++i) items << item(u"id-%1"_s.arg(i, 3, 10, QChar(u'0')), now, false, i == 0);
    ASSERT_TRUE(prefs().setStringList(u"retention_outbox_v2"_s, items));
    auto a = started(QString());
    EXPECT_EQ(await(a->pendingGatewayEvents()).size(), 64u);  // unsigned: no session yet

    // The signer reads this field at each call, so the same client can go from unsigned to signed
    // events without a restart.
    signature = Json{{"signature_uid", 7}, {"signature_version", 1}, {"signature", "sig"}};
    const auto pending = await(a->pendingGatewayEvents());
    ASSERT_EQ(pending.size(), 64u);
    EXPECT_EQ(text(pending.front(), "event_id"), u"id-001"_s);  // id-000 was acknowledged
    EXPECT_EQ(text(pending.back(), "event_id"), u"id-064"_s);
    EXPECT_EQ(pending.front()["signature"], "sig");
    settle(*a);
    const auto storedItems = prefs().getStringList(u"retention_outbox_v2"_s).value_or(QStringList());
    // Asking for pending events removes nothing, and id-000 also stays, because its amp_sent is
    // still false. Index 1 is thus id-001, whose signature must have been saved with it.
    ASSERT_EQ(storedItems.size(), 100);
    EXPECT_TRUE(storedItems[1].contains(u"\"signature\":\"sig\""_s));

    const int calls = signCalls;
    (void)await(a->pendingGatewayEvents());
    EXPECT_EQ(signCalls, calls);  // a signed event is never signed again
}

TEST_F(AnalyticsRetention, ItemsOlderThanFourteenDaysArePruned) {
    setInstallId(u"inst-1"_s);
    const qint64 now = clock().now().toMSecsSinceEpoch();
    const qint64 day = 24LL * 3600 * 1000;
    // One item is a millisecond past 14 days and is dropped on load; one is 13 days old; one has
    // the time 0, which counts as no time rather than as 1970.
    ASSERT_TRUE(
        prefs().setStringList(u"retention_outbox_v2"_s, {item(u"old"_s, now - 14 * day - 1),
                                                         item(u"recent"_s, now - 13 * day), item(u"undated"_s, 0)}));
    auto a = started(QString());
    ASSERT_EQ(a->retentionCount(), 2);
    EXPECT_EQ(text(a->retentionItems()[0]["event"], "event_id"), u"recent"_s);
    setWall(clock().now().addDays(1));  // exactly 14 days: still kept
    // The acknowledged id matches no item, so only age can change the count. "recent" is now
    // exactly 14 days old and stays; one more millisecond removes it.
    await(a->acknowledgeGateway(Json::array({"none"})));
    ASSERT_EQ(a->retentionCount(), 2);
    setWall(clock().now().addMSecs(1));
    await(a->acknowledgeGateway(Json::array({"none"})));
    ASSERT_EQ(a->retentionCount(), 1);
    EXPECT_EQ(text(a->retentionItems()[0]["event"], "event_id"), u"undated"_s);  // no time: kept
}

// An install id already present at the first start means the program was there before, so the
// state is settled at once and the later call queues no install event.
TEST_F(AnalyticsRetention, UpgradeWithInstallIdIsNeverANewInstall) {
    setInstallId(u"inst-1"_s);
    auto a = started();
    EXPECT_EQ(stored("amp_windows_new_install_direct_v2_state"), u"existing_before_v2"_s);
    EXPECT_EQ(*FileRegistry(registryPath())
                   .readDword(u"Software\\PelkoVPN\\Analytics"_s, u"windows_new_install_direct_v2_seen"_s),
              1u);
    await(a->trackWindowsNewInstallDirect());
    EXPECT_EQ(a->directCount(), 0);
}

// No install id is set here, so the registry marker alone must keep the client from taking lost
// preferences for a new install.
TEST_F(AnalyticsRetention, RegistryMarkerOutlivesLostPreferences) {
    ASSERT_TRUE(FileRegistry(registryPath())
                    .writeDword(u"Software\\PelkoVPN\\Analytics"_s, u"windows_new_install_direct_v2_seen"_s, 1)
                    .isSuccess());
    auto a = started();
    EXPECT_EQ(stored("amp_windows_new_install_direct_v2_state"), u"existing_before_v2"_s);
}

TEST_F(AnalyticsRetention, FreshInstallWaitsForItsIdThenSendsOnce) {
    // 17:00 UTC on 2 March is past the 16:00 turnover, so the event belongs to business day 3
    // March.
    setWall(utc(2026, 3, 2, 17, 0, 0));
    auto a = started();
    EXPECT_EQ(stored("amp_windows_new_install_direct_v2_state"), u"pending_new_install"_s);
    // Without an id the call must leave the state pending, so that a later call can still record
    // the install.
    await(a->trackWindowsNewInstallDirect());
    EXPECT_EQ(a->directCount(), 0);
    EXPECT_EQ(stored("amp_windows_new_install_direct_v2_state"), u"pending_new_install"_s);

    setInstallId(u"inst-1"_s);
    // Holding the sink's answer keeps the event in the outbox, so the count shows that the second
    // call added nothing.
    sink.hold(true);
    await(a->trackWindowsNewInstallDirect());
    await(a->trackWindowsNewInstallDirect());
    EXPECT_EQ(a->directCount(), 1);
    EXPECT_EQ(stored("amp_windows_new_install_direct_v2_state"), u"new_install_recorded"_s);
    EXPECT_TRUE(FileRegistry(registryPath())
                    .readDword(u"Software\\PelkoVPN\\Analytics"_s, u"windows_new_install_direct_v2_seen"_s)
                    .isSuccess());
    sink.hold(false);
    settle(*a);
    ASSERT_EQ(sink.eventCount(), 1);
    const Json sent = sink.batches()[0].events[0];
    EXPECT_EQ(sent["event_type"], "windows_new_install_direct_v2");
    EXPECT_EQ(sent["insert_id"], Json(Analytics::directInstallEventIdFor(u"inst-1"_s)));
    EXPECT_EQ(sent["time"], Json(*Analytics::businessDayStartUtcMs(u"2026-03-03"_s)));  // start of its business day
    EXPECT_EQ(sent["event_properties"]["metric_scope"], "windows_direct_retention");
    // The sink's acceptance is enough to remove a direct item; unlike retention items, it waits
    // for no gateway acknowledgement.
    EXPECT_EQ(a->directCount(), 0);
}

TEST_F(AnalyticsRetention, DirectOutboxKeepsTheNewest300) {
    setInstallId(u"inst-1"_s);
    QStringList items;
    // The stored times run from 0 to 299 ms after the epoch, yet all 300 items load: age does not
    // remove direct items here, only the cap does.
    for (int i = 0; i < 300; ++i)
        items << pelko::json::dumpText(
            Json{{"event", {{"event_id", u"d-%1"_s.arg(i).toStdString()}}}, {"created_at_ms", i}});
    ASSERT_TRUE(prefs().setStringList(u"amp_direct_retention_outbox_v2"_s, items));
    auto a = started(QString());  // switched off: direct events still queue
    ASSERT_EQ(a->directCount(), 300);
    // The 301st item pushes out d-0, the oldest, so d-1 is now first and the new event last.
    await(a->trackWindowsTrafficDailyDirect());
    ASSERT_EQ(a->directCount(), 300);
    EXPECT_EQ(text(a->directItems().front()["event"], "event_id"), u"d-1"_s);
    EXPECT_EQ(text(a->directItems().back()["event"], "event_type"), u"windows_traffic_daily_direct_v2"_s);
    EXPECT_EQ(prefs().getStringList(u"amp_direct_retention_outbox_v2"_s).value_or(QStringList()).size(), 300);
}

TEST_F(AnalyticsRetention, BatchesGoDirectFirstThenRetentionThenOrdinary) {
    setInstallId(u"inst-1"_s);
    auto a = started();
    sink.hold(true);
    // This event occupies the one request in flight, so everything queued below waits and the
    // client has to choose an order on release. They are queued in a different order from the one
    // expected, so the result can't come from arrival order.
    a->track(u"warm"_s);
    settle(*a);
    a->track(u"ordinary"_s);
    await(a->trackDailyActive());
    EXPECT_FALSE(a->trafficMarkedToday());
    await(a->trackWindowsTrafficDailyDirect());
    // The second call on the same business day adds nothing, as the count of one below confirms.
    await(a->trackWindowsTrafficDailyDirect());
    EXPECT_TRUE(a->trafficMarkedToday());
    EXPECT_EQ(a->directCount(), 1);
    sink.hold(false);
    settle(*a);
    ASSERT_EQ(sink.batches().size(), 4u);
    EXPECT_EQ(eventTypesOfBatch(0), QStringList{u"warm"_s});
    EXPECT_EQ(eventTypesOfBatch(1), QStringList{u"windows_traffic_daily_direct_v2"_s});
    EXPECT_EQ(eventTypesOfBatch(2), QStringList{u"client_active_daily_v2"_s});
    EXPECT_EQ(eventTypesOfBatch(3), QStringList{u"ordinary"_s});
    EXPECT_TRUE(sink.violations().isEmpty()) << sink.violations().join(u'\n').toStdString();
}

}  // namespace
