/*
 * Checks that a proxy group is read from JSON with its members, survives a write and a second
 * read, fails as a whole when a field is missing or has the wrong type, and compares its members
 * in order.
 */
#include "models/group.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Group, ReadsMembersAndDefaults) {
    const auto g = Group::fromJson(Json::parse(R"({
        "type": "URLTest", "name": "Auto", "now": "hk",
        "all": [{"name": "hk", "type": "Shadowsocks"}, {"name": "Inner", "type": "Selector", "now": "jp"}]
    })"));
    EXPECT_EQ(g.type, GroupType::URLTest);
    ASSERT_EQ(g.all.size(), 2);
    // The member Inner is itself a selector, yet it is read as a plain Proxy that keeps just the
    // name of its choice.
    EXPECT_EQ(g.all.at(1).now, u"jp"_s);
    EXPECT_EQ(g.icon, u""_s);
    EXPECT_FALSE(g.hidden.has_value());
    EXPECT_EQ(g.all.at(0), (Proxy{u"hk"_s, u"Shadowsocks"_s, std::nullopt}));
    EXPECT_EQ(Group::fromJson(g.toJson()), g);
}

TEST(Group, RejectedInputs) {
    const char *cases[] = {
        R"({"type": "Direct", "name": "x"})",                            // not a group type
        R"({"type": "Selector"})",                                       // no name
        R"({"name": "x"})",                                              // no type
        R"({"type": "Selector", "name": "x", "all": [{"name": "a"}]})",  // member without type
        R"({"type": "Selector", "name": "x", "hidden": "yes"})",
    };
    for (const char *c : cases) EXPECT_FALSE(pelko::json::decode<Group>(Json::parse(c)).value) << c;
}

TEST(Group, MemberOrderMatters) {
    Group a;
    a.name = u"G"_s;
    a.all = {Proxy{u"a"_s, u"Direct"_s, {}}, Proxy{u"b"_s, u"Direct"_s, {}}};
    Group b = a;
    EXPECT_EQ(a, b);
    // The same two members swapped: list order alone makes the groups unequal.
    b.all = {a.all.at(1), a.all.at(0)};
    EXPECT_NE(a, b);
}
