/*
 * Checks how many profile columns fit a width, and that the state records compare by their
 * contents.
 */
#include "models/state/migration_data.h"
#include "models/state/profiles_state.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ProfilesState, ColumnsAreWholeCardsAndAtLeastOne) {
    // A column needs a full 280: 1000 / 280 is about 3.57 and gives 3. Narrower widths, zero and
    // negative ones included, still give 1.
    const struct {
        double width;
        qint64 columns;
    } cases[] = {
        {0, 1}, {-10, 1}, {279.9, 1}, {280, 1}, {559.9, 1}, {560, 2}, {1000, 3}, {1120, 4},
    };
    for (const auto &c : cases) EXPECT_EQ(ProfilesState::columnsFor(c.width), c.columns) << c.width;
}

TEST(ProfilesState, ComparesByValue) {
    ProfilesState a;
    a.profiles = {Profile::normal(u"one"_s)};
    a.currentProfileId = a.profiles.first().id;
    ProfilesState b = a;
    EXPECT_EQ(a, b);
    b.profiles = {Profile::normal(u"one"_s)};  // a fresh id: another profile
    EXPECT_NE(a, b);
    // Start again from an equal copy, so that the current id is the only difference.
    b = a;
    b.currentProfileId.reset();
    EXPECT_NE(a, b);
}

TEST(MigrationData, OnlyASettingsMapLeavesFourEmptyLists) {
    MigrationData d;
    EXPECT_FALSE(d.configMap.has_value());
    d.configMap = Json::object({{"appSetting", Json::object()}});
    EXPECT_TRUE(d.rules.isEmpty() && d.scripts.isEmpty() && d.profiles.isEmpty() && d.links.isEmpty());
    MigrationData e = d;
    EXPECT_EQ(d, e);
    // The map itself takes part in the comparison: an empty object differs from one with a key.
    e.configMap = Json::object();
    EXPECT_NE(d, e);
}
