/*
 * Tests the outbox rules on their own, with an in-memory store, a scripted sender, a settable
 * identity and a fake clock. A step or crash passes through validation, numbering, sampling or
 * deduplication into a stored JSON list, and a flush later sends it and removes what was
 * acknowledged. The tests steer the sender through its answer callbacks and its during hook, which
 * runs while a send is in progress, and then compare the stored lists and the sent batches. The
 * fixture members are shared with the outbox, so changes to them take effect at its next call.
 */
#include "common/analytics/client_report_outbox.h"
#include "report_fakes.h"
#include "support/fake_clock.h"
#include "support/task_await.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Already in the stored form, 32 lowercase hex digits without dashes, so it can be compared
// directly with a record's flow_id.
const QString kOutboxFlow = u"0123456789abcdef0123456789abcdef"_s;
// Installs whose "creport:" bucket is 36 and 37.
const QString kBucket36 = u"install-204"_s;
const QString kBucket37 = u"install-98"_s;

void finish(QCoro::Task<> task) {
    // Wraps the task so that awaitTask has a value to return. An exception from the task passes
    // through the co_await, so a test also fails if the outbox lets one escape.
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await t;
        co_return true;
    }(std::move(task));
    awaitTask(wrapped, 5s);
}

// Fails by default, because failures are stored whatever the sample is. The sequence number is
// left unset for the outbox to fill in.
ReportStep step(const QString &name, ReportOutcome outcome = ReportOutcome::fail, const QString &flowId = kOutboxFlow) {
    ReportStep s;
    s.flow = u"connect"_s;
    s.flowId = flowId;
    s.step = name;
    s.outcome = outcome;
    return s;
}

Json storedList(const MemoryReportStore &store, const QString &key) {
    // A missing key gives a null Json, whose size is 0 and which iterates as empty, so callers can
    // count without checking first.
    if (!store.strings.contains(key)) return Json();
    return Json::parse(store.strings.value(key).toStdString());
}

std::vector<std::string> stepsOf(const Json &list) {
    std::vector<std::string> out;
    for (const auto &r : list) out.push_back(r.value("step", std::string()));
    return out;
}

// The outbox works with the sender and identity of the fixture, not copies. It is declared last so
// that it is built after them and destroyed before them.
class OutboxTest : public ::testing::Test {
protected:
    OutboxTest()
        : store(std::make_shared<MemoryReportStore>()), sender(std::make_shared<ScriptedSender>()),
          outbox(store, *sender, identity) {}

    Json events() const { return storedList(*store, ClientReportOutbox::kEventsKey); }
    Json crashes() const { return storedList(*store, ClientReportOutbox::kCrashesKey); }
    // Makes the outbox read `sample` at its first flush.
    void withSample(int sample) {
        store->ints.insert(ClientReportOutbox::kSampleKey, sample);
        // Without an acknowledgement the seed step stays stored and the sample is unchanged. This
        // answer remains set after the helper returns, and the lists checked later begin with
        // "seed".
        sender->eventsAnswer = [](const QList<Json> &) { return std::optional<ClientReportAck>(); };
        finish(outbox.record(step(u"seed"_s)));
        finish(outbox.flushEvents());
    }

    pelko::testing::FakeClock clock;
    std::shared_ptr<MemoryReportStore> store;
    std::shared_ptr<ScriptedSender> sender;
    TestReportIdentity identity;
    ClientReportOutbox outbox;
};

}  // namespace

TEST_F(OutboxTest, StepIsStoredWithNormalisedFlowIdAndSequence) {
    identity.values.installId = u"inst"_s;
    ReportStep s = step(u"node_reach"_s);
    // The same flow as kOutboxFlow in another spelling. Once normalised, both share one counter,
    // so the four records get 0, 1, the given 40, and then 2.
    s.flowId = u"01234567-89AB-CDEF-0123-456789ABCDEF"_s;
    finish(outbox.record(s));
    finish(outbox.record(step(u"data_flow"_s)));
    s.seq = 40;  // a given sequence number is kept and does not advance the flow's counter
    finish(outbox.record(s));
    finish(outbox.record(step(u"conn_done"_s)));

    const Json list = events();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]["flow_id"], kOutboxFlow.toStdString());
    EXPECT_EQ(list[0]["seq"], 0);
    EXPECT_EQ(list[1]["seq"], 1);
    EXPECT_EQ(list[2]["seq"], 40);
    EXPECT_EQ(list[3]["seq"], 2);
    EXPECT_EQ(list[0]["occurred_at_ms"], clock.now().toMSecsSinceEpoch());
    EXPECT_EQ(list[0]["_run"], outbox.runId().toStdString());
    // The id is derived from the install, flow, sequence number and step, so the same record has
    // the same id each time it is sent.
    EXPECT_EQ(list[1]["event_id"], client_report::eventIdFor(u"inst"_s, kOutboxFlow, 1, u"data_flow"_s).toStdString());
}

