/*
 * Runs the receipt outbox against a real preferences JSON file in a temporary directory and checks
 * both what it hands out and what it leaves on disk. The fixture wraps the asynchronous calls so
 * that a test reads as a sequence of finished steps. Replacing the outbox with a new one on the
 * same path plays a restart, and writing the file directly sets up states that would be slow or
 * impossible to reach through add. A separate table checks the static validity rule on single
 * receipts, without any file.
 */
#include "manager/scheduler/scheduler_receipts.h"
#include "manager/scheduler/scheduler_text.h"

#include "scheduler_fixtures.h"
#include "support/fake_clock.h"
#include "support/task_await.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using namespace schedfix;
using pelko::testing::FakeClock;
using pelko::testing::TempDir;

namespace {

// Builds the smallest receipt that passes isValid. The number alone decides the content, so equal
// numbers give duplicates and different numbers give separate receipts.
SchedulerReceipt received(int delivery) {
    SchedulerReceipt r;
    r.deliveryId = QString::fromStdString(hex32(delivery));
    r.stage = u"received"_s;
    return r;
}

// Members are initialised in declaration order, and open() reads file, which is built from dir, so
// outbox has to stay last. Destruction runs the other way round: the outbox goes before its
// directory and the clock.
class ReceiptsTest : public ::testing::Test {
protected:
    FakeClock clock;
    TempDir dir;
    QString file = QString::fromStdString((dir / "shared_preferences.json").string());
    std::unique_ptr<SchedulerReceiptOutbox> outbox = open();

    // Builds new storage as well as a new outbox, so after a reopen only the file can carry state
    // over.
    std::unique_ptr<SchedulerReceiptOutbox> open() {
        return std::make_unique<SchedulerReceiptOutbox>(std::make_shared<PreferencesReceiptStorage>(file));
    }
    bool add(const SchedulerReceipt &r) {
        auto task = outbox->add(r);
        return awaitTask(task);
    }
    QList<Json> pending() {
        auto task = outbox->pending();
        return awaitTask(task);
    }
    // Here sent is the list of ids the client put in its request and acks is the raw JSON that
    // came back. A failed ASSERT leaves only this helper, and the calling test runs on.
    void acknowledge(const QStringList &sent, const Json &acks) {
        auto task = outbox->acknowledge(sent, acks);
        ASSERT_TRUE(spinUntil([&task] { return task.isReady(); }));
    }
    // The whole preferences file as the next start finds it.
    Json storeFile() const {
        QFile f(file);
        // A file that cannot be opened gives a null value, on which at() in the callers throws
        // instead of passing for an empty store.
        if (!f.open(QIODevice::ReadOnly)) return Json();
        return Json::parse(f.readAll().toStdString());
    }
    // The outbox value is a JSON text held inside a JSON string, so it takes a second parse.
    Json storedRecords() const { return Json::parse(storeFile().at("scheduler_receipt_outbox_v2").get<std::string>()); }
    // Replaces the whole file, including any other keys, and wraps the records as a string in the
    // way storedRecords unwraps them. It can be used while an outbox is open, so the tests expect
    // the next call to see the new content.
    void seed(const Json &records) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(Json{{"scheduler_receipt_outbox_v2", records.dump()}}.dump()));
    }
    static QString idOf(const Json &event) { return QString::fromStdString(event.at("event_id").get<std::string>()); }
};

TEST_F(ReceiptsTest, receiptsSurviveARestartUntilAcknowledged) {
    ASSERT_TRUE(add(received(1)));
    const QList<Json> sent = pending();
    ASSERT_EQ(sent.size(), 1);
    const Json &e = sent.first();
    EXPECT_EQ(e.at("delivery_id"), hex32(1));
    EXPECT_EQ(e.at("stage"), "received");
    EXPECT_EQ(e.at("occurred_at"), scheduler::wallSeconds());
    EXPECT_TRUE(scheduler::isHex32(idOf(e)));
    EXPECT_FALSE(e.contains("config_sha256"));  // optional members are left out, not null

    outbox = open();  // the next start
    // Compares complete events, so the event id and time must be stored with the receipt and not
    // made anew on load.
    ASSERT_EQ(pending(), sent);
    acknowledge({idOf(e)}, Json::array({idOf(e).toStdString()}));
    EXPECT_TRUE(pending().isEmpty());
    outbox = open();
    EXPECT_TRUE(pending().isEmpty());
    // An acknowledged receipt leaves a record behind with its time, which is what later recognises
    // the same content.
    EXPECT_EQ(storedRecords().at(0).at("acked"), true);
    EXPECT_EQ(storedRecords().at(0).at("at"), scheduler::wallSeconds());
}

