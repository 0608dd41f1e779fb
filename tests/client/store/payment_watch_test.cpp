/*
 * Puts PaymentWatch through scripted order checks on a clock that the tests move by hand. Rig is
 * both the source of the answers and the host the watch reports to: a tick or a call on the watch
 * leads to ask, the answer updates the watch's state, and messages and completion come back to the
 * Rig. The cases settle which answers complete a payment, which stop the polling, which checks may
 * speak, and what the screen shows in each state.
 */
#include "common/store_purchase/payment_watch.h"
#include "support/fake_clock.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The text is the data member alone: "3" becomes {"data":3}, a bare number where the other answers
// have an object.
Json answerWith(const char *data) { return Json{{"data", Json::parse(data)}}; }

// The panel's check scripted answer by answer (the last repeats), and the
// page around the watch recording what it was told.
struct Rig final : PaymentWatchHost {
    // The watch is the last member, so the clock, the answers and the counters it works with exist
    // before it does. Opening it asks nothing yet: asked stays 0 until a tick, a first frame, an
    // order page or a check by hand.
    explicit Rig(std::optional<QString> state = u"pending"_s, QString url = u"https://pay.test/o/T1"_s)
        : watch(
              PaymentOrder{u"T1"_s, url, state, u"USD 19.99"_s, {}, {}}, [this](QString t) { return ask(t); }, clock,
              *this) {
        gate.setSingleShot(true);
        watch.open();
    }

    // Counts the check before any wait, so a test can see that it was asked while its answer is
    // still held back.
    QCoro::Task<GwOutcome<Json>> ask(QString tradeNo) {
        EXPECT_EQ(tradeNo, u"T1"_s);
        ++asked;
        if (held && asked == 1) co_await qCoro(&gate, &QTimer::timeout);  // only the first waits
        // With answers A and B, three checks get A, B and B. The deque must never be empty, since
        // front and back need an element.
        const Json answer = answers.size() > 1 ? answers.front() : answers.back();
        if (answers.size() > 1) answers.pop_front();
        // A null entry plays a gateway that is down: the watch gets an error and no answer at all.
        if (answer.is_null()) co_return GwError::gateway(u"down"_s, GwLayer::none, u"gateway_error"_s);
        co_return answer;
    }
    // Three seconds bring exactly one poll check; the event pass then lets work that is waiting in
    // the event loop run.
    void tick() {
        clock.advance(3s);
        QCoreApplication::processEvents();
    }

    void paymentChanged() override {}
    void showMessage(const QString &text) override { messages << text; }
    void paymentCompleted() override { ++completed; }

    pelko::testing::FakeClock clock;
    QTimer gate;
    bool held = false;
    std::deque<Json> answers{answerWith(R"({"status":0,"payment_state":"pending"})")};
    int asked = 0;
    int completed = 0;
    QStringList messages;
    PaymentWatch watch;
};

