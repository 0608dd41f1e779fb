/*
 * Checks what PlanList holds after a fetch through PanelApi: the plans, the server's own words for
 * a refusal, or an error worded by the client when the answer has the wrong shape.
 */
#include "antiblock/ops_fixture.h"
#include "common/panel/panel_api.h"
#include "common/store_lists/plan_list.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST_F(OpsTest, ThePlanTabShowsPlansOrTheServersReasonOrWhatFailed) {
    struct Case {
        const char *name;
        Json answer;  // /plans; null: the stand-in's own plans
        std::size_t plans;
        QString error;
    };
    // A refusal shows its msg alone, while a malformed answer with code 0 gets the client's prefix
    // and reason. An empty list is a valid result, not an error.
    const Case cases[] = {
        {"the stand-in's plans", Json(), 2, {}},
        {"refused", {{"code", 4100}, {"msg", "store closed"}, {"data", nullptr}}, 0, u"store closed"_s},
        {"not a list",
         {{"code", 0}, {"msg", "ok"}, {"data", {{"plans", Json::array()}}}},
         0,
         u"Failed to load plans: Invalid plan response"_s},
        {"an empty list", {{"code", 0}, {"msg", "ok"}, {"data", Json::array()}}, 0, {}},
    };
    OpsClient c(gw, dir);
    PanelApi api(GatewayParts{c.transport, c.pool, c.client, c.prefs});
    ASSERT_TRUE(QCoro::waitFor(c.client.init()).ok());
    c.table({QString::fromLatin1(kOk)});
    ASSERT_EQ(QCoro::waitFor(api.login(u"ann@example.test"_s, u"correct horse"_s)).value()["success"], true);
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        gw.configure({{"answers", k.answer.is_null() ? Json::object() : Json{{"/plans", k.answer}}}});
        int changes = 0;
        PlanList list(api, [&changes] { ++changes; });
        // Loading from the start, before any fetch, so an empty new list is not mistaken for a
        // store without plans.
        EXPECT_TRUE(list.loading());
        QCoro::waitFor(list.fetch());
        EXPECT_FALSE(list.loading());
        EXPECT_EQ(list.plans().size(), k.plans);
        EXPECT_EQ(list.error(), k.error);
        // Two notices for a fetch, however it ends.
        EXPECT_EQ(changes, 2);
    }
}

}  // namespace
