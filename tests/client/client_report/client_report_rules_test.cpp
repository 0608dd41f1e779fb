/*
 * Pins the stored and sent form of client reports: checksum, id clean-up, text and detail limits,
 * hashed keys, record building and acknowledgement parsing. The helpers under test are called
 * directly with literal input, so no test depends on another or on a clock. Steps and crashes
 * become Json records that carry local keys beginning with an underscore, and wireForm strips
 * those before sending. Fixed hashes and key lists stand for data already stored or sent, so a
 * changed expectation here means a changed format.
 */
#include "common/analytics/client_report_records.h"
#include "common/analytics/gw_crc32.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace cr = client_report;

namespace {

// Returns the keys in iteration order, so comparing the result checks order as well as presence.
// The expected lists are not alphabetical and match only while Json keeps insertion order.
std::vector<std::string> keysOf(const Json &j) {
    std::vector<std::string> keys;
    for (const auto &[k, v] : j.items()) keys.push_back(k);
    return keys;
}

// Already in normal form: 32 lower-case hexadecimal digits. The pinned hash in the EventId test is
// computed from it, so changing it breaks that value.
const QString kFlow = u"0123456789abcdef0123456789abcdef"_s;

// Fills only what each record needs; the remaining fields keep their ReportStep defaults until a
// test sets them.
ReportStep stepOf(const QString &flow, const QString &step, ReportOutcome outcome) {
    ReportStep s;
    s.flow = flow;
    s.flowId = kFlow;
    s.step = step;
    s.outcome = outcome;
    return s;
}

}  // namespace

TEST(GwCrc32, MatchesTheIeeeChecksum) {
    const struct {
        QString text;
        std::uint32_t crc;
    } cases[] = {
        {u""_s, 0x0U},
        {u"123456789"_s, 0xCBF43926U},  // the standard check value
        {u"a"_s, 0xE8B7BE43U},
        {u"é"_s, 0x0E048D3EU},  // hashed as UTF-8, not Latin-1 or UTF-16
        {u"creport:"_s, 0x5835F93EU},
    };
    for (const auto &c : cases) EXPECT_EQ(gwCrc32(c.text), c.crc) << c.text.toStdString();
}

