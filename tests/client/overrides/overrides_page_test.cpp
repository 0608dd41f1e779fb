// One profile's overrides over a real store with the dialogs faked: the mode
// and the script choice stored on the profile, the added rules with the
// page's selection (select all, back, delete for every profile), the global
// rules switched off for one profile only, the preview and the apply on close.

#include "../profiles/fake_profile_actions.h"
#include "overrides_rig.h"

#include "views/overrides/overrides_page.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The fake actions and the counter stand before the page because the page is built with them, and
// they outlive it, as members are destroyed in reverse order.
struct Rig : OverridesStore {
    explicit Rig(const std::string &addedSql = {}) : OverridesStore(addedSql) {}
    FakeProfileActions actions;
    int applies = 0;
    // The callback counts how often the page asks for its changes to be applied.
    OverridesPage page{1, {profiles, scripts, rules, view}, actions, [this] { ++applies; }};

    [[nodiscard]] QStringList values() const {
        QStringList out;
        for (const AddedRuleRow &row : page.rows()) out.append(row.value);
        return out;
    }
    // Dereferences the lookup without a check, so the id has to be one of the stored profiles, 1
    // or 2.
    [[nodiscard]] Profile profileOf(qint64 id) const { return *ProfilesExt::getProfile(profiles.value(), id); }
    [[nodiscard]] QVariantMap globalRule(int i) const { return page.globalRules().at(i).toMap(); }
    // The cells fill through the event loop; two global rules and two scripts are what the store
    // seeds.
    bool loaded() {
        return spinUntil([&] { return page.globalRules().size() == 2 && page.scripts().size() == 2; });
    }
};

// Rows are in the form the store's constructor inserts; it links each of them to profile 1.
const std::string kThreeRules =
    "(10, 'DOMAIN,a.test,DIRECT'), (11, 'DOMAIN,b.test,DIRECT'), (12, 'DOMAIN,c.test,DIRECT')";

}  // namespace

TEST(OverridesPage, TheModeAndTheScriptAreStoredOnTheProfileAndKeepEachOther) {
    Rig r(kThreeRules);
    ASSERT_TRUE(r.loaded());
    // Never set: standard.
    EXPECT_FALSE(r.page.script());
    // The stored mode is read back straight after the call, while the signal is waited for.
    QSignalSpy modes(&r.page, &OverridesPage::profileChanged);
    r.page.setScript(true);
    EXPECT_TRUE(r.page.script());
    EXPECT_EQ(r.profileOf(1).overwriteType, OverwriteType::script);
    EXPECT_TRUE(spinUntil([&] { return modes.count() >= 1; }));

    // Tapping a script chooses it; tapping the chosen one again clears it.
    r.page.chooseScript(u"6"_s);
    EXPECT_EQ(r.profileOf(1).scriptId, 6);
    // Script 6 is the second seeded one, hence index 1; the page takes script ids as text.
    EXPECT_EQ(r.page.scripts().at(1).toMap().value(u"chosen"_s), true);
    r.page.chooseScript(u"5"_s);
    EXPECT_EQ(r.profileOf(1).scriptId, 5);
    r.page.chooseScript(u"5"_s);
    EXPECT_EQ(r.profileOf(1).scriptId, std::nullopt);
    r.page.chooseScript(u"6"_s);

    // Back to standard: the rules and the script are as they were.
    r.page.setScript(false);
    // Lets pending writes and their watchers finish, so that a late reload cannot change what is
    // checked next.
    r.settle();
    EXPECT_FALSE(r.page.script());
    EXPECT_EQ(r.profileOf(1).scriptId, 6);
    EXPECT_EQ(r.values().size(), 3);
    // The other profile is untouched.
    EXPECT_EQ(r.profileOf(2).overwriteType, OverwriteType::standard);
    EXPECT_EQ(r.profileOf(2).scriptId, std::nullopt);
}

TEST(OverridesPage, AProfileThatIsGoneShowsStandardAndTakesNoChange) {
    Rig r;
    // Id 99 has no profile. The calls must not create one, so the store still holds two.
    OverridesPage gone{99, {r.profiles, r.scripts, r.rules, r.view}, r.actions, [] {}};
    gone.setScript(true);
    gone.chooseScript(u"5"_s);
    EXPECT_FALSE(gone.script());
    EXPECT_EQ(r.profiles.value().size(), 2);
}

TEST(OverridesPage, SelectAllTogglesAndBackClearsTheSelectionFirst) {
    Rig r(kThreeRules);
    // Selecting all works on the loaded rows, so the three have to be there first.
    ASSERT_TRUE(spinUntil([&] { return r.page.count() == 3; }));
    EXPECT_TRUE(r.page.selection().isEmpty());

    r.page.toggleSelected(u"11"_s);
    EXPECT_EQ(r.page.selectedCount(), 1);
    // The rows follow on the next turn.
    EXPECT_TRUE(spinUntil([&] { return r.page.rows().at(1).selected; }));
    // Some selected: all of them.
    r.page.selectAll();
    EXPECT_EQ(r.page.selection(), (QSet<QString>{u"10"_s, u"11"_s, u"12"_s}));
    // All selected: none.
    r.page.selectAll();
    EXPECT_TRUE(r.page.selection().isEmpty());

    r.page.toggleSelected(u"12"_s);
    r.page.toggleSelected(u"12"_s);
    EXPECT_TRUE(r.page.selection().isEmpty());

    r.page.toggleSelected(u"10"_s);
    // False means that back was used up by clearing the selection; true means that the page may be
    // left.
    EXPECT_FALSE(r.page.back());
    EXPECT_TRUE(r.page.selection().isEmpty());
    EXPECT_TRUE(r.page.back());

    // Each opening starts with a selection of its own.
    r.page.toggleSelected(u"10"_s);
    // This page shares the cells of the first, where rule 10 is still selected, yet it starts
    // empty.
    OverridesPage again{1, {r.profiles, r.scripts, r.rules, r.view}, r.actions, [] {}};
    EXPECT_TRUE(again.selection().isEmpty());
}