TEST_F(OutboxTest, DroppedSteps) {
    // A flow id of 31 digits and a step name of blanks are both rejected before anything is
    // written, so the key does not even exist afterwards.
    finish(outbox.record(step(u"a"_s, ReportOutcome::fail, kOutboxFlow.left(31))));
    finish(outbox.record(step(u"   "_s)));
    EXPECT_FALSE(store->strings.contains(ClientReportOutbox::kEventsKey));

    ReportStep unnamed = step(u"b"_s);
    // A missing flow name, unlike a missing step name, does not drop the record; it is filed under
    // "other".
    unnamed.flow = QString();
    finish(outbox.record(unnamed));
    EXPECT_EQ(events()[0]["flow"], "other");
}

TEST_F(OutboxTest, SamplingDecidesWhichSuccessesAreKept) {
    withSample(0);
    // At sample 0 only the plain success is dropped. The other four outcomes are stored in call
    // order.
    for (auto outcome :
         {ReportOutcome::ok, ReportOutcome::fail, ReportOutcome::timeout, ReportOutcome::skip, ReportOutcome::cancel})
        finish(outbox.record(step(reportOutcomeName(outcome), outcome)));
    ReportStep full = step(u"ok_full"_s, ReportOutcome::ok);
    // Overrides the sample for this one step, so a success is kept even at 0.
    full.sampling = ReportSampling::alwaysFull;
    finish(outbox.record(full));
    EXPECT_EQ(stepsOf(events()), (std::vector<std::string>{"seed", "fail", "timeout", "skip", "cancel", "ok_full"}));
}

TEST_F(OutboxTest, SampleBucketOfTheInstall) {
    EXPECT_TRUE(outbox.reportsSuccessSteps());  // nothing known yet: keep all
    withSample(37);
    EXPECT_EQ(outbox.sample(), 37);
    EXPECT_TRUE(outbox.reportsSuccessSteps());  // no install id yet
    // An install reports successes when its bucket is below the sample: 36 < 37 keeps them, while
    // 37 < 37 is false and drops them.
    identity.values.installId = kBucket36;
    EXPECT_TRUE(outbox.reportsSuccessSteps());
    identity.values.installId = kBucket37;
    EXPECT_FALSE(outbox.reportsSuccessSteps());
    finish(outbox.record(step(u"dropped"_s, ReportOutcome::ok)));
    EXPECT_EQ(stepsOf(events()), std::vector<std::string>{"seed"});
}

TEST_F(OutboxTest, CapsDropTheOldest) {
    // One more than the 300 that are kept, so s0 is pushed out and the list runs from s1 to s300.
    for (int i = 0; i < 301; ++i) {
        ReportStep s = step(u"s%1"_s.arg(i));
        s.seq = i;
        finish(outbox.record(s));
    }
    const Json list = events();
    ASSERT_EQ(list.size(), 300u);
    EXPECT_EQ(list[0]["step"], "s1");
    EXPECT_EQ(list[299]["step"], "s300");

    // The names differ so that deduplication does not merge the crashes. Eleven against a cap of
    // 10 drops E0.
    for (int i = 0; i < 11; ++i) finish(outbox.recordCrash(u"crash"_s, u"E%1"_s.arg(i), 1000 + i));
    ASSERT_EQ(crashes().size(), 10u);
    EXPECT_EQ(crashes()[0]["name"], "E1");
}

TEST_F(OutboxTest, SequenceCountersForgetTheLeastRecentlyUsedFlow) {
    // Formats the number as 32 zero-padded hex digits, which makes a valid flow id; 64 ends in 40.
    const auto flow = [](int i) { return u"%1"_s.arg(i, 32, 16, QChar(u'0')); };
    EXPECT_EQ(outbox.nextSeq(flow(0)), 0);
    EXPECT_EQ(outbox.nextSeq(flow(0)), 1);
    // Together with flow 0 this fills all 64 places, with flow 0 as the oldest.
    for (int i = 1; i < 64; ++i) (void)outbox.nextSeq(flow(i));
    EXPECT_EQ(outbox.nextSeq(flow(0)), 2);  // still one of 64: used again, now the most recent
    (void)outbox.nextSeq(flow(64));         // the 65th evicts flow 1, the least recently used
    // Its counter was forgotten, so it starts again at 0. Coming back evicts the next oldest, flow
    // 2, and leaves flow 0 to continue with 3.
    EXPECT_EQ(outbox.nextSeq(flow(1)), 0);
    EXPECT_EQ(outbox.nextSeq(flow(0)), 3);
}