TEST_F(ReceiptsTest, sameContentIsQueuedOnceEvenAfterItsAcknowledgement) {
    EXPECT_TRUE(add(received(1)));
    // A duplicate also returns true: the result says that the receipt is on record, not that a new
    // event was queued.
    EXPECT_TRUE(add(received(1)));
    ASSERT_EQ(pending().size(), 1);
    const QString id = idOf(pending().first());
    acknowledge({id}, Json::array({id.toStdString()}));
    // One hour is well inside the day for which acknowledged records are kept, so the old record
    // still suppresses the repeat.
    clock.advance(3600s);
    EXPECT_TRUE(add(received(1)));
    EXPECT_TRUE(pending().isEmpty());
    EXPECT_EQ(storedRecords().size(), 1u);
}

TEST_F(ReceiptsTest, acknowledgementOnlyForIdsThatWereSent) {
    ASSERT_TRUE(add(received(1)));
    const QString id = idOf(pending().first());
    // Each call breaks one condition: first the id is acknowledged but was not sent, then it was
    // sent but the answer is an object instead of an array. Neither may remove the receipt.
    acknowledge({}, Json::array({id.toStdString()}));
    acknowledge({id}, Json::object({{"ids", id.toStdString()}}));
    EXPECT_EQ(pending().size(), 1);
}

TEST_F(ReceiptsTest, pendingLimitAndHeartbeatShare) {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(add(received(i)));
    const QList<Json> first = pending();
    // Of the 20 queued receipts pending hands out the 16 oldest, numbers 0 to 15, in the order
    // they were added.
    ASSERT_EQ(first.size(), 16);
    EXPECT_EQ(first.first().at("delivery_id"), hex32(0));
    EXPECT_EQ(first.last().at("delivery_id"), hex32(15));

    // Fill up to 256 pending straight in the store, then one more is refused.
    Json records = storedRecords();
    // The store already holds 20 records, and 20 to 255 add another 236, which makes exactly 256.
    for (int i = 20; i < 256; ++i)
        records.push_back({{"key", hex64(i)},
                           {"acked", false},
                           {"event", {{"event_id", hex32(i)}, {"occurred_at", scheduler::wallSeconds()}}}});
    seed(records);
    EXPECT_FALSE(add(received(300)));
    // Record 20 is beyond the 16 that pending returns, yet its acknowledgement counts because the
    // caller lists it as sent. That leaves 255 pending and room for one more; the acknowledged
    // record takes no place under the limit.
    acknowledge({QString::fromStdString(hex32(20))}, Json::array({hex32(20)}));
    EXPECT_TRUE(add(received(300)));
}

TEST_F(ReceiptsTest, loadDropsOldAndFutureRecordsAndDigestsForeignKeys) {
    const qint64 now = scheduler::wallSeconds();
    auto pendingRecord = [](const std::string &key, int id, qint64 at) {
        return Json{{"key", key}, {"acked", false}, {"event", {{"event_id", hex32(id)}, {"occurred_at", at}}}};
    };
    // Of the five records, the first is 25 hours old, the second lies 600 seconds ahead and the
    // fourth was acknowledged 86401 seconds ago, one second over a day; these three go. The third
    // stays with its key hashed. The fifth stays too, but loses its event and takes the event's
    // time as its own.
    seed(Json::array({pendingRecord(hex64(1), 1, now - 25 * 3600), pendingRecord(hex64(2), 2, now + 600),
                      pendingRecord("legacy-key", 3, now - 60),
                      Json{{"key", hex64(4)}, {"acked", true}, {"at", now - 86401}},
                      Json{{"key", hex64(5)}, {"acked", true}, {"event", {{"event_id", "x"}, {"occurred_at", now}}}}}));
    // Adding a receipt makes the outbox write the cleaned list back, so two survivors and the new
    // one give three.
    ASSERT_TRUE(add(received(9)));
    const Json stored = storedRecords();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].at("key"), scheduler::sha256Hex("legacy-key").toStdString());
    EXPECT_EQ(stored[1], (Json{{"key", hex64(5)}, {"acked", true}, {"at", now}}));
    EXPECT_EQ(stored[2].at("event").at("delivery_id"), hex32(9));
}

struct CorruptCase {
    const char *name;
    std::string value;
};

class CorruptValue : public ReceiptsTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptValue, isSetAsideAndTheOutboxGoesOnEmpty) {
    // The fixture has already built the outbox, so the damaged value is noticed only if the store
    // is read on use and not at construction.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(Json{{"scheduler_receipt_outbox_v2", GetParam().value}, {"other", 1}}.dump()));
    // Closing flushes the text to disk before the outbox reads it.
    f.close();

