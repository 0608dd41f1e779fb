// Whether re-applying the current profile must configure the engine again.

#include "models/state/setup_state.h"

#include <gtest/gtest.h>

namespace {

// Checks when needSetup asks for a new setup, by changing one or both of two equal states. Each
// Row receives two fresh results of base(), so its change alone decides the answer. The rows show
// that only the overwrite input of the mode in force counts, and that DNS settings count only
// while the override is on.
SetupState base() {
    SetupState s;
    s.profileId = 7;
    s.profileLastUpdateDate = 1000;
    s.addedRules = {Rule{1, QStringLiteral("DOMAIN,a.example,DIRECT"), std::nullopt},
                    Rule{2, QStringLiteral("DOMAIN,b.example,DIRECT"), std::nullopt}};
    // A fixed time keeps separate calls of base() equal.
    s.script = Script{5, QStringLiteral("s"), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)};
    return s;
}

struct Row {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    std::function<void(SetupState &current, SetupState &last)> change;
    bool expected;
};

class NeedSetup : public ::testing::TestWithParam<Row> {};

TEST_P(NeedSetup, Decides) {
    SetupState current = base();
    SetupState last = base();
    GetParam().change(current, last);
    EXPECT_EQ(SetupStateExt::needSetup(current, last), GetParam().expected);
}

const Row kRows[] = {
    {"Unchanged", [](SetupState &, SetupState &) {}, false},
    {"OtherProfile", [](SetupState &c, SetupState &) { c.profileId = 8; }, true},
    {"ProfileGone", [](SetupState &c, SetupState &) { c.profileId.reset(); }, true},
    {"ProfileUpdated", [](SetupState &c, SetupState &) { c.profileLastUpdateDate = 2000; }, true},
    {"StandardOnlyScriptChanged", [](SetupState &c, SetupState &) { c.script->label = QStringLiteral("t"); }, false},
    {"ScriptOnlyRulesChanged",
     [](SetupState &c, SetupState &l) {
         // Set on both sides, so that the removed rule is the only difference; script mode ignores
         // it.
         c.overwriteType = l.overwriteType = OverwriteType::script;
         c.addedRules.removeLast();
     },
     false},
    {"ScriptModeScriptChanged",
     [](SetupState &c, SetupState &l) {
         c.overwriteType = l.overwriteType = OverwriteType::script;
         c.script.reset();
     },
     true},
    {"StandardRulesReordered", [](SetupState &c, SetupState &) { std::swap(c.addedRules[0], c.addedRules[1]); }, true},
    {"ModeChangedAlone", [](SetupState &c, SetupState &) { c.overwriteType = OverwriteType::script; }, false},
    {"ModeChangedWithScript",
     [](SetupState &c, SetupState &) {
         // The new mode alone is no reason, as the row above shows. It does make the scripts
         // count, and id 6 against 5 then asks for a setup.
         c.overwriteType = OverwriteType::script;
         c.script->id = 6;
     },
     true},
    {"DnsChangedOverrideOff", [](SetupState &c, SetupState &) { c.dns.ipv6 = true; }, false},
    {"DnsChangedOverrideOn",
     [](SetupState &c, SetupState &l) {
         // On in both states, because switching the override is a reason in itself, as the last
         // row shows.
         c.overrideDns = l.overrideDns = true;
         c.dns.ipv6 = true;
     },
     true},
    {"OverrideToggled", [](SetupState &c, SetupState &) { c.overrideDns = true; }, true},
};
INSTANTIATE_TEST_SUITE_P(Table, NeedSetup, ::testing::ValuesIn(kRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SetupStateRecord, NoLastSetupNeverNeedsOne) {
    SetupState other = base();
    other.profileId = 99;
    // Without an earlier setup the answer is false, even for a profile that differs from the base.
    EXPECT_FALSE(SetupStateExt::needSetup(other, std::nullopt));
}

TEST(SetupStateRecord, EqualityComparesListsByContent) {
    SetupState a = base();
    SetupState b = base();
    // Copied element by element, so the two lists share no storage and only their content can make
    // them equal.
    b.addedRules = QList<Rule>(a.addedRules.begin(), a.addedRules.end());  // another list object
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
}

}  // namespace
