// The rule editor's fields: what an existing rule opens as, the checks on
// submit, and the rule text a submit gives (as typed, flags only where the
// type takes them).

#include "views/rules/rule_form.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(RuleForm, OffersTheThirtyTypesInOrderAndStartsANewRuleAsDomainToDirect) {
    const QStringList types = RuleForm::types();
    ASSERT_EQ(types.size(), 30);
    EXPECT_EQ(types.first(), u"DOMAIN"_s);
    EXPECT_EQ(types.at(1), u"DOMAIN-SUFFIX"_s);
    // Without a length, mid(27) runs to the end of the list, so the comparison also proves that
    // nothing follows NOT: with 30 entries, indexes 27 to 29 are exactly these three.
    EXPECT_EQ(types.mid(27), (QStringList{u"AND"_s, u"OR"_s, u"NOT"_s}));
    // MATCH is missing here as a rule type but is offered as a target on the next line; the two
    // lists are separate.
    for (const QString &absent : {u"MATCH"_s, u"RULE-SET"_s, u"SUB-RULE"_s}) EXPECT_FALSE(types.contains(absent));
    EXPECT_EQ(RuleForm::targets(), (QStringList{u"DIRECT"_s, u"REJECT"_s, u"MATCH"_s}));

    RuleForm form;
    EXPECT_EQ(form.type(), u"DOMAIN"_s);
    EXPECT_EQ(form.property("target").toString(), u"DIRECT"_s);
    EXPECT_EQ(form.property("content").toString(), QString());
    EXPECT_FALSE(form.hasParams());
}

// Each text goes in through setRuleText and comes out through submit, so splitting and building
// must mirror each other. MATCH,Proxy opens with empty content and must still submit, so the
// empty-content check cannot apply to that type.
TEST(RuleForm, AnExistingRuleOpensAsItsParts) {
    struct Case {
        QString text, type, content, target;
        bool src, noResolve;
    };
    // Splitting at every comma would break the AND rule: its content holds commas of its own, so
    // the outer brackets stay together and REJECT after them is the target. MATCH,Proxy has only
    // two parts, so the second is the target and the content stays empty.
    const Case cases[] = {
        {u"DOMAIN-SUFFIX,example.org,REJECT"_s, u"DOMAIN-SUFFIX"_s, u"example.org"_s, u"REJECT"_s, false, false},
        {u"GEOIP,CN,DIRECT,no-resolve"_s, u"GEOIP"_s, u"CN"_s, u"DIRECT"_s, false, true},
        {u"IP-CIDR,10.0.0.0/8,Proxy,src,no-resolve"_s, u"IP-CIDR"_s, u"10.0.0.0/8"_s, u"Proxy"_s, true, true},
        {u"AND,((DOMAIN,a.test),(NETWORK,UDP)),REJECT"_s, u"AND"_s, u"((DOMAIN,a.test),(NETWORK,UDP))"_s, u"REJECT"_s,
         false, false},
        // Types no new rule gets keep their parts in the fields they stand in.
        {u"RULE-SET,ads,REJECT"_s, u"RULE-SET"_s, u"ads"_s, u"REJECT"_s, false, false},
        {u"MATCH,Proxy"_s, u"MATCH"_s, QString(), u"Proxy"_s, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        RuleForm form;
        form.setRuleText(c.text);
        EXPECT_EQ(form.type(), c.type);
        EXPECT_EQ(form.property("content").toString(), c.content);
        EXPECT_EQ(form.property("target").toString(), c.target);
        EXPECT_EQ(form.property("src").toBool(), c.src);
        EXPECT_EQ(form.property("noResolve").toBool(), c.noResolve);
        // Confirming unchanged gives the same text back.
        EXPECT_EQ(form.submit(), c.text);
    }
}

// When a check fails, submit() returns an empty text and leaves the reason in contentError or
// targetError. The checks are independent: with both fields empty, both errors are set.
TEST(RuleForm, SubmitChecksTheFieldsAndBuildsTheTextAsTyped) {
    struct Case {
        const char *name;
        QString type, content, target;
        bool src, noResolve;
        QString expected, contentError, targetError;
    };
    const QString noContent = u"Content cannot be empty"_s;
    const QString noTarget = u"Rule target cannot be empty"_s;
    // Where a type takes both flags, src is written before no-resolve. The DOMAIN row has both
    // switched on, yet its text ends at DIRECT.
    const Case cases[] = {
        // clang-format off
        {"nothing typed", u"DOMAIN"_s, {}, u"DIRECT"_s, false, false, {}, noContent, {}},
        {"no target", u"DOMAIN"_s, u"a.test"_s, {}, false, false, {}, {}, noTarget},
        {"neither", u"DOMAIN"_s, {}, {}, false, false, {}, noContent, noTarget},
        {"flags", u"IP-CIDR"_s, u"10.0.0.0/8"_s, u"DIRECT"_s, true, true, u"IP-CIDR,10.0.0.0/8,DIRECT,src,no-resolve"_s,
         {}, {}},
        {"no-resolve only", u"GEOIP"_s, u"CN"_s, u"DIRECT"_s, false, true, u"GEOIP,CN,DIRECT,no-resolve"_s, {}, {}},
        {"flags of a type without them", u"DOMAIN"_s, u"a.test"_s, u"DIRECT"_s, true, true, u"DOMAIN,a.test,DIRECT"_s,
         {}, {}},
        {"not trimmed", u"DOMAIN-KEYWORD"_s, u" ads "_s, u"My group "_s, false, false,
         u"DOMAIN-KEYWORD, ads ,My group "_s, {}, {}},
        {"the profile's catch-all", u"PROCESS-NAME"_s, u"app.exe"_s, u"MATCH"_s, false, false,
         u"PROCESS-NAME,app.exe,MATCH"_s, {}, {}},
        // clang-format on
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RuleForm form;
        form.setType(c.type);
        form.setProperty("content", c.content);
        form.setProperty("target", c.target);
        form.setProperty("src", c.src);
        form.setProperty("noResolve", c.noResolve);
        // This has to run before the two errors are read, because they are results of the submit.
        EXPECT_EQ(form.submit(), c.expected);
        EXPECT_EQ(form.contentError(), c.contentError);
        EXPECT_EQ(form.targetError(), c.targetError);
    }
}

// Changing the type does not clear the flags. hasParams() turns false and submit leaves them out,
// while the stored values wait for a type that takes them.
TEST(RuleForm, FlagsSurviveATurnThroughATypeWithoutThem) {
    RuleForm form;
    form.setType(u"IP-CIDR"_s);
    EXPECT_TRUE(form.hasParams());
    form.setProperty("content", u"10.0.0.0/8"_s);
    form.setProperty("src", true);
    form.setProperty("noResolve", true);
    form.setType(u"DOMAIN"_s);
    EXPECT_FALSE(form.hasParams());
    // No target was set in this test, so DIRECT is the new form's default. The content entered
    // under IP-CIDR carries over to DOMAIN unchanged.
    EXPECT_EQ(form.submit(), u"DOMAIN,10.0.0.0/8,DIRECT"_s);
    form.setType(u"IP-CIDR"_s);
    EXPECT_TRUE(form.property("src").toBool());
    EXPECT_TRUE(form.property("noResolve").toBool());
    // An unknown type text changes nothing.
    form.setType(u"NO-SUCH-TYPE"_s);
    EXPECT_EQ(form.type(), u"IP-CIDR"_s);
}
