/*
 * Reports Windows diagnostic events through the shared fixture and reads them at two points: in
 * the general queue and in the batch that reaches the sink. Two tests hold the sink before they
 * start the client, so the event stays queued while its fields are checked, then release it and
 * settle. The last test covers the calls that must answer false.
 */
#include "analytics_fixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class AnalyticsDiagnostic : public AnalyticsFixture {};

TEST_F(AnalyticsDiagnostic, CrashEventIsQueuedOnceAndSentWithItsStableInsertId) {
    setInstallId(u"inst-1"_s);
    sink.hold(true);
    auto a = started();
    const bool first = await(a->trackWindowsCrashDirect(true, u"uncaught_async"_s, u"StateError"_s, 1000,
                                                        u"bad state"_s, u"s1"_s, u"#0 C:\\Users\\Bob\\x.dll"_s,
                                                        {Json{{"extra", 1}}, u"1.4.2+37"_s, u"Staging"_s}));
    // The repeat has the same session, kind, time and text. It answers true as well, yet the count
    // below stays at 1, so true does not mean that a new event was added.
    const bool second = await(a->trackWindowsCrashDirect(true, u"uncaught_async"_s, u"StateError"_s, 1000,
                                                         u"bad state"_s, u"s1"_s, u"#0 C:\\Users\\Bob\\x.dll"_s,
                                                         {Json{{"extra", 1}}, u"1.4.2+37"_s, u"Staging"_s}));
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    ASSERT_EQ(a->generalCount(), 1);
    // A copy, so `p` below still refers to live data after the queue has been flushed.
    const Json ev = a->generalEvents().front();
    EXPECT_EQ(ev["event_type"], "windows_crash_direct_v1");
    // The version is cut at the plus: "1.4.2+37" is reported as "1.4.2", and the full text moves
    // to source_app_version.
    EXPECT_EQ(ev["app_version"], "1.4.2");
    const Json &p = ev["event_properties"];
    EXPECT_EQ(p["source_app_version"], "1.4.2+37");
    EXPECT_EQ(p["stack_head"], "#0 C:\\Users\\<user>\\x.dll");
    EXPECT_EQ(p["event_role"], "numerator");
    EXPECT_EQ(p["telemetry_environment"], "staging");
    EXPECT_EQ(p["is_test_event"], true);
    // Comparing vectors pins the order of the properties as well as their names. The caller's
    // "extra" comes after event_role and before the two environment fields.
    std::vector<std::string> keys;
    for (auto it = p.begin(); it != p.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"build_code", "source_app_version", "occurred_at_ms", "delivery_source",
                                        "identity_scope", "schema_version", "crash_kind", "error_type", "signature",
                                        "fatal", "session_id", "reason", "stack_head", "metric_scope", "event_role",
                                        "extra", "telemetry_environment", "is_test_event"}));
    sink.hold(false);
    settle(*a);
    ASSERT_GE(sink.eventCount(), 1);
    const Json sent = sink.batches().back().events[0];
    EXPECT_FALSE(sent.contains("_windows_diagnostic_key"));
    // Session, kind, time and signature are joined by bars, here "s1|uncaught_async|1000|" plus
    // the signature. Nothing in the key depends on when the event is sent.
    const QString key = u"s1|uncaught_async|1000|"_s + QString::fromStdString(p["signature"].get<std::string>());
    EXPECT_EQ(sent["insert_id"],
              Json(Analytics::windowsDiagnosticEventIdFor(u"windows_crash_direct_v1"_s, u"inst-1"_s, key)));
}

TEST_F(AnalyticsDiagnostic, VersionWithLeadingPlusIsKeptWhole) {
    setInstallId(u"inst-1"_s);
    sink.hold(true);
    auto a = started();
    // The plus is the first character, so cutting there would leave no version. The text stays
    // whole and no source_app_version is added.
    EXPECT_TRUE(await(a->trackWindowsSessionStartDirect(5, u"s9"_s, u"+37"_s, std::nullopt)));
    const Json ev = a->generalEvents().front();
    EXPECT_EQ(ev["app_version"], "+37");
    EXPECT_FALSE(ev["event_properties"].contains("source_app_version"));
    EXPECT_EQ(ev["event_properties"]["event_role"], "denominator");
    sink.hold(false);
    settle(*a);
}

TEST_F(AnalyticsDiagnostic, NotReadyOrDisabledAnswersFalse) {
    auto fresh = make(settings());
    EXPECT_FALSE(await(fresh->trackWindowsMarkerDropDirect(1, 2, std::nullopt, std::nullopt)));
    auto off = started(QString());
    EXPECT_FALSE(await(off->trackWindowsMarkerDropDirect(1, 2, std::nullopt, std::nullopt)));
    // A refused call must leave nothing in the queue.
    EXPECT_EQ(off->generalCount(), 0);
}

}  // namespace
