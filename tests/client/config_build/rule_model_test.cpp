// Rule lines, the rule list helper and the TUN settings the engine receives.

#include "models/clash_config/parsed_rule.h"
#include "models/clash_config/rule.h"
#include "models/clash_config/tun_ext.h"

#include <gtest/gtest.h>

namespace {

// Parses rule lines into their parts and writes them back, edits rule lists by id, and derives the
// TUN settings that go to the engine. One table drives the parser: a row gives the line, the
// expected parts and the text written back, which may differ from the line. The list and TUN tests
// build their input in place and compare whole values. Tests share nothing but the constant table
// and small helpers.
QString s(const char *t) { return QString::fromUtf8(t); }
// nullptr stands for an absent part, "" for one that is present but empty. The parser keeps the
// two apart: MATCH,Proxy has empty content, RULE-SET,ads,REJECT has none.
std::optional<QString> opt(const char *t) {
    if (t == nullptr) return std::nullopt;
    return QString::fromUtf8(t);
}

struct ParseCase {
    const char *line;
    RuleAction action;
    const char *content;
    const char *target;
    const char *provider;
    const char *subRule;
    bool noResolve;
    bool src;
    // Need not equal line: MATCH,Proxy comes back as MATCH,,Proxy, with the empty content in its
    // place.
    const char *writtenBack;
};

class ParsedRuleTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsedRuleTable, ParsesAndWritesBack) {
    const ParseCase &c = GetParam();
    const auto r = ParsedRule::parseString(s(c.line));
    ASSERT_TRUE(r.isSuccess()) << r.message.toStdString();
    EXPECT_EQ(r->ruleAction, c.action);
    EXPECT_EQ(r->content, opt(c.content));
    EXPECT_EQ(r->ruleTarget, opt(c.target));
    EXPECT_EQ(r->ruleProvider, opt(c.provider));
    EXPECT_EQ(r->subRule, opt(c.subRule));
    EXPECT_EQ(r->noResolve, c.noResolve);
    EXPECT_EQ(r->src, c.src);
    EXPECT_EQ(ParsedRuleExt::value(*r), s(c.writtenBack));
}

// The type decides which field takes a part: ads goes to the provider for RULE-SET, sub1 to the
// sub-rule for SUB-RULE. A part that is exactly src counts as the flag even where content is
// expected, so DOMAIN-KEYWORD,src,PROXY is left with empty content, while src.example.org stays
// content. Commas inside the parentheses of AND do not split.
const ParseCase kParseCases[] = {
    {"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", RuleAction::IP_CIDR, "10.0.0.0/8", "DIRECT", nullptr, nullptr, true, false,
     "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"},
    {"MATCH,Proxy", RuleAction::MATCH, "", "Proxy", nullptr, nullptr, false, false, "MATCH,,Proxy"},
    {"RULE-SET,ads,REJECT", RuleAction::RULE_SET, nullptr, "REJECT", "ads", nullptr, false, false,
     "RULE-SET,ads,REJECT"},
    // Flags on a type without parameters are dropped when written back.
    {"DOMAIN,example.org,DIRECT,no-resolve", RuleAction::DOMAIN, "example.org", "DIRECT", nullptr, nullptr, true, false,
     "DOMAIN,example.org,DIRECT"},
    // Flags come out in one order whatever order they came in.
    {"IP-CIDR6,::1/128,no-resolve,DIRECT,src", RuleAction::IP_CIDR6, "::1/128", "DIRECT", nullptr, nullptr, true, true,
     "IP-CIDR6,::1/128,DIRECT,src,no-resolve"},
    {"DOMAIN-KEYWORD,src,PROXY", RuleAction::DOMAIN_KEYWORD, "", "PROXY", nullptr, nullptr, false, true,
     "DOMAIN-KEYWORD,,PROXY"},
    {"DOMAIN-SUFFIX,src.example.org,PROXY", RuleAction::DOMAIN_SUFFIX, "src.example.org", "PROXY", nullptr, nullptr,
     false, false, "DOMAIN-SUFFIX,src.example.org,PROXY"},
    {"AND,((DOMAIN,example.org),(NETWORK,UDP)),REJECT", RuleAction::AND, "((DOMAIN,example.org),(NETWORK,UDP))",
     "REJECT", nullptr, nullptr, false, false, "AND,((DOMAIN,example.org),(NETWORK,UDP)),REJECT"},
    {"SUB-RULE,(NETWORK,TCP),sub1", RuleAction::SUB_RULE, "(NETWORK,TCP)", nullptr, nullptr, "sub1", false, false,
     "SUB-RULE,(NETWORK,TCP),sub1"},
    // The type is matched exactly: an unknown or lower-case word reads as DOMAIN.
    {"domain-suffix,example.org,DIRECT", RuleAction::DOMAIN, "example.org", "DIRECT", nullptr, nullptr, false, false,
     "DOMAIN,example.org,DIRECT"},
    // No trimming: blanks stay part of the parts.
    {"DOMAIN, example.org ,DIRECT", RuleAction::DOMAIN, " example.org ", "DIRECT", nullptr, nullptr, false, false,
     "DOMAIN, example.org ,DIRECT"},
};

