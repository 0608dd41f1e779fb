/*
 * Pins down the text, JSON and positional forms of the program's enums, so that a renamed, added
 * or moved value shows up as a failing test. The generic helpers (enumText, enumValues, enumIndex,
 * metaOf) are checked on sample values, and the per-enum extension helpers on their own tables.
 * The expected strings, counts and positions are written out by hand, so a deliberate change to an
 * enum has to be made here too. The tests share no state and can run in any order.
 */
#include "enum/enums.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace pelko;

TEST(Enums, TextFormIsTypeDotName) {
    EXPECT_EQ(enumText(CoreStatus::connected), u"CoreStatus.connected"_s);
    EXPECT_EQ(enumText(AuthorizeCode::success), u"AuthorizeCode.success"_s);
    EXPECT_EQ(enumText(LoadingTag::backup_restore), u"LoadingTag.backup_restore"_s);
    // The trailing underscore keeps the enumerator clear of the C++ keyword and must not reach the
    // text.
    EXPECT_EQ(enumText(ChipType::delete_), u"ChipType.delete"_s);
}

TEST(Enums, JsonNamesRoundTrip) {
    EXPECT_EQ(Json(DnsMode::fakeIp), Json("fake-ip"));
    EXPECT_EQ(Json("redir-host").get<DnsMode>(), DnsMode::redirHost);
    EXPECT_EQ(Json(ExternalControllerStatus::close), Json(""));
    EXPECT_EQ(Json(ExternalControllerStatus::open), Json("127.0.0.1:9090"));
    EXPECT_EQ(Json("").get<ExternalControllerStatus>(), ExternalControllerStatus::close);
    // ResultType travels as a number, not as a name.
    EXPECT_EQ(Json(ResultType::error), Json(-1));
    EXPECT_EQ(Json(ResultType::success), Json(0));
    EXPECT_EQ(Json(-1).get<ResultType>(), ResultType::error);
    EXPECT_EQ(Json(LogLevel::warning), Json("warning"));
    EXPECT_EQ(Json(GroupType::URLTest), Json("URLTest"));

    // Every value of every serialised table reads back as itself.
    const auto roundTrip = [](auto values) {
        // Taking v by value makes decltype(v) the plain enum type; with a const reference it would
        // be a reference type, which get could not return. Two values sharing one JSON name could
        // not both pass.
        for (auto v : values) EXPECT_EQ(Json(v).template get<decltype(v)>(), v) << enumText(v).toStdString();
    };
    roundTrip(enumValues<ActionMethod>());
    roundTrip(enumValues<RuleAction>());
    roundTrip(enumValues<DnsMode>());
    roundTrip(enumValues<DashboardWidget>());
    roundTrip(enumValues<RuleScene>());
}

TEST(Enums, UnknownNameFailsWithTheSupportedList) {
    try {
        (void)Json("trace").get<LogLevel>();
        // Reached only when the unknown name was accepted without an exception.
        FAIL() << "no error";
    } catch (const json::JsonError &e) {
        EXPECT_EQ(e.message(), u"`trace` is not one of the supported values: debug, info, warning, error, silent"_s);
    }
    EXPECT_EQ(metaOf<HotAction>().missingMessage(),
              u"A value must be provided. Supported values: start, view, mode, proxy, tun"_s);
}

TEST(Enums, ActionMethodKeepsTheEnginesOrder) {
    const QStringList names = metaOf<ActionMethod>().names();
    // Positions run from 0 to 40. An entry inserted before a sampled name shifts it, but swapping
    // two unsampled entries would go unnoticed.
    ASSERT_EQ(names.size(), 41);
    EXPECT_EQ(names.first(), u"message"_s);
    EXPECT_EQ(names.at(9), u"schedulerPolicy"_s);
    EXPECT_EQ(names.at(15), u"asyncProbeData"_s);
    EXPECT_EQ(names.at(32), u"setupConfig"_s);
    EXPECT_EQ(names.last(), u"getCurrentProfileName"_s);
    EXPECT_EQ(enumIndex(ActionMethod::getCurrentProfileName), 40);
}

TEST(Enums, RuleActionValuesAndLists) {
    EXPECT_EQ(metaOf<RuleAction>().names().size(), 33);
    EXPECT_EQ(RuleActionExt::value(RuleAction::IP_CIDR6), u"IP-CIDR6"_s);
    EXPECT_EQ(RuleActionExt::value(RuleAction::SRC_IP_CIDR), u"SRC-IP-CIDR"_s);
    EXPECT_EQ(RuleActionExt::value(RuleAction::MATCH), u"MATCH"_s);
    EXPECT_EQ(RuleActionExt::fromValue(u"DOMAIN-SUFFIX"), RuleAction::DOMAIN_SUFFIX);
    const auto added = RuleActionExt::addedRuleActions();
    // Three of the 33 actions are left out of this list.
    EXPECT_EQ(added.size(), 30);
    EXPECT_EQ(added.first(), RuleAction::DOMAIN);
    EXPECT_EQ(added.last(), RuleAction::NOT);
    EXPECT_TRUE(RuleActionExt::hasParams(RuleAction::RULE_SET));
    EXPECT_FALSE(RuleActionExt::hasParams(RuleAction::DOMAIN));
}

TEST(Enums, GroupTypeOperations) {
    EXPECT_EQ(GroupTypeExtension::parseProfileType(u"url-test"), GroupType::URLTest);
    EXPECT_EQ(GroupTypeExtension::parseProfileType(u"select"), GroupType::Selector);
    EXPECT_EQ(GroupTypeExtension::parseProfileType(u"load-balance"), GroupType::LoadBalance);
    // Parsing takes the profile's spelling, "select"; the enum's own name is refused with nullopt,
    // although valueList gives that name.
    EXPECT_EQ(GroupTypeExtension::parseProfileType(u"Selector"), std::nullopt);
    EXPECT_EQ(GroupTypeExtension::valueList(),
              (QStringList{u"Selector"_s, u"URLTest"_s, u"Fallback"_s, u"LoadBalance"_s, u"Relay"_s}));
    EXPECT_TRUE(GroupTypeExtension::isComputedSelected(GroupType::Fallback));
    EXPECT_FALSE(GroupTypeExtension::isComputedSelected(GroupType::Selector));
}

TEST(Enums, LogLevelColours) {
    EXPECT_EQ(LogLevelExt::color(LogLevel::debug), 0xFFBDBDBDu);
    // Info has no colour of its own, so callers must handle an empty result.
    EXPECT_EQ(LogLevelExt::color(LogLevel::info), std::nullopt);
    // Lightness falls from about 0.625 to 0.525 at full saturation: red stays FF, green drops from
    // AB to 95 and blue from 40 to 0D.
    EXPECT_EQ(LogLevelExt::color(LogLevel::warning), 0xFFFF950Du);  // #FFAB40 with lightness - 0.1
    EXPECT_EQ(LogLevelExt::color(LogLevel::error), 0xFFFF5252u);
    EXPECT_EQ(LogLevelExt::color(LogLevel::silent), 0xFF616161u);
}

TEST(Enums, PositionsAreDeclarationOrder) {
    EXPECT_EQ(enumIndex(ProxiesType::list), 1);
    EXPECT_EQ(enumIndex(TrafficUnit::TB), 4);
    EXPECT_EQ(enumValues<DashboardWidget>().size(), 10);
    EXPECT_EQ(DashboardWidgetExt::defaultList().size(), 7);
    EXPECT_EQ(enumName(PageLabel::account), u"account"_s);
}
