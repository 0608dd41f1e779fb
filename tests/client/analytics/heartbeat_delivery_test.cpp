/*
 * Exercises a buffer that holds at most one heartbeat payload until its request id is
 * acknowledged. A payload enters by stage, which gives it an id, or by restoreEncoded, which takes
 * back text in the form that encodePending writes. Both refuse while one is pending, and age is
 * judged against a clock that the tests move by hand.
 */
#include "common/analytics/heartbeat_delivery.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kDay = 24LL * 3600 * 1000;

// A buffer over a clock the test moves and a scripted request-id source.
struct Fixture {
    // The buffer's callbacks read these two members through `this` at each call, so a test may
    // change them at any time. They stand before the buffer so that they are initialised first,
    // and a copied fixture would still read the original's members.
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);
    QString nextId = u"0123456789abcdef0123456789abcdef"_s;
    HeartbeatDeliveryBuffer buffer{[this] { return nextId; }, [this] { return now; }};

    // Written in the exact compact form and key order of the encoder, because the round trip below
    // compares whole strings.
    QString stored(qint64 savedAtMs, const QString &requestId) const {
        return u"{\"saved_at_ms\":"_s + QString::number(savedAtMs) + u",\"payload\":{\"up\":1,\"request_id\":\""_s +
               requestId + u"\"}}"_s;
    }
};

TEST(HeartbeatDelivery, StageAddsRequestIdLastAndRefusesASecond) {
    Fixture f;
    // The caller's own request_id is dropped and not overwritten in place, which is why the new
    // one ends up behind "down".
    const Json payload = {{"request_id", "old"}, {"up", 1}, {"down", 2}};
    const auto staged = f.buffer.stage(payload);
    ASSERT_TRUE(staged.isSuccess());
    EXPECT_EQ(pelko::json::dumpText(*staged),
              u"{\"up\":1,\"down\":2,\"request_id\":\"0123456789abcdef0123456789abcdef\"}"_s);
    EXPECT_EQ(f.buffer.payload(), *staged);

    // The source now offers another id, so the check below would notice if the refused call had
    // changed the pending one.
    f.nextId = u"ffffffffffffffffffffffffffffffff"_s;
    const auto again = f.buffer.stage(Json{{"up", 9}});
    EXPECT_EQ(again.message, u"a heartbeat is already pending"_s);
    EXPECT_EQ(f.buffer.pendingRequestId(), u"0123456789abcdef0123456789abcdef"_s);
}

TEST(HeartbeatDelivery, StageRefusesABadRequestId) {
    for (const QString &bad : {u""_s, u"0123456789ABCDEF0123456789ABCDEF"_s, u"0123"_s}) {
        // A new buffer for each id, so that a refusal can only come from the id: empty, upper-case
        // hex, or too short.
        Fixture f;
        f.nextId = bad;
        EXPECT_EQ(f.buffer.stage(Json{{"up", 1}}).message, u"invalid heartbeat request id"_s);
        EXPECT_FALSE(f.buffer.payload().has_value());
    }
}

TEST(HeartbeatDelivery, EncodeRoundTripsTheSavedTime) {
    Fixture f;
    EXPECT_EQ(f.buffer.encodePending().message, u"no pending heartbeat"_s);
    // Two days back, so that the saved time cannot be confused with the present one.
    const qint64 saved = f.now.toMSecsSinceEpoch() - 2 * kDay;
    const QString text = f.stored(saved, u"0123456789abcdef0123456789abcdef"_s);
    ASSERT_TRUE(f.buffer.restoreEncoded(text));
    const auto encoded = f.buffer.encodePending();
    ASSERT_TRUE(encoded.isSuccess());
    EXPECT_EQ(*encoded, text);  // the stored time, not the time of the restore
}

TEST(HeartbeatDelivery, RestoreRefusals) {
    const QString id = u"0123456789abcdef0123456789abcdef"_s;
    Fixture base;
    const qint64 now = base.now.toMSecsSinceEpoch();
    struct Row {
        const char *name;
        QString text;
        bool taken;
    } rows[] = {
        {"5 days 23 hours old", base.stored(now - 6 * kDay + 3600 * 1000, id), true},
        {"exactly six days old", base.stored(now - 6 * kDay, id), false},
        {"from the future", base.stored(now + 1000, id), false},
        {"upper-case request id", base.stored(now, id.toUpper()), false},
        {"empty text", u""_s, false},
        {"not JSON", u"{oops"_s, false},
        {"not an object", u"[1]"_s, false},
        {"saved time not a number", u"{\"saved_at_ms\":\"1\",\"payload\":{\"request_id\":\""_s + id + u"\"}}"_s, false},
        {"payload not an object", u"{\"saved_at_ms\":1,\"payload\":[]}"_s, false},
        {"request id missing", u"{\"saved_at_ms\":"_s + QString::number(now) + u",\"payload\":{}}"_s, false},
    };
    for (const auto &r : rows) {
        // Each new fixture starts at the same fixed time as `base`, so the ages computed above
        // hold here too. The limit itself is outside: six days exactly is refused, an hour less is
        // taken.
        Fixture f;
        EXPECT_EQ(f.buffer.restoreEncoded(r.text), r.taken) << r.name;
        EXPECT_EQ(f.buffer.payload().has_value(), r.taken) << r.name;
    }
}

TEST(HeartbeatDelivery, RestoreNeverReplacesAPendingPayload) {
    Fixture f;
    ASSERT_TRUE(f.buffer.stage(Json{{"up", 1}}).isSuccess());
    // This text is fresh and well formed, so the pending payload is the only ground for refusing
    // it.
    EXPECT_FALSE(f.buffer.restoreEncoded(f.stored(f.now.toMSecsSinceEpoch(), u"ffffffffffffffffffffffffffffffff"_s)));
    EXPECT_EQ(f.buffer.pendingRequestId(), f.nextId);
}

TEST(HeartbeatDelivery, AcknowledgeOnlyTheMatchingIdAndExpiry) {
    Fixture f;
    EXPECT_FALSE(f.buffer.isExpired());
    ASSERT_TRUE(f.buffer.stage(Json{{"up", 1}}).isSuccess());
    // An answer that carries another id must not discard the payload still waiting.
    f.buffer.acknowledge(u"ffffffffffffffffffffffffffffffff"_s);
    EXPECT_TRUE(f.buffer.payload().has_value());

    // Six days are 518,400,000 ms. One millisecond short of that is still valid, and the next one
    // expires it.
    f.now = f.now.addMSecs(6 * kDay - 1);
    EXPECT_FALSE(f.buffer.isExpired());
    f.now = f.now.addMSecs(1);
    EXPECT_TRUE(f.buffer.isExpired());
    // The clock now stands one day before the saved time. A negative age counts as expired, or a
    // clock set back would keep the payload alive for longer.
    f.now = f.now.addMSecs(-7 * kDay);  // the clock went back
    EXPECT_TRUE(f.buffer.isExpired());

    // Expiry only reports and does not clear: the payload is there until this acknowledgement,
    // which removes the saved time with it.
    f.buffer.acknowledge(f.nextId);
    EXPECT_FALSE(f.buffer.payload().has_value());
    EXPECT_FALSE(f.buffer.savedAt().has_value());
}

}  // namespace