TEST(OverridesPage, NewRulesGoOnTopAndEditedOnesStayInPlace) {
    Rig r(kThreeRules);
    ASSERT_TRUE(spinUntil([&] { return r.page.count() == 3; }));
    const QStringList before = r.values();
    // An empty id adds a rule, a given id edits that one.
    r.page.putRule({}, u"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"_s);
    EXPECT_TRUE(spinUntil([&] { return r.values().first() == u"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"_s; }));
    // Checked once when the rule appears and again after the write has landed, so a reload that
    // put it elsewhere would fail.
    r.settle();
    EXPECT_EQ(r.values().first(), u"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"_s);
    EXPECT_EQ(r.values().mid(1), before);

    // The new rule took index 0 and moved the others down by one, so index 2 is the middle one of
    // the original three.
    const QString middle = r.page.rows().at(2).id;
    r.page.putRule(middle, u"DOMAIN,edited.test,REJECT"_s);
    r.settle();
    EXPECT_EQ(r.page.rows().at(2).id, middle);
    EXPECT_EQ(r.values().at(2), u"DOMAIN,edited.test,REJECT"_s);
    // Three seeded rules and the added one; the edit created no further row.
    EXPECT_EQ(r.stored(1).size(), 4);
}

TEST(OverridesPage, DeletingTheSelectionAsksAndRemovesTheRulesEverywhere) {
    Rig r(kThreeRules);
    // Profile 2 links rule 11 as well.
    auto linked = r.db.write<bool>(DbTable::links, [](SQLite::Database &c) {
        // Follows the key pattern of the seeded links: profile, rule, then "added".
        c.exec(R"(INSERT INTO "profile_rule_mapping" VALUES ('2_11_added', 2, 11, 'added', NULL))");
        return true;
    });
    linked.waitForFinished();
    ASSERT_TRUE(spinUntil([&] { return r.page.count() == 3; }));
    r.page.toggleSelected(u"10"_s);
    r.page.toggleSelected(u"11"_s);

    r.page.deleteSelected();
    ASSERT_EQ(r.actions.confirmations.size(), 1);
    EXPECT_EQ(r.actions.confirmations.first(), u"tip: Are you sure you want to delete the selected Rule?"_s);
    // Refusing keeps both the rows and the selection, so the same deletion can be asked for again.
    r.actions.answerConfirm(false);
    EXPECT_EQ(r.page.count(), 3);
    EXPECT_EQ(r.page.selectedCount(), 2);

    r.page.deleteSelected();
    r.actions.answerConfirm(true);
    EXPECT_TRUE(spinUntil([&] { return r.values() == QStringList{u"DOMAIN,c.test,DIRECT"_s}; }));
    EXPECT_TRUE(r.page.selection().isEmpty());
    r.settle();
    EXPECT_EQ(r.stored(1).size(), 1);
    // Profile 2 held only its link to rule 11, so an empty list shows that the deletion reached
    // beyond profile 1.
    EXPECT_TRUE(r.stored(2).isEmpty());
}

TEST(OverridesPage, AGlobalRuleSwitchedOffHereStaysOnForOtherProfiles) {
    Rig r;
    ASSERT_TRUE(r.loaded());
    // Rule 70 is seeded with 'a1' and 71 with 'a0', and 70 comes first.
    EXPECT_EQ(r.globalRule(0).value(u"value"_s), u"DOMAIN-SUFFIX,ads.example,REJECT"_s);
    EXPECT_EQ(r.globalRule(0).value(u"enabled"_s), true);

    r.page.setGlobalEnabled(u"70"_s, false);
    // Switching off twice must leave a single entry: the list checked below is exactly 70.
    r.page.setGlobalEnabled(u"70"_s, false);
    EXPECT_EQ(r.globalRule(0).value(u"enabled"_s), false);
    r.settle();
    EXPECT_EQ(r.globalRule(0).value(u"enabled"_s), false);
    EXPECT_EQ(r.rules.profileDisabledRuleIds(1)->state().value, (QList<qint64>{70}));
    auto other = r.rules.profileDisabledRuleIds(2);
    // An empty list before loading ends would prove nothing, so the wait comes first.
    ASSERT_TRUE(spinUntil([&] { return !other->state().isLoading; }));
    EXPECT_EQ(other->state().value, QList<qint64>{});

    r.page.setGlobalEnabled(u"70"_s, true);
    r.settle();
    EXPECT_EQ(r.globalRule(0).value(u"enabled"_s), true);
}

TEST(OverridesPage, PreviewHandsOverTheTextAndClosingAppliesOnce) {
    Rig r;
    QSignalSpy ready(&r.page, &OverridesPage::previewReady);
    r.page.preview();
    // The request only records the profile id; the text arrives later through the answer.
    ASSERT_EQ(r.actions.previewed, QList<qint64>{1});
    r.actions.answerPreview(u"rules:\n"_s);
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.first().at(0).toString(), u"Work"_s);
    EXPECT_EQ(ready.first().at(1).toString(), u"rules:\n"_s);

    // A page that went before the text came opens nothing.
    {
        // This page is destroyed at the closing brace with its request unanswered, so the late
        // text finds no page to go to.
        OverridesPage gone{1, {r.profiles, r.scripts, r.rules, r.view}, r.actions, [] {}};
        gone.preview();
    }
    r.actions.answerPreview(u"late"_s);

    r.page.finish();
    // A second finish must not apply again.
    r.page.finish();
    EXPECT_EQ(r.applies, 1);
}