TEST_F(OutboxTest, SequenceNumbersStopAt65535) {
    // These calls hand out 0 to 65534. The next gives 65535, and further calls repeat it instead
    // of wrapping to 0.
    for (int i = 0; i < 65535; ++i) (void)outbox.nextSeq(kOutboxFlow);
    EXPECT_EQ(outbox.nextSeq(kOutboxFlow), 65535);
    EXPECT_EQ(outbox.nextSeq(kOutboxFlow), 65535);
}

TEST_F(OutboxTest, OversizedDetailIsLeftOutAndTheStepKept) {
    ReportStep s = step(u"big"_s);
    // The braces, key, colon and quotes take 8 bytes, and 2,041 letters bring the total to 2,049,
    // one past 2,048.
    s.detail = Json{{"k", std::string(2041, 'a')}};  // 2,049 bytes encoded
    finish(outbox.record(s));
    ASSERT_EQ(events().size(), 1u);
    EXPECT_FALSE(events()[0].contains("detail"));
}

TEST_F(OutboxTest, SameCrashOncePerUtcDay) {
    identity.values.installId = u"inst"_s;
    const qint64 t = clock.now().toMSecsSinceEpoch();
    finish(outbox.recordCrash(u"fatal"_s, u"StateError"_s, t, u"first"_s, u"at a"_s));
    // One minute later with another reason: still the same crash, since the key is made from the
    // install, kind, name, day and stack but not the reason.
    finish(outbox.recordCrash(u"fatal"_s, u"StateError"_s, t + 60'000, u"again"_s, u"at a"_s));
    EXPECT_EQ(crashes().size(), 1u);
    // Exactly 24 hours later always falls on the next UTC day, so the key changes and a second
    // record is stored.
    finish(outbox.recordCrash(u"fatal"_s, u"StateError"_s, t + 24 * 3600'000LL, u"tomorrow"_s, u"at a"_s));
    EXPECT_EQ(crashes().size(), 2u);
    finish(outbox.recordCrash(u"oom"_s, u"X"_s, t));  // not a crash kind the server files
    EXPECT_EQ(crashes().size(), 2u);
    EXPECT_EQ(crashes()[0]["dedupe_key"],
              client_report::dedupeKeyFor(u"inst"_s, u"fatal"_s, u"StateError"_s, t, u"at a"_s).toStdString());
}

TEST_F(OutboxTest, FlushSendsTheOldestHundredAndDropsWhatWasAcknowledged) {
    // One flush sends one batch of at most 100, so 150 records need two: s0 to s99 first, then the
    // remaining 50.
    for (int i = 0; i < 150; ++i) finish(outbox.record(step(u"s%1"_s.arg(i))));
    finish(outbox.flushEvents());
    ASSERT_EQ(sender->batches.size(), 1);
    ASSERT_EQ(sender->batches[0].size(), 100);
    EXPECT_EQ(sender->batches[0][0]["step"], "s0");
    EXPECT_FALSE(sender->batches[0][0].contains("_run"));
    EXPECT_EQ(events().size(), 50u);
    finish(outbox.flushEvents());
    EXPECT_EQ(sender->batches[1].size(), 50);
    EXPECT_EQ(events().size(), 0u);
}

TEST_F(OutboxTest, AcknowledgementAcrossTheWholeListAndSample) {
    finish(outbox.record(step(u"sent"_s)));
    // The server also acknowledges a record that was not in this batch.
    QString laterId;
    // Runs while the batch holding "sent" is under way, so "later" joins the stored list at index
    // 1 without being in that batch. It also sets laterId before the answer below uses it.
    sender->during = [&] {
        finish(outbox.record(step(u"later"_s)));
        laterId = QString::fromStdString(events()[1]["event_id"].get<std::string>());
    };
    sender->eventsAnswer = [&](const QList<Json> &batch) {
        ClientReportAck ack;
        ack.acked = {laterId};
        ack.sample = 100;  // the current sample: nothing to write
        (void)batch;
        return std::optional<ClientReportAck>(ack);
    };
    finish(outbox.flushEvents());
    // The acknowledgement is applied to the list as it is when the answer arrives, by event id.
    // "later" is removed although it was not sent, and "sent" stays because its id was not named.
    EXPECT_EQ(stepsOf(events()), std::vector<std::string>{"sent"});
    EXPECT_EQ(outbox.sample(), 100);
    EXPECT_FALSE(store->ints.contains(ClientReportOutbox::kSampleKey));

    sender->during = nullptr;
    // Names no ids but carries a new sample: the sample is stored while the list is left alone.
    sender->eventsAnswer = [](const QList<Json> &) {
        ClientReportAck ack;
        ack.sample = 0;
        return std::optional<ClientReportAck>(ack);
    };
    finish(outbox.flushEvents());
    EXPECT_EQ(store->ints.value(ClientReportOutbox::kSampleKey), 0);
    EXPECT_EQ(events().size(), 1u);  // nothing acknowledged, nothing removed
}

TEST_F(OutboxTest, NoAcknowledgementKeepsEverything) {
    finish(outbox.record(step(u"a"_s)));
    sender->eventsAnswer = [](const QList<Json> &) { return std::optional<ClientReportAck>(); };
    finish(outbox.flushEvents());
    EXPECT_EQ(events().size(), 1u);
    EXPECT_FALSE(outbox.busy());
}

TEST_F(OutboxTest, CrashesGoOnePerRequestUntilOneIsRefused) {
    for (const char *name : {"A", "B", "C"}) finish(outbox.recordCrash(u"crash"_s, QString::fromLatin1(name), 1));
    // A is accepted and removed, B is refused, and the flush stops there, so C is never offered
    // and only two requests are made.
    sender->crashAnswer = [](const Json &c) { return c["name"] != "B"; };
    finish(outbox.flushCrashes());
    ASSERT_EQ(sender->crashes.size(), 2);
    EXPECT_FALSE(sender->crashes[0].contains("_dk"));
    EXPECT_EQ(crashes().size(), 2u);  // B holds C back
    EXPECT_EQ(crashes()[0]["name"], "B");

    sender->crashAnswer = [](const Json &) { return true; };
    // Starts again at B, the oldest one left, and then sends C.
    finish(outbox.flushCrashes());
    EXPECT_EQ(crashes().size(), 0u);
}

// An empty crash list used to end the crash flush with the shared busy flag
// still set, silencing every later flush and gateway-failure record.
TEST_F(OutboxTest, FlushesClearBusyOnEveryExit) {
    finish(outbox.flushCrashes());  // nothing stored
    EXPECT_FALSE(outbox.busy());
    finish(outbox.flushEvents());  // nothing stored
    EXPECT_FALSE(outbox.busy());

    finish(outbox.record(step(u"a"_s)));
    finish(outbox.recordCrash(u"crash"_s, u"E"_s, 1));
    // Sends both lists only if the two empty flushes above released the busy flag.
    finish(outbox.flushAll());
    EXPECT_EQ(sender->crashes.size(), 1);
    EXPECT_EQ(sender->batches.size(), 1);

    // A gateway failure is ignored while the outbox is busy, so finding this record stored shows
    // that the flag was cleared. It also covers a failure with no attempts listed.
    finish(outbox.recordGatewayFailure(GwError::unreachable(u"all endpoints failed for control"_s, {})));
    EXPECT_EQ(stepsOf(events()), std::vector<std::string>{"gw_all_endpoints_failed"});
}

TEST_F(OutboxTest, ASenderThatThrowsLeavesEverythingAndTheNextFlushWorks) {
    finish(outbox.record(step(u"a"_s)));
    finish(outbox.recordCrash(u"crash"_s, u"E"_s, 1));
    // The exception must end inside the flush: busy is cleared, and the step and the crash stay
    // stored for the next one.
    sender->during = [] { throw std::runtime_error("socket gone"); };
    finish(outbox.flushAll());
    EXPECT_FALSE(outbox.busy());
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(crashes().size(), 1u);

    sender->during = nullptr;
    finish(outbox.flushAll());
    EXPECT_EQ(events().size(), 0u);
    EXPECT_EQ(crashes().size(), 0u);
}

TEST_F(OutboxTest, GatewayFailureRecord) {
    QList<GwAttempt> attempts;
    // Nine attempts of 10 ms each, where only the first failed at the tcp layer, so the checks can
    // tell the first attempt from the last.
    for (int i = 0; i < 9; ++i)
        attempts.append(
            GwAttempt{i, u"vps"_s, u"1.2.*.*"_s, 443, i == 0 ? GwLayer::tcp : GwLayer::tls, u"tls_handshake"_s, 10});
    finish(outbox.recordGatewayFailure(GwError::unreachable(u"all endpoints failed for control"_s, attempts)));
    const Json r = events()[0];
    EXPECT_EQ(r["flow"], "gw_req");
    EXPECT_EQ(r["seq"], 0);
    EXPECT_EQ(r["outcome"], "fail");
    // Layer, error and node come from the last attempt, whose index 8 gives vps#8. The elapsed
    // time is the sum, 9 x 10 = 90.
    EXPECT_EQ(r["layer"], "tls");
    EXPECT_EQ(r["err_code"], "tls_handshake");
    EXPECT_EQ(r["node"], "vps#8");
    EXPECT_EQ(r["elapsed_ms"], 90);
    EXPECT_EQ(r["detail"]["n"], 9);
    // The count n covers all nine attempts, but the list itself holds only eight, beginning with
    // attempt 0.
    ASSERT_EQ(r["detail"]["tries"].size(), 8u);
    EXPECT_EQ(r["detail"]["tries"][0], (Json{{"ep", "vps#0"},
                                             {"ip", "1.2.*.*"},
                                             {"port", 443},
                                             {"layer", "tcp"},
                                             {"err", "tls_handshake"},
                                             {"ms", 10}}));
}

TEST_F(OutboxTest, GatewayFailureDuringAFlushIsNotRecorded) {
    finish(outbox.record(step(u"a"_s)));
    // Reports a failure from inside the send, when the outbox is busy. Recording it would make
    // each failed flush add a record for the next one to send.
    sender->during = [&] { finish(outbox.recordGatewayFailure(GwError::unreachable(u"x"_s, {}))); };
    finish(outbox.flushEvents());
    EXPECT_EQ(events().size(), 0u);  // "a" acknowledged, no failure record of the flush itself
}

TEST_F(OutboxTest, IdentityOfThisRunIsAddedWhenSent) {
    finish(outbox.record(step(u"early"_s)));  // before the heartbeat set the identity
    EXPECT_FALSE(events()[0].contains("app_ver"));
    identity.values.appVersion = u"2.8.0"_s;
    identity.values.osVersion = u"Windows 11"_s;
    identity.values.device = u"windows"_s;
    // Leaves the record in the store so that the second outbox below can send it again.
    sender->eventsAnswer = [](const QList<Json> &) { return std::optional<ClientReportAck>(); };
    finish(outbox.flushEvents());
    const Json sent = sender->batches[0][0];
    EXPECT_EQ(sent["app_ver"], "2.8.0");
    EXPECT_EQ(sent["device"], "windows");

    // A later process reads the same store: the record is from another run.
    clock.advance(5ms);
    TestReportIdentity nextIdentity;
    nextIdentity.values.appVersion = u"2.9.0"_s;
    ClientReportOutbox next(store, *sender, nextIdentity);
    finish(next.flushEvents());
    // The record came from an earlier run, which may have been another version, so 2.9.0 must not
    // be put on it.
    EXPECT_FALSE(sender->batches[1][0].contains("app_ver"));
}

TEST_F(OutboxTest, CorruptStoredListReadsEmptyAndIsReplaced) {
    // Text cut off in the middle of a record cannot be parsed; it counts as an empty list, and the
    // next step overwrites it.
    store->strings.insert(ClientReportOutbox::kEventsKey, u"[{\"step\": "_s);
    store->strings.insert(ClientReportOutbox::kCrashesKey, u"[1, \"x\", {\"kind\": \"crash\", \"_dk\": \"k\"}]"_s);
    finish(outbox.record(step(u"a"_s)));
    EXPECT_EQ(stepsOf(events()), std::vector<std::string>{"a"});
    finish(outbox.recordCrash(u"anr"_s, u"B"_s, 1));
    EXPECT_EQ(crashes().size(), 2u);  // non-objects skipped, the stored object kept
}

TEST_F(OutboxTest, WritesFollowCallOrderAndAFailedWriteDoesNotStallTheChain) {
    // Holds writes back until release() lets them go, and makes them fail, so the three calls
    // below overlap with none of them written.
    store->deferred = true;
    store->failWrites = true;
    auto first = outbox.record(step(u"one"_s));
    auto second = outbox.record(step(u"two"_s));
    auto third = outbox.record(step(u"three"_s));
    // Repeated until nothing is waiting, because finishing one write can let the next in the chain
    // begin.
    while (store->release()) {}
    EXPECT_TRUE(first.isReady() && second.isReady() && third.isReady());
    store->deferred = false;
    store->failWrites = false;
    // The first write that succeeds carries all four steps, although the three before it failed.
    finish(outbox.record(step(u"four"_s)));
    // The in-memory list kept every change and is written whole.
    EXPECT_EQ(stepsOf(events()), (std::vector<std::string>{"one", "two", "three", "four"}));
    // Numbers are given in call order, so the third step has 2 even though its own write failed.
    EXPECT_EQ(events()[2]["seq"], 2);
}
