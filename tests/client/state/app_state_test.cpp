// The application state root: start values, equality with rings by identity.

#include "models/state/app_state.h"

#include <gtest/gtest.h>

namespace {

// Pins the start values of an AppState and how two states compare: rings by object, groups and
// delays by content. A copy shares its rings with the source, while each call of initial makes new
// ones.
TEST(AppStateRecord, StartValues) {
    const AppState s = AppState::initial(Brightness::dark, 10);
    EXPECT_FALSE(s.runTime.has_value());
    EXPECT_FALSE(s.localIp.has_value());
    EXPECT_EQ(s.coreStatus, CoreStatus::connecting);
    EXPECT_EQ(s.pageLabel, PageLabel::dashboard);
    EXPECT_EQ(s.requests->maxLength(), 1000);
    EXPECT_EQ(s.logs->maxLength(), 1000);
    EXPECT_EQ(s.traffics->maxLength(), 30);
}

TEST(AppStateRecord, RingsCompareByIdentity) {
    const AppState a = AppState::initial(Brightness::light, 10);
    const AppState b = AppState::initial(Brightness::light, 10);  // equal values, other rings
    EXPECT_NE(a, b);
    AppState c = a;  // the same ring objects
    EXPECT_EQ(a, c);
    EXPECT_EQ(qHash(a), qHash(c));
}

TEST(AppStateRecord, CollectionsCompareByContent) {
    Group g1;
    g1.name = QStringLiteral("A");
    Group g2;
    g2.name = QStringLiteral("B");
    AppState a = AppState::initial(Brightness::light, 10);
    // Copied rather than built by a second initial call, because separate rings would make the
    // states unequal whatever the collections hold.
    AppState b = a;
    a.groups = {g1, g2};
    b.groups = QList<Group>{g1, g2};
    a.delayMap[QStringLiteral("u")][QStringLiteral("n")] = 10;
    b.delayMap[QStringLiteral("u")][QStringLiteral("n")] = 10;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // The same groups in another order are a difference.
    b.groups = {g2, g1};
    EXPECT_NE(a, b);
}

TEST(AppStateRecord, RingsDropTheOldest) {
    const AppState s = AppState::initial(Brightness::light, 10);
    // 31 entries go into a ring of 30, so the entry 0 falls out and index 0 then holds 1.
    for (int i = 0; i < 31; ++i) s.traffics->add(Traffic{qint64(i), qint64(0)});
    EXPECT_EQ(s.traffics->size(), 30);
    EXPECT_EQ((*s.traffics)[0].up.toInt(), 1);
}

}  // namespace
