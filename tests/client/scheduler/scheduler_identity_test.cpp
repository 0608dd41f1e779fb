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
    Json bindings = Json::array({{{"proxy", "A"}, {"node_id", hex32(1)}},
                                 {{"proxy", "B"}, {"node_id", hex32(2)}, {"route_id", hex32(3)}},
                                 {{"proxy", "C"}, {"node_id", hex32(4)}, {"route_id", nullptr}}});
    std::function<void(Json &)> editPayload = [](Json &) {};
    std::function<void(QByteArray &)> editBase64 = [](QByteArray &) {};
    QString lineEnd = u"\n"_s;

    Json payload() const {
        Json p = {{"v", 2},
                  {"registry_revision", 3},
                  {"observed_at", 1700000000},
                  {"content_sha256", scheduler::sha256Hex(yaml.toUtf8()).toStdString()},
                  {"bindings", bindings}};
        editPayload(p);
        return p;
    }
    QString text() const {
        QByteArray encoded = QByteArray::fromStdString(payload().dump()).toBase64();
        editBase64(encoded);
        return SchedulerIdentityManifest::headerPrefix() + QString::fromLatin1(encoded) + lineEnd + yaml;
    }
};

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
    const auto all = SchedulerIdentityManifest::forAppliedConfig(s.text(), appliedConfig());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->bindings.size(), 3u);  // key order does not matter

    Json altered = appliedConfig();
    altered["proxies"][1]["sni"] = "other";  // a rule override changed B
    altered["proxies"].erase(2);             // a script dropped C
    const auto kept = SchedulerIdentityManifest::forAppliedConfig(s.text(), altered);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->bindings.size(), 1u);
    EXPECT_EQ(kept->bindings[0].first, u"A"_s);
    EXPECT_EQ(kept->id, all->id);

    Json doubled = appliedConfig();
    doubled["proxies"].push_back({{"name", "A"}, {"type", "vless"}});
    EXPECT_EQ(SchedulerIdentityManifest::forAppliedConfig(s.text(), doubled), std::nullopt);
    EXPECT_EQ(SchedulerIdentityManifest::forAppliedConfig(s.text(), Json{{"proxies", "x"}}), std::nullopt);
}

TEST(SchedulerIdentityManifest, quotedNumbersStayText) {
    Subscription s;
    s.yaml = u"proxies:\n  - {name: A, type: vless, server: a.example, port: \"443\"}\n"_s;
    const auto m = SchedulerIdentityManifest::forAppliedConfig(s.text(), appliedConfig());
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->bindings.empty());  // "443" is not 443
}

TEST(ReadSchedulerSubscription, readsUpTo8MiB) {
    TempDir dir;
    const std::string fits(8388608, 'a');
    const QString small = QString::fromStdString(dir.write("fits.yaml", fits).string());
    const QString large = QString::fromStdString(dir.write("large.yaml", fits + "a").string());
    const QString bad = QString::fromStdString(dir.write("bad.yaml", "a\xff").string());
    EXPECT_EQ(readSchedulerSubscription(small).size(), 8388608);
    EXPECT_EQ(readSchedulerSubscription(large), QString());
    EXPECT_EQ(readSchedulerSubscription(bad), QString());
    EXPECT_EQ(readSchedulerSubscription(std::nullopt), QString());
    EXPECT_EQ(readSchedulerSubscription(QString::fromStdString((dir / "none").string())), QString());
}

TEST(SchedulerIdentityState, onlyTheLatestApplyCommits) {
    SchedulerIdentityState state;
    const Subscription s;
    const qint64 first = state.beginApply();
    const qint64 second = state.beginApply();
    state.commit(first, SchedulerIdentityManifest::parse(s.text()), "old");
    EXPECT_EQ(state.appliedConfigSha256(), std::nullopt);
    EXPECT_EQ(state.manifest(), std::nullopt);
    state.commit(second, SchedulerIdentityManifest::parse(s.text()), "new");
    EXPECT_EQ(state.appliedConfigSha256(), scheduler::sha256Hex("new"));
    EXPECT_TRUE(state.manifest());
    state.beginApply();
    EXPECT_EQ(state.appliedConfigSha256(), std::nullopt);
    EXPECT_EQ(state.manifest(), std::nullopt);
}

}  // namespace