    ASSERT_TRUE(add(received(1)));
    const Json store = storeFile();
    QStringList aside;
    // Only the start of the key is fixed, so the test searches for it and demands exactly one
    // match.
    for (auto it = store.begin(); it != store.end(); ++it)
        if (QString::fromStdString(it.key()).startsWith(u"scheduler_receipt_outbox_v2.corrupt-"_s))
            aside.append(QString::fromStdString(it.key()));
    ASSERT_EQ(aside.size(), 1);
    // The damaged text must be kept unchanged, and the unrelated key beside it must survive the
    // rewrite.
    EXPECT_EQ(store.at(aside.first().toStdString()), GetParam().value);
    EXPECT_EQ(store.at("other"), 1);
    EXPECT_EQ(storedRecords().size(), 1u);
    EXPECT_EQ(pending().size(), 1);
}

// One bad record condemns the whole value. The last case is a valid empty array padded with
// 1048576 spaces, so only its length can cause the rejection.
INSTANTIATE_TEST_SUITE_P(Receipts, CorruptValue,
                         ::testing::Values(CorruptCase{"not_json", "{oops"}, CorruptCase{"not_an_array", "{}"},
                                           CorruptCase{"record_without_acked", R"([{"key":"k"}])"},
                                           CorruptCase{"pending_without_event", R"([{"key":"k","acked":false}])"},
                                           CorruptCase{"too_large", "[" + std::string(1048576, ' ') + "]"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The function edits a receipt that is valid at the start, so a rejection comes from that edit.
struct ValidityCase {
    const char *name;
    std::function<void(SchedulerReceipt &)> change;
    bool valid;
};

class ReceiptValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(ReceiptValidity, checksEveryMember) {
    SchedulerReceipt r = received(1);
    GetParam().change(r);
    EXPECT_EQ(SchedulerReceiptOutbox::isValid(r), GetParam().valid);
}

// Carries the configuration digest, generation and context together; the table removes the context
// to show that this stage cannot do without it.
SchedulerReceipt applied() {
    SchedulerReceipt r = received(1);
    r.stage = u"applied"_s;
    r.configSha256 = QString::fromStdString(hex64(1));
    r.coreGeneration = 3;
    r.coreContext = QString::fromStdString(hex32(2));
    return r;
}

// The generation and reason cases edit a plain received receipt, so optional members are checked
// whenever present, not just for the applied stage. Zeros become A in the upper-case case because
// toUpper changes nothing in an id made of digits. 9007199254740992 is 2 to the power 53, one past
// the largest integer that a double can hold without ambiguity.
INSTANTIATE_TEST_SUITE_P(
    Receipts, ReceiptValidity,
    ::testing::Values(
        ValidityCase{"received_alone", [](SchedulerReceipt &) {}, true},
        ValidityCase{"applied_complete", [](SchedulerReceipt &r) { r = applied(); }, true},
        ValidityCase{"applied_without_context",
                     [](SchedulerReceipt &r) {
                         r = applied();
                         r.coreContext.reset();
                     },
                     false},
        ValidityCase{"unknown_stage", [](SchedulerReceipt &r) { r.stage = u"done"_s; }, false},
        ValidityCase{"upper_case_delivery",
                     [](SchedulerReceipt &r) { r.deliveryId = r.deliveryId.toUpper().replace(u'0', u'A'); }, false},
        ValidityCase{"generation_0", [](SchedulerReceipt &r) { r.coreGeneration = 0; }, false},
        ValidityCase{"generation_2_pow_53", [](SchedulerReceipt &r) { r.coreGeneration = 9007199254740992LL; }, false},
        ValidityCase{"bad_reason", [](SchedulerReceipt &r) { r.reason = u"Bad"_s; }, false},
        ValidityCase{"good_reason", [](SchedulerReceipt &r) { r.reason = u"config_unconfirmed"_s; }, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ReceiptsTest, deliveriesQueueOneReceivedReceiptEach) {
    const Json reply = {{"scheduler_v2", {{"delivery_id", hex32(5)}}}};
    // The same delivery arrives three times, and the content check in add leaves a single receipt.
    for (int i = 0; i < 3; ++i) {
        auto task = outbox->acceptDelivery(reply, u"ctx"_s);
        ASSERT_TRUE(spinUntil([&task] { return task.isReady(); }));
    }
    EXPECT_EQ(outbox->currentDeliveryId(), QString::fromStdString(hex32(5)));
    EXPECT_EQ(outbox->currentDeliveryContext(), u"ctx"_s);
    EXPECT_EQ(pending().size(), 1);

    const Json upper = {{"scheduler_v2", {{"delivery_id", "ABCDEF0123456789ABCDEF0123456789"}}}};
    auto task = outbox->acceptDelivery(upper, u"ctx"_s);
    ASSERT_TRUE(spinUntil([&task] { return task.isReady(); }));
    // An id in upper case is not accepted: it clears the current delivery instead of leaving the
    // earlier one in place, and queues nothing, so the count stays at one.
    EXPECT_EQ(outbox->currentDeliveryId(), std::nullopt);
    EXPECT_EQ(pending().size(), 1);
}

}  // namespace
