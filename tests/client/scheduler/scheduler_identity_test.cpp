/*
 * Tests how the bindings from proxy names to node ids get from a subscription file to the applied
 * configuration. The Subscription struct writes a header line with base64 JSON over a YAML body,
 * and a digest ties the two together. The parser accepts or refuses that text as a whole,
 * forAppliedConfig then drops single bindings whose proxy changed, and readSchedulerManifest does
 * the parsing from a file. The last test covers the state that holds the result: beginApply hands
 * out a ticket and clears the state, and commit counts only with the newest ticket.
 */
#include "manager/scheduler/scheduler_identity.h"
#include "manager/scheduler/scheduler_text.h"

#include "scheduler_fixtures.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

using namespace Qt::StringLiterals;
using namespace schedfix;
using pelko::testing::TempDir;

namespace {

// A subscription file as the gateway delivers it: the identity header over
// the YAML, with hooks to spoil each part.
struct Subscription {
    QString yaml = u"proxies:\n"
                   "  - {name: A, type: vless, server: a.example, port: 443}\n"
                   "  - {name: B, type: trojan, server: b.example, port: 8443, sni: \"b\"}\n"
                   "  - {name: C, type: tuic, server: c.example, port: 9000}\n"
                   "rules: []\n"_s;
    // Three ways to say which route a proxy has: A leaves route_id out, B gives one, and C gives
    // null, which reads as none.
    Json bindings = Json::array({{{"proxy", "A"}, {"node_id", hex32(1)}},
                                 {{"proxy", "B"}, {"node_id", hex32(2)}, {"route_id", hex32(3)}},
                                 {{"proxy", "C"}, {"node_id", hex32(4)}, {"route_id", nullptr}}});
    std::function<void(Json &)> editPayload = [](Json &) {};
    std::function<void(QByteArray &)> editBase64 = [](QByteArray &) {};
    QString lineEnd = u"\n"_s;

    // Computes the digest from the present yaml on each call and runs the hook last. A changed
    // yaml is therefore sealed again by itself, and a test that wants a wrong digest or member has
    // to set it in editPayload.
    Json payload() const {
        Json p = {{"v", 2},
                  {"registry_revision", 3},
                  {"observed_at", 1700000000},
                  {"content_sha256", scheduler::sha256Hex(yaml.toUtf8()).toStdString()},
                  {"bindings", bindings}};
        editPayload(p);
        return p;
    }
    // The hook sees the finished base64, so it can break the encoding while the JSON beneath stays
    // valid. lineEnd stands outside the digest, which covers just the YAML.
    QString text() const {
        QByteArray encoded = QByteArray::fromStdString(payload().dump()).toBase64();
        editBase64(encoded);
        return SchedulerIdentityManifest::headerPrefix() + QString::fromLatin1(encoded) + lineEnd + yaml;
    }
};

// The subscription's proxies as the engine reads them (its getConfig answer),
// keys in another order than the applied configuration's.
Json engineAnswer() {
    return Json{
        {"proxies",
         Json::array({{{"name", "A"}, {"type", "vless"}, {"server", "a.example"}, {"port", 443}},
                      {{"name", "B"}, {"type", "trojan"}, {"server", "b.example"}, {"port", 8443}, {"sni", "b"}},
                      {{"name", "C"}, {"type", "tuic"}, {"server", "c.example"}, {"port", 9000}}})},
        {"rule", Json::array()}};
}

Json appliedConfig() {
    return Json{
        {"mixed-port", 7890},
        {"proxies",
         Json::array({{{"type", "vless"}, {"name", "A"}, {"server", "a.example"}, {"port", 443}},
                      {{"name", "B"}, {"type", "trojan"}, {"server", "b.example"}, {"port", 8443}, {"sni", "b"}},
                      {{"name", "C"}, {"type", "tuic"}, {"server", "c.example"}, {"port", 9000}}})}};
}

TEST(SchedulerIdentityManifest, parsesAValidHeader) {
    const Subscription s;
    const auto m = SchedulerIdentityManifest::parse(s.text());
    ASSERT_TRUE(m);
    // The id is the digest of the JSON bytes before base64, so it names the header's content; the
    // YAML enters it through content_sha256.
    EXPECT_EQ(m->id, scheduler::sha256Hex(QByteArray::fromStdString(s.payload().dump())));
    EXPECT_EQ(m->registryRevision, 3);
    EXPECT_EQ(m->observedAt, 1700000000);
    ASSERT_EQ(m->bindings.size(), 3u);
    EXPECT_EQ(m->bindings[0].first, u"A"_s);
    EXPECT_EQ(m->bindings[1].second.routeId, QString::fromStdString(hex32(3)));
    EXPECT_EQ(m->bindings[2].second.routeId, std::nullopt);
}

struct SpoiledCase {
    const char *name;
    std::function<void(Subscription &)> spoil;
};

class SpoiledHeader : public ::testing::TestWithParam<SpoiledCase> {};

TEST_P(SpoiledHeader, givesNoManifest) {
    Subscription s;
    GetParam().spoil(s);
    EXPECT_EQ(SchedulerIdentityManifest::parse(s.text()), std::nullopt);
}

// Distinct names p0, p1 and so on, none of which is in the YAML; parse does not ask for that, as
// the test with 2048 bindings shows.
Json manyBindings(int n) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"proxy", QString(u"p"_s + QString::number(i)).toStdString()}, {"node_id", hex32(i)}});
    return list;
}