TEST(PaymentWatch, StatusSequencesCompleteOnlyWhenDeliveredOrWithoutState) {
    struct Case {
        const char *name;
        std::vector<const char *> data;  // one check each, the poll's
        bool completes;
        bool polling;
        // The state after the last answer; nullopt means that the answer cleared the "pending" the
        // Rig began with.
        std::optional<QString> state;
    };
    // A payment state outweighs the status: status 3 with "paid" keeps polling, while 3 or 4 with
    // no state completes. Status 2 stops the polling and becomes "canceled" unless the answer
    // names a state. 3.0 is a floating-point number and so no status, yet that answer still clears
    // the state, whereas a list leaves the state alone.
    const Case cases[] = {
        {"paid then delivered",
         {R"({"status":3,"payment_state":"paid"})", R"({"status":3,"payment_state":"delivered"})"},
         true,
         false,
         u"delivered"_s},
        {"paid keeps polling", {R"({"status":3,"payment_state":"paid"})"}, false, true, u"paid"_s},
        {"offset without a state", {R"({"status":4})"}, true, false, std::nullopt},
        {"a bare 3 clears the state", {"3"}, true, false, std::nullopt},
        {"status as text", {R"({"status":"3"})"}, true, false, std::nullopt},
        {"status 3.0 is no status", {R"({"status":3.0})"}, false, true, std::nullopt},
        {"cancelled without a state", {R"({"status":2})"}, false, false, u"canceled"_s},
        {"cancelled keeps its own state", {R"({"status":2,"payment_state":"failed"})"}, false, false, u"failed"_s},
        {"refund pending stops",
         {R"({"status":0,"payment_state":"refund_pending"})"},
         false,
         false,
         u"refund_pending"_s},
        {"review stops", {R"({"status":1,"payment_state":"review"})"}, false, false, u"review"_s},
        {"a list changes nothing", {"[3]"}, false, true, u"pending"_s},
        {"creating then pending", {R"({"payment_state":"creating"})", R"({"status":0})"}, false, true, std::nullopt},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Rig rig;
        // Drops the Rig's default answer so that the row's own answers are the only ones played.
        rig.answers.clear();
        for (const char *data : k.data) rig.answers.push_back(answerWith(data));
        for (std::size_t i = 0; i < k.data.size(); ++i) rig.tick();
        EXPECT_EQ(rig.asked, int(k.data.size()));
        EXPECT_EQ(rig.completed, k.completes ? 1 : 0);
        EXPECT_EQ(rig.watch.polling(), k.polling);
        EXPECT_EQ(rig.watch.state(), k.state);
        EXPECT_TRUE(rig.messages.isEmpty());  // the poll's checks are silent
        // Completion is reported once: nothing checks after it.
        rig.tick();
        // A tick and a check by hand both follow, because either could ask again after completion.
        // Rows that did not complete are free to ask, so nothing is asserted for them.
        QCoro::waitFor(rig.watch.checkByHand());
        if (k.completes) {
            EXPECT_EQ(rig.asked, int(k.data.size()));
            EXPECT_EQ(rig.completed, 1);
        }
    }
}

TEST(PaymentWatch, OnlyAManualCheckSpeaks) {
    struct Case {
        const char *name;
        Json answer;
        // Empty when even the check by hand stays silent, as for a refund, which statusMessage
        // already reports.
        QString message;
    };
    const Case cases[] = {
        {"still pending", answerWith(R"({"status":0,"payment_state":"pending"})"),
         u"Payment not received yet. Complete payment and retry."_s},
        {"refused", Json{{"success", false}, {"message", "server text"}},
         u"Failed to check payment status. Try again later."_s},
        {"gateway down", Json(), u"Failed to check payment status. Try again later."_s},
        {"refunded", answerWith(R"({"status":2,"payment_state":"refunded"})"), QString()},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        Rig rig;
        // The single answer repeats, so the silent poll and the check by hand see the same thing
        // and differ only in whether they speak.
        rig.answers = {k.answer};
        rig.tick();
        EXPECT_TRUE(rig.messages.isEmpty());
        QCoro::waitFor(rig.watch.checkByHand());
        EXPECT_EQ(rig.messages, k.message.isEmpty() ? QStringList() : QStringList{k.message});
    }
    // A failed check leaves the state as it was.
    Rig rig(u"paid"_s);
    rig.answers = {Json()};
    QCoro::waitFor(rig.watch.checkByHand());
    EXPECT_EQ(rig.watch.state(), u"paid"_s);
}