// Cases are named by their index, as in Lines/ParsedRuleTable.ParsesAndWritesBack/0, so a row
// inserted in the table renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Lines, ParsedRuleTable, ::testing::ValuesIn(kParseCases));

// Flags do not count as parts: DOMAIN,no-resolve is left with a type and no target, src,no-resolve
// with neither.
TEST(ParsedRule, RejectsLinesWithoutTypeAndTarget) {
    for (const char *line : {"", "MATCH", "src,no-resolve", "DOMAIN,no-resolve"}) {
        const auto r = ParsedRule::parseString(s(line));
        EXPECT_TRUE(r.isError()) << line;
        EXPECT_FALSE(r.message.isEmpty()) << line;
    }
}

Rule rule(qint64 id, const char *value) { return Rule{id, s(value), std::nullopt}; }

TEST(RulesExt, CopyAndPutReplacesInPlaceOrPrepends) {
    const QList<Rule> rules{rule(1, "a"), rule(2, "b"), rule(3, "c"), rule(4, "d"), rule(5, "e")};

    // The id decides the match, not the text: id 4 sits at index 3, and its "d" becomes "D" there.
    const auto replaced = RulesExt::copyAndPut(rules, rule(4, "D"));
    ASSERT_EQ(replaced.size(), 5);
    EXPECT_EQ(replaced.at(3), rule(4, "D"));
    EXPECT_EQ(replaced.at(4), rule(5, "e"));

    // No rule has id 9, so the new one goes to the front and the five others move down by one.
    const auto added = RulesExt::copyAndPut(rules, rule(9, "new"));
    ASSERT_EQ(added.size(), 6);
    EXPECT_EQ(added.first(), rule(9, "new"));
    EXPECT_EQ(added.mid(1), rules);

    EXPECT_EQ(rules.at(3), rule(4, "d"));  // the input stays as it was
}

TEST(Rule, CreateGivesFreshIdAndNoOrder) {
    const Rule a = Rule::create(s("DOMAIN,a.org,DIRECT"));
    const Rule b = Rule::create(s("DOMAIN,a.org,DIRECT"));
    EXPECT_EQ(a.value, s("DOMAIN,a.org,DIRECT"));
    EXPECT_FALSE(a.order.has_value());
    EXPECT_GT(a.id, 0);
    EXPECT_NE(a.id, b.id);
}

TEST(TunExt, RealTunRoutesAutomaticallyForEitherMode) {
    Tun tun;
    tun.enable = true;
    // Set to the opposite of the expected value so that the override shows; routeAddress below is
    // filled for the same reason.
    tun.autoRoute = false;
    tun.stack = TunStack::gvisor;
    tun.routeAddress = {s("10.0.0.0/8")};
    for (RouteMode mode : {RouteMode::bypassPrivate, RouteMode::config}) {
        // Starting from the input means that fields not overwritten here, such as stack, are
        // expected to pass through unchanged.
        Tun expected = tun;
        expected.device = TunExt::interfaceName(tun.device);
        expected.autoRoute = true;
        expected.routeAddress = {};
        EXPECT_EQ(TunExt::getRealTun(tun, mode), expected);
    }
}

TEST(TunExt, TheEngineGetsADeviceNameALinuxInterfaceCanCarry) {
    struct Row {
        const char *device;
        bool valid;
    };
    const Row rows[] = {
        {"tun7", true},
        {"pelko-tun.0", true},
        {"fifteen-bytes-x", true},
        {"Pelko VPN", false},         // the default: a space
        {"sixteen-bytes-xx", false},  // longer than 15
        {"a/b", false},
        {"a:1", false},
        {"tab\there", false},
        {".", false},
        {"..", false},
        {"", false},
        {"t\u00fcnnel123456789", false},  // 15 characters but 16 bytes
    };
    for (const Row &row : rows) {
        const QString device = QString::fromUtf8(row.device);
        EXPECT_EQ(TunExt::isLinuxInterfaceName(device), row.valid) << row.device;
#if defined(Q_OS_LINUX)
        Tun tun;
        tun.device = device;
        // A valid name passes unchanged; a refused one gives way to a fixed name, so the default
        // "Pelko VPN" reaches the engine as pelkotun.
        EXPECT_EQ(TunExt::getRealTun(tun, RouteMode::config).device, row.valid ? device : s("pelkotun")) << row.device;
#endif
    }
}

}  // namespace