INSTANTIATE_TEST_SUITE_P(
    Manifest, SpoiledHeader,
    ::testing::Values(
        SpoiledCase{"crlf_header", [](Subscription &s) { s.lineEnd = u"\r\n"_s; }},
        SpoiledCase{"yaml_edited_after_sealing",
                    [](Subscription &s) {
                        // Copied before the edit below, because payload() hashes yaml as it is
                        // when called. Without the override the digest would follow the change to
                        // 9001 and the file would be valid.
                        const QString sealed = s.yaml;
                        s.editPayload = [sealed](Json &p) {
                            p["content_sha256"] = scheduler::sha256Hex(sealed.toUtf8()).toStdString();
                        };
                        s.yaml.replace(u"9000"_s, u"9001"_s);
                    }},
        SpoiledCase{"line_break_in_base64",
                    [](Subscription &s) { s.editBase64 = [](QByteArray &b) { b.insert(8, '\n'); }; }},
        SpoiledCase{"missing_padding",
                    [](Subscription &s) {
                        // A payload whose length needs padding, sent without it.
                        s.editPayload = [](Json &p) {
                            // Base64 ends in = unless the length is a multiple of 3. If the dump
                            // had 300 bytes, 300 % 3 would be 0 and one x would make it 301, which
                            // needs two = signs. The loop thus ends after two rounds at most, and
                            // the chopping below has something to remove.
                            for (std::string fill;; fill += 'x') {
                                p["fill"] = fill;
                                if (p.dump().size() % 3 != 0) break;
                            }
                        };
                        s.editBase64 = [](QByteArray &b) {
                            while (b.endsWith('=')) b.chop(1);
                        };
                    }},
        SpoiledCase{"trailing_characters",
                    [](Subscription &s) { s.editBase64 = [](QByteArray &b) { b.append(" x"); }; }},
        SpoiledCase{"duplicate_proxy",
                    [](Subscription &s) {
                        s.bindings.push_back({{"proxy", "A"}, {"node_id", hex32(9)}});
                    }},
        SpoiledCase{"upper_case_node_id",
                    [](Subscription &s) { s.bindings[0]["node_id"] = "ABCDEF0123456789ABCDEF0123456789"; }},
        SpoiledCase{"control_character_in_name", [](Subscription &s) { s.bindings[0]["proxy"] = "A\n"; }},
        SpoiledCase{"2049_bindings", [](Subscription &s) { s.bindings = manyBindings(2049); }},
        SpoiledCase{"header_repeated_in_yaml",
                    [](Subscription &s) { s.yaml += u"# pelko-scheduler-identity-v2: x\n"_s; }},
        SpoiledCase{"revision_0", [](Subscription &s) { s.editPayload = [](Json &p) { p["registry_revision"] = 0; }; }},
        SpoiledCase{"v_1", [](Subscription &s) { s.editPayload = [](Json &p) { p["v"] = 1; }; }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SchedulerIdentityManifest, takes2048Bindings) {
    Subscription s;
    s.bindings = manyBindings(2048);
    const auto m = SchedulerIdentityManifest::parse(s.text());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->bindings.size(), 2048u);
}

TEST(SchedulerIdentityManifest, keepsOnlyBindingsWhoseProxyArrivedUnchanged) {
    const Subscription s;
    // Two readings are compared: the engine's answer tells what each proxy was when delivered, the
    // applied configuration what it has become. A binding stays if the two maps are equal.
    const auto all = SchedulerIdentityManifest::forAppliedConfig(s.text(), engineAnswer(), appliedConfig());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->bindings.size(), 3u);  // key order does not matter

    Json altered = appliedConfig();
    altered["proxies"][1]["sni"] = "other";  // a rule override changed B
    altered["proxies"].erase(2);             // a script dropped C
    const auto kept = SchedulerIdentityManifest::forAppliedConfig(s.text(), engineAnswer(), altered);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->bindings.size(), 1u);
    EXPECT_EQ(kept->bindings[0].first, u"A"_s);
    // The id names the delivered header, not the bindings left over, so it survives the loss of
    // two.
    EXPECT_EQ(kept->id, all->id);

    // A port the engine read as text is not the number 443.
    Json quoted = engineAnswer();
    quoted["proxies"][0]["port"] = "443";
    const auto typed = SchedulerIdentityManifest::forAppliedConfig(s.text(), quoted, appliedConfig());
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->bindings.size(), 2u);

    // A bound proxy the engine did not read loses its binding.
    Json missing = engineAnswer();
    missing["proxies"].erase(0);
    const auto partial = SchedulerIdentityManifest::forAppliedConfig(s.text(), missing, appliedConfig());
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->bindings.size(), 2u);
}