TEST(PaymentWatch, AManualPressDuringASilentCheckIsDropped) {
    Rig rig;
    // Set before the clock moves, since ask looks at it as soon as the first check begins.
    rig.held = true;
    rig.clock.advance(3s);  // the poll's check starts and waits for its answer
    ASSERT_TRUE(rig.watch.checking());
    // This has to return at once: the gate is not started yet, so waiting for the held answer
    // would never end.
    QCoro::waitFor(rig.watch.checkByHand());
    EXPECT_EQ(rig.asked, 1);
    EXPECT_TRUE(rig.messages.isEmpty());
    // A zero timeout fires on the next pass of the event loop and releases the held answer.
    rig.gate.start(0);
    // Real time, not the fake clock, so a check that never ends fails the test instead of hanging
    // it.
    const QDeadlineTimer limit(5s);
    while (rig.watch.checking() && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(rig.watch.checking());
    // The press was dropped, not queued: the end of the silent check starts no second one and says
    // nothing.
    EXPECT_EQ(rig.asked, 1);
    EXPECT_TRUE(rig.messages.isEmpty());
}

TEST(PaymentWatch, PausedSkipsTicksAndResumingChecksOnce) {
    Rig rig;
    QCoro::waitFor(rig.watch.setPaused(true));
    rig.tick();
    rig.tick();
    EXPECT_EQ(rig.asked, 0);
    QCoro::waitFor(rig.watch.setPaused(false));
    // Two ticks were missed, but resuming makes one check and not one for each.
    EXPECT_EQ(rig.asked, 1);
    QCoro::waitFor(rig.watch.setPaused(false));  // no change, no check
    EXPECT_EQ(rig.asked, 1);
    rig.tick();
    EXPECT_EQ(rig.asked, 2);
}

TEST(PaymentWatch, TheFirstFrameAndOrderPagesOfTheSiteCheckSilently) {
    Rig rig;
    QCoro::waitFor(rig.watch.firstFrame());
    EXPECT_EQ(rig.asked, 1);
    // Neither address is an order page: the second has the word "order" but nothing after it.
    for (const QString &url : {u"https://pay.test/checkout"_s, u"https://pay.test/order"_s})
        QCoro::waitFor(rig.watch.pageChanged(url));
    EXPECT_EQ(rig.asked, 1);
    // One order page by its path and one by its fragment, each good for one check: 1 + 2 = 3.
    for (const QString &url : {u"https://pay.test/order/T1"_s, u"https://pay.test/#/order?id=1"_s})
        QCoro::waitFor(rig.watch.pageChanged(url));
    EXPECT_EQ(rig.asked, 3);
    EXPECT_TRUE(rig.messages.isEmpty());
}

TEST(PaymentWatch, TheScreenFollowsWhetherThePaymentIsAwaited) {
    Rig awaiting;
    EXPECT_TRUE(awaiting.watch.showsPaymentTabs());
    EXPECT_EQ(awaiting.watch.amountBand(), u"Amount due: USD 19.99"_s);
    EXPECT_EQ(awaiting.watch.buttonLabel(), u"I've paid"_s);
    EXPECT_EQ(awaiting.watch.statusMessage(), QString());

    // Already paid at checkout: no address, no tabs, the received line.
    Rig paid(u"paid"_s, QString());
    EXPECT_FALSE(paid.watch.showsPaymentTabs());
    EXPECT_EQ(paid.watch.amountBand(), u"USD 19.99"_s);
    EXPECT_EQ(paid.watch.buttonLabel(), u"Refresh"_s);
    EXPECT_EQ(paid.watch.statusMessage(), u"Payment received. Activating your plan; do not pay again."_s);
    // Even a watch that starts as paid goes on to completion, here through the check its first
    // frame makes.
    paid.answers = {answerWith(R"({"status":3,"payment_state":"delivered"})")};
    QCoro::waitFor(paid.watch.firstFrame());
    EXPECT_EQ(paid.completed, 1);

    struct Line {
        QString state;
        QString message;
    };
    for (const auto &[state, message] : {
             Line{u"refunded"_s, u"This payment was refunded."_s},
             Line{u"canceled"_s, u"This payment is canceled or failed."_s},
             Line{u"refund_pending"_s, u"This payment needs review. Contact support with your order number."_s},
         }) {
        // The Rig keeps its default address, so it is the state alone that hides the tabs.
        Rig rig(state);
        EXPECT_EQ(rig.watch.statusMessage(), message);
        EXPECT_FALSE(rig.watch.showsPaymentTabs());
    }
}

}  // namespace