TEST(FlowId, Normalisation) {
    // An accepted id is trimmed, stripped of dashes and lower-cased, so the 36-character UUID
    // becomes the 32 digits of kFlow. A blank inside the id is rejected, not removed.
    const struct {
        QString given;
        std::optional<QString> expected;
    } cases[] = {
        {kFlow, kFlow},
        {u"  01234567-89AB-CDEF-0123-456789ABCDEF \n"_s, kFlow},  // dashed upper-case UUID
        {u"0123456789abcdef0123456789abcde"_s, std::nullopt},     // 31 digits
        {u"0123456789abcdef0123456789abcdef0"_s, std::nullopt},   // 33 digits
        {u"0123456789abcdef0123456789abcdeg"_s, std::nullopt},    // not hexadecimal
        {u"0123456789abcdef 0123456789abcdef"_s, std::nullopt},   // inner blank
        {u""_s, std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(cr::normaliseFlowId(c.given), c.expected) << c.given.toStdString();
}

TEST(Clip, TrimsThenCutsCodeUnits) {
    // The order matters: cutting "  abcdef  " to four units first would leave two blanks and "ab",
    // which trims to "ab" instead of "abcd".
    EXPECT_EQ(cr::clip(u"  abcdef  "_s, 4), u"abcd"_s);
    EXPECT_EQ(cr::clip(u"  ab  "_s, 4), u"ab"_s);
    EXPECT_EQ(cr::clip(u"\U0001F600x"_s, 2), u"\U0001F600"_s);  // a surrogate pair is two units
}

TEST(Detail, KeptUpTo2048Utf8Bytes) {
    // {"k":"…"} is 8 bytes around the value.
    const auto detailOf = [](const std::string &value) { return Json{{"k", value}}; };
    // 2040 bytes plus the 8 around them give 2048, the largest size kept; one more "a" makes 2049
    // and the whole detail is dropped, not shortened.
    const std::string ascii2040(2040, 'a');
    std::string multi2040;  // 680 three-byte characters: 2040 bytes, 680 characters
    // Three bytes for one character. With the two-byte character added below, the detail has 2050
    // bytes but only 689 characters, so a limit that counted characters would wrongly keep it.
    for (int i = 0; i < 680; ++i) multi2040 += "\xe4\xb8\xad";
    const struct {
        const char *name;
        std::optional<Json> detail;
        bool kept;
    } cases[] = {
        {"exactly 2048 bytes", detailOf(ascii2040), true},
        {"2049 bytes", detailOf(ascii2040 + "a"), false},
        {"2048 bytes of multi-byte text", detailOf(multi2040), true},
        {"2050 bytes, far fewer characters", detailOf(multi2040 + "\xc3\xa9"), false},
        {"not UTF-8", detailOf("\xff\xfe"), false},
        {"not an object", Json::array({1, 2}), false},
        {"absent", std::nullopt, false},
    };
    for (const auto &c : cases) EXPECT_EQ(cr::boundedDetail(c.detail).has_value(), c.kept) << c.name;
}

TEST(EventId, IsStableForInstallFlowSeqAndStep) {
    // The blanks around the step are deliberate input: the pinned value also fixes how they are
    // treated.
    EXPECT_EQ(cr::eventIdFor(u"inst"_s, kFlow, 3, u"  conn_done "_s),
              u"1d07b59edf59e73259d37ba2156f02d032849834fa19bb411770015d8e48cd38"_s);
    EXPECT_NE(cr::eventIdFor(u"inst"_s, kFlow, 4, u"conn_done"_s), cr::eventIdFor(u"inst"_s, kFlow, 3, u"conn_done"_s));
}

TEST(DedupeKey, SameCrashSameUtcDay) {
    // Times are built in UTC, so the day boundary does not move with the time zone of the machine
    // running the test.
    const qint64 noon = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 lateEvening = QDateTime(QDate(2026, 1, 1), QTime(23, 59, 59), Qt::UTC).toMSecsSinceEpoch();
    // Only one second after lateEvening, yet the key must change: the calendar day counts, not the
    // time elapsed between two crashes.
    const qint64 nextDay = QDateTime(QDate(2026, 1, 2), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const QString key = cr::dedupeKeyFor(u"inst"_s, u"crash"_s, u"Boom"_s, noon, u"at main"_s);
    EXPECT_EQ(key, u"f3fd8f038b5972a92bc11b53df558598847ba8f124694545be67a1503e603bda"_s);
    EXPECT_EQ(cr::dedupeKeyFor(u"inst"_s, u"crash"_s, u"Boom"_s, lateEvening, u"at main"_s), key);
    EXPECT_NE(cr::dedupeKeyFor(u"inst"_s, u"crash"_s, u"Boom"_s, nextDay, u"at main"_s), key);

    // Only the first 512 characters of the stack tell crashes apart.
    const QString head(512, u's');
    // The tails begin at character 513, so they cannot influence the key.
    EXPECT_EQ(cr::dedupeKeyFor(u"i"_s, u"fatal"_s, u"n"_s, noon, head + u"one tail"_s),
              cr::dedupeKeyFor(u"i"_s, u"fatal"_s, u"n"_s, noon, head + u"another"_s));
}

TEST(StepRecord, KeysInWireOrderAndConditions) {
    ReportStep s = stepOf(u"connect"_s, u"node_reach"_s, ReportOutcome::fail);
    s.detail = Json{{"round", 1}};
    s.elapsedMs = 120;
    s.errCode = u"  tls_handshake  "_s;
    s.layer = GwLayer::tls;
    s.node = u"HK 01"_s;
    // Filled by position: install, app version, OS version, platform, run. All are texts, so a
    // swapped pair would still compile.
    const cr::ReportIdentity id{u"inst"_s, u"2.8.0"_s, u"Windows 11"_s, u"windows"_s, u"r1"_s};
    const Json r = cr::stepRecord(s, 7, id, 1'700'000'000'000);
    // The install text goes into no key of its own. The list ends with _run, which wireForm later
    // compares with the current run.
    EXPECT_EQ(keysOf(r), (std::vector<std::string>{"event_id", "flow", "flow_id", "seq", "step", "outcome", "layer",
                                                   "err_code", "elapsed_ms", "node", "detail", "platform", "app_ver",
                                                   "os_ver", "occurred_at_ms", "_run"}));
    EXPECT_EQ(r["err_code"], "tls_handshake");
    EXPECT_EQ(r["layer"], "tls");
    EXPECT_EQ(r["platform"], "windows");

    // Conditional keys: layer only on fail/timeout, no negative duration,
    // no blank texts, no identity texts before they are known.
    ReportStep bare = stepOf(u"  "_s, u"s"_s, ReportOutcome::skip);
    bare.layer = GwLayer::tls;
    bare.elapsedMs = -1;
    bare.errCode = u"  "_s;
    bare.node = u""_s;
    // Only the run is known here. app_ver and os_ver disappear, while platform stays in the record
    // even with an empty text.
    const Json b = cr::stepRecord(bare, 0, {u""_s, u""_s, u""_s, u""_s, u"r1"_s}, 5);
    EXPECT_EQ(keysOf(b), (std::vector<std::string>{"event_id", "flow", "flow_id", "seq", "step", "outcome", "platform",
                                                   "occurred_at_ms", "_run"}));
    // A blank flow is replaced, not left out, so the key is present in both records.
    EXPECT_EQ(b["flow"], "other");
}

TEST(WireForm, DropsLocalKeysAndFillsThisRunsIdentity) {
    const Json stored{{"event_id", "e"}, {"app_ver", ""}, {"occurred_at_ms", 1}, {"_run", "r1"}, {"_dk", "k"}};
    const cr::ReportIdentity now{u"inst"_s, u"2.8.0"_s, u""_s, u"windows"_s, u"r1"_s};
    // The stored _run equals the current "r1", so the empty app_ver is filled and device is added.
    // The OS version is still empty in this identity, so no os_ver appears.
    const Json wire = cr::wireForm(stored, now);
    EXPECT_EQ(wire, (Json{{"event_id", "e"}, {"app_ver", "2.8.0"}, {"occurred_at_ms", 1}, {"device", "windows"}}));

    // A record of an earlier run goes out exactly as it was stored.
    cr::ReportIdentity later = now;
    later.runId = u"r2"_s;
    // With "r2" against the stored "r1" nothing is filled in: app_ver stays empty and device is
    // not added. The underscore keys are dropped all the same.
    EXPECT_EQ(cr::wireForm(stored, later), (Json{{"event_id", "e"}, {"app_ver", ""}, {"occurred_at_ms", 1}}));
}

TEST(ClientReportAck, TryParse) {
    const struct {
        const char *name;
        Json data;
        // No value means the whole parse must fail; an empty list means it succeeds without any
        // ids. A wrongly typed sample is merely ignored, but a wrongly typed accepted rejects the
        // answer.
        std::optional<QStringList> acked;
        std::optional<int> sample;
    } cases[] = {
        {"ids and sample", {{"accepted", 2}, {"acked", {"a", "b"}}, {"sample", 37}}, QStringList{u"a"_s, u"b"_s}, 37},
        {"sample above 100", {{"sample", 150}}, QStringList{}, 100},
        {"sample below 0", {{"sample", -5}}, QStringList{}, 0},
        {"sample not a number is ignored", {{"sample", "50"}, {"acked", {"a"}}}, QStringList{u"a"_s}, std::nullopt},
        {"ids become texts, empty ones go",
         {{"acked", {1, "", nullptr, "x"}}},
         QStringList{u"1"_s, u"x"_s},
         std::nullopt},
        {"accepted not a number", {{"accepted", true}, {"acked", {"a"}}}, std::nullopt, std::nullopt},
        {"not an object", Json::array(), std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto ack = ClientReportAck::tryParse(c.data);
        // ASSERT ends the test on a mismatch, which keeps the dereferences below from touching an
        // empty optional.
        ASSERT_EQ(ack.has_value(), c.acked.has_value()) << c.name;
        if (!ack) continue;
        EXPECT_EQ(ack->acked, *c.acked) << c.name;
        EXPECT_EQ(ack->sample, c.sample) << c.name;
    }
}

TEST(CrashRecord, KeysAndDedupeKeyOnlyWithInstall) {
    const cr::CrashReport base{u"fatal"_s, u"StateError"_s, u" bad "_s, u""_s, 9, u"dk"_s, false};
    cr::CrashReport crash = base;
    const cr::ReportIdentity id{u""_s, u"2.8.0"_s, u"Win"_s, u"windows"_s, u"r1"_s};
    // The empty stack adds no key. The dedupe key is kept locally as _dk even though it is not to
    // be sent.
    EXPECT_EQ(keysOf(cr::crashRecord(crash, id)),
              (std::vector<std::string>{"kind", "name", "reason", "platform", "app_ver", "os_ver", "device",
                                        "occurred_at_ms", "_run", "_dk"}));
    // This flag alone adds dedupe_key; the identity has an empty install in both calls.
    crash.sendDedupeKey = true;
    const Json keyed = cr::crashRecord(crash, id);
    EXPECT_EQ(keyed["dedupe_key"], "dk");
    EXPECT_EQ(cr::crashLocalKey(keyed), u"dk"_s);
    // Without _dk the key is taken from dedupe_key, and with neither the result is an empty text.
    EXPECT_EQ(cr::crashLocalKey(Json{{"dedupe_key", "old"}}), u"old"_s);
    EXPECT_EQ(cr::crashLocalKey(Json{{"kind", "crash"}}), u""_s);
}