// Either side's proxies must be a list of maps with distinct text names.
TEST(SchedulerIdentityManifest, noManifestForAProxyListThatIsNotOne) {
    const Subscription s;
    Json doubled = appliedConfig();
    doubled["proxies"].push_back({{"name", "A"}, {"type", "vless"}});
    Json unnamed = appliedConfig();
    unnamed["proxies"][1].erase("name");
    const Json cases[] = {doubled, unnamed, Json{{"proxies", "x"}}, Json::array(), Json{{"rules", Json::array()}}};
    for (const Json &bad : cases) {
        // A broken list voids the manifest altogether, unlike a single changed proxy, which costs
        // just its binding. Each bad value is tried on both sides, since either list can be the
        // broken one.
        EXPECT_EQ(SchedulerIdentityManifest::forAppliedConfig(s.text(), engineAnswer(), bad), std::nullopt) << bad;
        EXPECT_EQ(SchedulerIdentityManifest::forAppliedConfig(s.text(), bad, appliedConfig()), std::nullopt) << bad;
    }
}

TEST(ReadSchedulerSubscription, readsUpTo8MiB) {
    TempDir dir;
    // 8388608 is 8 * 1024 * 1024, the largest size still read; one more byte gives an empty string
    // rather than the first 8 MiB.
    const std::string fits(8388608, 'a');
    const QString small = QString::fromStdString(dir.write("fits.yaml", fits).string());
    const QString large = QString::fromStdString(dir.write("large.yaml", fits + "a").string());
    // The byte ff never occurs in UTF-8, and the file must not come back with a replacement
    // character in its place.
    const QString bad = QString::fromStdString(dir.write("bad.yaml", "a\xff").string());
    EXPECT_EQ(readSchedulerSubscription(small).size(), 8388608);
    EXPECT_EQ(readSchedulerSubscription(large), QString());
    EXPECT_EQ(readSchedulerSubscription(bad), QString());
    EXPECT_EQ(readSchedulerSubscription(std::nullopt), QString());
    EXPECT_EQ(readSchedulerSubscription(QString::fromStdString((dir / "none").string())), QString());
}

// A subscription file over YAML bytes that need not be text.
QByteArray sealedFile(const QByteArray &rest) {
    // The default body is thrown away; just its header line is used, with the digest set to that
    // of rest. Working on bytes keeps invalid UTF-8 in rest as it is, where a trip through QString
    // would replace it.
    Subscription s;
    s.editPayload = [rest](Json &p) { p["content_sha256"] = scheduler::sha256Hex(rest).toStdString(); };
    const QByteArray header = s.text().toUtf8();
    return header.left(header.indexOf('\n') + 1) + rest;
}

// The apply reads the manifest straight from the file's bytes: the same
// manifest the file's text gives, and none wherever that text would be "".
TEST(ReadSchedulerManifest, readsWhatTheTextGives) {
    TempDir dir;
    const auto path = [&](const char *name, const QByteArray &content) {
        return QString::fromStdString(dir.write(name, content.toStdString()).string());
    };
    const QByteArray yaml = Subscription().yaml.toUtf8();
    const QByteArray file = sealedFile(yaml);
    const auto expected = SchedulerIdentityManifest::parse(QString::fromUtf8(file));
    ASSERT_TRUE(expected);
    EXPECT_EQ(readSchedulerManifest(path("plain.yaml", file)), expected);
    // The byte order mark is part of neither the header nor the digest.
    EXPECT_EQ(readSchedulerManifest(path("bom.yaml", "\xEF\xBB\xBF" + file)), expected);

    // Sealed, but no text: invalid UTF-8, or one byte over 8 MiB.
    const QByteArray invalid = sealedFile(yaml + "# \xff\n");
    // Shows that header and digest are in order, so the refusal on the next line is due to the
    // text check alone.
    ASSERT_TRUE(SchedulerIdentityManifest::parseUtf8(invalid));
    EXPECT_EQ(readSchedulerManifest(path("invalid.yaml", invalid)), std::nullopt);
    const qsizetype limit = SchedulerIdentityManifest::kMaxSubscriptionBytes;
    QByteArray padded = yaml + '#';
    // The header's length does not depend on the body, as the digest has 64 digits either way. If
    // the file with the bare # had 600 bytes, 8388008 more would bring it to the limit exactly.
    padded.append(limit - sealedFile(padded).size(), 'x');
    EXPECT_TRUE(readSchedulerManifest(path("fits.yaml", sealedFile(padded))));
    EXPECT_EQ(readSchedulerManifest(path("large.yaml", sealedFile(padded + 'x'))), std::nullopt);

    // No header at the very start: none, whatever follows.
    EXPECT_EQ(readSchedulerManifest(path("bare.yaml", yaml)), std::nullopt);
    EXPECT_EQ(readSchedulerManifest(path("late.yaml", "\n" + file)), std::nullopt);
    EXPECT_EQ(readSchedulerManifest(path("short.yaml", "# pelko")), std::nullopt);
    EXPECT_EQ(readSchedulerManifest(path("empty.yaml", "")), std::nullopt);

    EXPECT_EQ(readSchedulerManifest(std::nullopt), std::nullopt);
    EXPECT_EQ(readSchedulerManifest(QString::fromStdString((dir / "none").string())), std::nullopt);
}

TEST(SchedulerIdentityState, onlyTheLatestApplyCommits) {
    SchedulerIdentityState state;
    const Subscription s;
    const qint64 first = state.beginApply();
    const qint64 second = state.beginApply();
    // The first ticket is stale once the second exists, so a slow earlier apply cannot overwrite
    // the configuration of a later one.
    state.commit(first, SchedulerIdentityManifest::parse(s.text()), scheduler::sha256Hex("old"));
    EXPECT_EQ(state.appliedConfigSha256(), std::nullopt);
    EXPECT_EQ(state.manifest(), std::nullopt);
    state.commit(second, SchedulerIdentityManifest::parse(s.text()), scheduler::sha256Hex("new"));
    EXPECT_EQ(state.appliedConfigSha256(), scheduler::sha256Hex("new"));
    EXPECT_TRUE(state.manifest());
    // Clears the state at once, before any commit: while an apply is under way, the old digest
    // must not pass for the running configuration.
    state.beginApply();
    EXPECT_EQ(state.appliedConfigSha256(), std::nullopt);
    EXPECT_EQ(state.manifest(), std::nullopt);
}

}  // namespace
