// The account page's model: what each user-information map shows (a table
// over the state cell), the plan lookup, and the page's flows against the
// stand-in gateway: refresh, guest flag, sign-out and the traffic-reset block.

#include "antiblock/ops_fixture.h"
#include "l10n/intl/intl_lookup.h"
#include "app/container_fixture.h"
#include "common/app_path.h"
#include "common/panel/panel_api.h"
#include "support/event_loop.h"
#include "support/quiet_account.h"
#include "views/account/account_backend.h"
#include "views/account/account_screen_model.h"
#include "views/account/device_list_model.h"
#include "views/account/panel_account_backend.h"
#include "views/account/traffic_detail_model.h"
#include "views/account/traffic_reset_model.h"
#include "views/shared/time_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks the account page's models at two levels. The plain tests write the state cell or a
// scripted backend and read the texts back from the model. The fixture tests build the panel, its
// backend and the models over a test gateway, script its answers, run the event loop, and then
// compare the shown texts with what the gateway was asked. A typical flow there signs in, scripts
// the answers, clears the recorded requests, acts, waits and compares. The request counts tell a
// state the model set by itself from one it read back.
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kDay = 86400;

// A backend whose user information and plans the test writes; nothing else
// is asked of it here.
class ScriptedBackend final : public pelko::testing::QuietAccount {
public:
    // The answer is copied out through a const reference, so the member keeps its value and a
    // later refresh can read the same map again.
    QCoro::Task<Json> userInfo() override { co_return std::as_const(info); }
    QCoro::Task<GwOutcome<Json>> plans() override {
        // Counted before the answer is given, so a lookup that ends in a scripted failure counts
        // as well.
        ++planReads;
        co_return std::as_const(planAnswer);
    }
    QCoro::Task<GwOutcome<bool>> revokeDevice(QString) override { co_return GwOutcome<bool>::success(false); }

    // The account map sits under "data", as in the gateway's answer. A null there means no map,
    // the state before a test writes one.
    Json info = Json{{"data", nullptr}};
    GwOutcome<Json> planAnswer = GwOutcome<Json>::success(Json::object());
    int planReads = 0;
};

// One row of figures as the page shows them. The tables and shownBy fill it by position, so a new
// or moved field has to change in the same place in both.
struct Shown {
    QString email, plan, expiry, days;
    bool daysAlert;
    QString usage, ratio;
    bool warning;
    QString upload, download;
};

// Takes all the figures through the model's getters in one go, so a case compares a single reading
// of the state cell.
Shown shownBy(const AccountScreenModel &m) {
    return {m.email(),     m.planText(),  m.expireText(), m.daysText(),   m.daysAlert(),
            m.usageText(), m.ratioText(), m.warning(),    m.uploadText(), m.downloadText()};
}

// Drives the model through the state cell alone. No refresh runs, so the backend is never asked
// and the texts must follow from the cell's current value.
TEST(AccountScreen, EachUserInformationMapShowsItsFigures) {
    ContainerFixture container;
    ScriptedBackend backend;
    AccountScreenModel model(backend, container.c());
    // Read once for the whole table, so the expiries of all the cases count from the same second.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    struct Case {
        const char *name;
        std::optional<Json> info;
        Shown shown;
    };
    // The first share is (600 + 300) / 1024 = 0.8789, shown as 87.9%. Its expiry has 60 seconds to
    // spare, so it stays over 8 days away while the test runs. Over the quota, 2048 / 1024 would
    // be 200%, but the ratio text stops at 100.0% while the usage text keeps the true 2.00 GB.
    // Counters may come as digits in text. A missing expiry reads as Unlimited, whereas an expiry
    // of 0 reads as Unknown with 0 days and an alert. An empty expiry text in a row means that
    // text is not compared.
    const Case cases[] = {
        {"no map",
         std::nullopt,
         {u"Unknown"_s, u"No plan"_s, u"Unlimited"_s, u"Unlimited"_s, false, u"0 B / 0 B"_s, u"0.0%"_s, false, u"0 B"_s,
          u"0 B"_s}},
        {"87.9 % warns",
         Json{{"email", "ann@example.test"},
              {"plan_id", 1},
              {"u", 600 * kMiB},
              {"d", 300 * kMiB},
              {"transfer_enable", 1024 * kMiB},
              {"expired_at", now + 8 * kDay + 60}},
         {u"ann@example.test"_s, u"Subscribed"_s, QString(), u"8 days"_s, false, u"900.00 MB / 1.00 GB"_s, u"87.9%"_s,
          true, u"600.00 MB"_s, u"300.00 MB"_s}},
        {"over the quota, 3 days left as digits",
         Json{{"u", 2048 * kMiB},
              {"d", "0"},
              {"transfer_enable", "1073741824"},
              {"expired_at", std::to_string(now + 3 * kDay)}},
         {u"Unknown"_s, u"No plan"_s, QString(), u"3 days"_s, true, u"2.00 GB / 1.00 GB"_s, u"100.0%"_s, true,
          u"2.00 GB"_s, u"0 B"_s}},
        {"no quota, expired",
         Json{{"plan_id", nullptr}, {"u", 10}, {"expired_at", now - 60}},
         {u"Unknown"_s, u"No plan"_s, QString(), u"Expired"_s, true, u"10.00 B / 0 B"_s, u"0.0%"_s, false, u"10.00 B"_s,
          u"0 B"_s}},
        {"expiry zero",
         Json{{"expired_at", 0}},
         {u"Unknown"_s, u"No plan"_s, u"Unknown"_s, u"0 days"_s, true, u"0 B / 0 B"_s, u"0.0%"_s, false, u"0 B"_s,
          u"0 B"_s}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // Setting the cell is the whole step: the getters read afterwards must give this case's
        // figures, with nothing left over from the case before. An empty optional stands for no
        // map at all.
        container.c().app.userInfoProvider.set(k.info);
        const Shown s = shownBy(model);
        EXPECT_EQ(s.email, k.shown.email);
        EXPECT_EQ(s.plan, k.shown.plan);
        // The local date and time of the expiry are the figures' own test.
        if (!k.shown.expiry.isEmpty()) {
            EXPECT_EQ(s.expiry, k.shown.expiry);
        }
        EXPECT_EQ(s.days, k.shown.days);
        EXPECT_EQ(s.daysAlert, k.shown.daysAlert);
        EXPECT_EQ(s.usage, k.shown.usage);
        EXPECT_EQ(s.ratio, k.shown.ratio);
        EXPECT_EQ(s.warning, k.shown.warning);
        EXPECT_EQ(s.upload, k.shown.upload);
        EXPECT_EQ(s.download, k.shown.download);
    }
}

// Runs whole refreshes against the scripted backend. The plan list holds a bare 7, which has to be
// passed over, and two entries for id 2, one as text and one as a number. The first match in list
// order wins, so the name is the one beside "2" and not "Later".
TEST(AccountScreen, ARealPlanIdIsLookedUpAndAFailedLookupKeepsTheName) {
    ContainerFixture container;
    ScriptedBackend backend;
    AccountScreenModel model(backend, container.c());
    backend.planAnswer = GwOutcome<Json>::success(Json::parse(
        R"({"data": [7, {"id": 1, "name": "Monthly"}, {"id": "2", "name": "Yearly <b>x</b>"}, {"id": 2, "name": "Later"}]})"));
    struct Case {
        const char *name;
        Json info;
        QString plan;
        int planReads;
    };
    // Order matters here: the second case follows one that found a name, so it also shows that a
    // lookup without a match drops the old name for "Subscribed". The last case uses id 1, which
    // the list does name "Monthly". With plan_id_known false that name must not appear and the
    // list is not read.
    const Case cases[] = {
        {"an id as a number matches an id as text", Json{{"plan_id", 2}}, u"Yearly <b>x</b>"_s, 1},
        {"no plan matches", Json{{"plan_id", 9}}, u"Subscribed"_s, 1},
        {"no plan id: no lookup", Json::object(), u"No plan"_s, 0},
        {"the facade's made-up id: no lookup", Json{{"plan_id", 1}, {"plan_id_known", false}}, u"Subscribed"_s, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // Cleared for every case, so the expected count is that of one refresh.
        backend.planReads = 0;
        backend.info = Json{{"data", k.info}};
        QCoro::waitFor(model.refreshNow());
        EXPECT_EQ(model.planText(), k.plan);
        EXPECT_EQ(backend.planReads, k.planReads);
        EXPECT_FALSE(model.loading());
        // The cell receives the inner map exactly as it came, without the "data" wrapper and with
        // no plan name added to it.
        EXPECT_EQ(container.c().app.userInfoProvider.value(), std::optional<Json>(k.info));
    }

    // A failed lookup leaves the name as it was; an answer without a map
    // leaves the state cell as it was.
    backend.info = Json::parse(R"({"data": {"plan_id": 2}})");
    // Brings the name back first, because the last case of the table left "Subscribed". Without
    // this refresh the failed lookup below would have no name to keep.
    QCoro::waitFor(model.refreshNow());
    backend.planAnswer = GwOutcome<Json>::failure(GwError::unreachable(u"no endpoint answered"_s, {}));
    QCoro::waitFor(model.refreshNow());
    EXPECT_EQ(model.planText(), u"Yearly <b>x</b>"_s);
    // Here "data" is present but is text rather than a map. The cell must go on holding the
    // plan_id 2 map of the refresh before.
    backend.info = Json{{"data", "nonsense"}};
    QCoro::waitFor(model.refreshNow());
    EXPECT_EQ(container.c().app.userInfoProvider.value(), std::optional<Json>(Json{{"plan_id", 2}}));
}

// The page's services over one stand-in client, as the start-up makes them.
class AccountFlowTest : public OpsTest {
protected:
    // Panel, backend and models share one client. The two page models are given the same backend,
    // so a sign-in through the panel holds for both of them.
    AccountFlowTest()
        : client(gw, dir), panel(GatewayParts{client.transport, client.pool, client.client, client.prefs}),
          backend(panel, client.client), model(backend, container.c()), reset(backend) {}

    // The base set-up runs first, then the client must initialise before it is given its table of
    // endpoints. A failed assertion here makes the test framework skip the test body.
    void SetUp() override {
        OpsTest::SetUp();
        ASSERT_TRUE(QCoro::waitFor(client.client.init()).ok());
        client.table({QString::fromLatin1(kOk)});
    }
    // Signs in through the panel itself and then copies its token into the state cell by hand.
    // Filling the cell matters for the sign-out test, which expects to find it empty afterwards.
    void signIn() {
        const auto r = QCoro::waitFor(panel.login(u"ann@example.test"_s, u"correct horse"_s));
        ASSERT_TRUE(r.ok() && r.value()["success"] == true);
        container.c().app.authTokenProvider.set(panel.token());
    }
    // Scripts the gateway's answer for one path. The tests use code 0 for an answer that is taken
    // and a nonzero code for a refusal. The data is moved into the answer, so the caller's own
    // copy is not touched.
    void answer(const char *op, int code, Json data) {
        gw.configure({{"answers", {{op, {{"code", code}, {"msg", "server text"}, {"data", std::move(data)}}}}}});
    }

    // Members are built in the order declared here, whatever the constructor's list says. The
    // container and the client come first because the later ones are made from them: the panel
    // from the client, the backend from the panel, and the models from the backend. Keep this
    // order when adding a member.
    ContainerFixture container;
    OpsClient client;
    PanelApi panel;
    PanelAccountBackend backend;
    AccountScreenModel model;
    TrafficResetModel reset;
};

TEST_F(AccountFlowTest, RefreshShowsTheAccountWithoutNamingACataloguePlanAndSignOutEndsTheSession) {
    // Signed out: nothing is asked and nothing loads.
    gw.clearRequests();
    // The requests recorded up to now were cleared just before, so an empty record afterwards
    // speaks for this refresh alone.
    QCoro::waitFor(model.refreshNow());
    EXPECT_TRUE(gw.requests().empty());
    EXPECT_FALSE(model.hasInfo());

    signIn();
    // The figures arrive as a text of byte counts: 629145600 is 600 MiB, 314572800 is 300 MiB and
    // the total is 1 GiB. Used is therefore 900 MiB, and 900 / 1024 gives the 87.9% expected
    // below.
    gw.configure({{"subscriptionUserinfo", "upload=629145600; download=314572800; total=1073741824; expire=0"}});
    gw.clearRequests();
    // Unlike refreshNow, open() hands back nothing to wait on, so the test spins the event loop.
    // It waits for the map and for the end of loading, since the plan text is compared too and
    // must be final by then.
    model.open();
    ASSERT_TRUE(spinUntil([this] { return model.hasInfo() && !model.loading(); }));
    EXPECT_FALSE(model.guest());
    EXPECT_EQ(model.email(), u"ann@example.test"_s);
    EXPECT_EQ(model.usageText(), u"900.00 MB / 1.00 GB"_s);
    EXPECT_EQ(model.ratioText(), u"87.9%"_s);
    // The stand-in's catalogue has a plan 1, the id the facade always gives:
    // it is not asked for, and the plan stays unnamed.
    EXPECT_EQ(model.planText(), u"Subscribed"_s);
    EXPECT_TRUE(requestsTo("/plans").empty());

    // What the account left on disk, and what is the user's beside it.
    const QDir home(AppPath::instance().homeDirPath());
    // Sign-out has to remove these: the configuration file and the cookie files, with the journal
    // beside them, at both places they are looked for.
    const QStringList account{u"config.yaml"_s, u"web/Network/Cookies"_s, u"web/Network/Cookies-journal"_s,
                              u"web/Cookies"_s};
    // These lie in the same home directory, one even under the same web folder, so a sign-out that
    // cleared whole directories would fail on them.
    const QStringList kept{u"profiles/1.yaml"_s, u"scripts/2.js"_s, u"web/Local Storage/leveldb/000003.log"_s};
    for (const QString &name : account + kept) {
        // Opening a file for writing does not create its parent directories, so they are made
        // first.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(home.filePath(name)).absolutePath()));
        // The file object ends with each pass of the loop, which flushes and closes the file
        // before sign-out tries to remove it.
        QFile file(home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    // Sign-out must clear three places together: the panel's session, the token and account cells,
    // and the files on disk. The checks below take them in that order.
    QCoro::waitFor(model.signOutNow());
    EXPECT_FALSE(panel.isLoggedIn());
    EXPECT_EQ(container.c().app.authTokenProvider.value(), std::nullopt);
    EXPECT_EQ(container.c().app.userInfoProvider.value(), std::nullopt);
    for (const QString &name : account) EXPECT_FALSE(QFileInfo::exists(home.filePath(name))) << name.toStdString();
    for (const QString &name : kept) EXPECT_TRUE(QFileInfo::exists(home.filePath(name))) << name.toStdString();
}

TEST_F(AccountFlowTest, AGuestSessionIsToldApart) {
    client.signInAsGuest();
    model.open();
    // Checked before the event loop has run, so the guest flag has to be right as soon as open()
    // returns and not after the account has loaded.
    EXPECT_TRUE(model.guest());
    // Lets the load begun by open() finish before the fixture's members are destroyed.
    ASSERT_TRUE(spinUntil([this] { return !model.loading(); }));
}

// The block's input is the used share of the quota as a fraction. From 0.9 upwards it asks the
// gateway for the request state, and the answer decides the state, title and detail.
TEST_F(AccountFlowTest, TheResetBlockShowsTheRequestStateAskedOnceWhileEligible) {
    signIn();
    struct Case {
        const char *name;
        Json status;
        QString state, title, detail;
    };
    // A true can_request comes before the status, so even a rejected request offers a new one. It
    // has to be a real boolean, since the text "true" gives an empty state. A rejection builds its
    // detail from up to two lines, the reviewer's note and then the cooldown hint, and an empty
    // note leaves no blank line.
    const Case cases[] = {
        {"may request, whatever the status", Json{{"status", "rejected"}, {"can_request", true}}, u"request"_s,
         u"Request traffic reset"_s, QString()},
        {"pending", Json{{"status", "pending"}, {"can_request", false}}, u"pending"_s, u"Reset request under review"_s,
         u"Submitted. The result will appear here once reviewed"_s},
        {"approved", Json{{"status", "approved"}}, u"approved"_s, u"Reset approved — refresh to see your new quota"_s,
         QString()},
        {"rejected with note and cooldown",
         Json{{"status", "rejected"}, {"review_note", "Too soon"}, {"reason", "cooldown"}}, u"rejected"_s,
         u"Reset request declined"_s, u"Too soon\nYou can submit a new request later"_s},
        {"rejected, cooldown only", Json{{"status", "rejected"}, {"review_note", ""}, {"reason", "cooldown"}},
         u"rejected"_s, u"Reset request declined"_s, u"You can submit a new request later"_s},
        {"rejected, neither", Json{{"status", "rejected"}}, u"rejected"_s, u"Reset request declined"_s, QString()},
        {"none without request", Json{{"status", "none"}, {"can_request", false}}, QString(), QString(), QString()},
        {"can_request as text is no permission", Json{{"can_request", "true"}}, QString(), QString(), QString()},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // A new block for each case, because one that has already asked would not ask again.
        TrafficResetModel block(backend);
        answer("/traffic/reset-status", 0, k.status);
        gw.clearRequests();
        // The three calls walk over the threshold: 0.89 asks nothing, 0.9 is already enough, and
        // 0.95 must not ask a second time. That is why one request is expected below.
        block.show(0.89);
        block.show(0.9);
        block.show(0.95);
        ASSERT_TRUE(spinUntil([&] { return !block.loading(); }));
        EXPECT_EQ(block.state(), k.state);
        EXPECT_EQ(block.title(), k.title);
        EXPECT_EQ(block.detail(), k.detail);
        EXPECT_EQ(requestsTo("/traffic/reset-status").size(), 1u);
        // Drawn again below the threshold: nothing shows.
        block.show(0.5);
        EXPECT_EQ(block.state(), QString());
    }

    // Below 90 % nothing is asked at all.
    gw.clearRequests();
    // The fixture's own block has not been shown before in this test, so no earlier answer can
    // explain a missing request.
    reset.show(0.89);
    // Gives a request that was queued rather than sent at once the chance to go out, so that the
    // empty record means something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(requestsTo("/traffic/reset-status").empty());
}

TEST_F(AccountFlowTest, ASubmitTakenShowsPendingAtOnceAndARefusalReadsTheStateBack) {
    signIn();
    // Connected before the submit, since a signal sent earlier than its spy is not recorded.
    QSignalSpy notes(&reset, &TrafficResetModel::notify);
    answer("/traffic/reset-status", 0, Json{{"status", "none"}, {"can_request", true}});
    reset.show(0.95);
    ASSERT_TRUE(spinUntil([this] { return reset.state() == u"request"_s; }));

    // Refused: the failure text, and the status asked again.
    gw.configure(nlohmann::json::parse(R"({"answers": {
        "/traffic/reset-request": {"code": 4090, "msg": "a request is already pending"},
        "/traffic/reset-status": {"code": 0, "msg": "", "data": {"status": "pending", "can_request": false}}}})"));
    gw.clearRequests();
    // The submit is answered with 4090 and the status then read says pending. So the new state
    // comes from the gateway, while the message is the page's own text and not the "msg" the
    // gateway sent.
    QCoro::waitFor(reset.submitNow());
    EXPECT_FALSE(reset.submitting());
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.last().at(0).toString(), u"Could not submit the request. Please try again later"_s);
    EXPECT_EQ(requestsTo("/traffic/reset-status").size(), 1u);
    EXPECT_EQ(reset.state(), u"pending"_s);

    // Taken: pending at once, without asking the gateway for the status.
    TrafficResetModel fresh(backend);
    QSignalSpy freshNotes(&fresh, &TrafficResetModel::notify);
    answer("/traffic/reset-status", 0, Json{{"status", "none"}, {"can_request", true}});
    fresh.show(0.95);
    ASSERT_TRUE(spinUntil([&] { return fresh.state() == u"request"_s; }));
    gw.configure({{"answers", Json::object()}});
    // Drops the status request that show() made, so the last check counts what the submit itself
    // causes.
    gw.clearRequests();
    QCoro::waitFor(fresh.submitNow());
    ASSERT_EQ(freshNotes.size(), 1);
    EXPECT_EQ(freshNotes.last().at(0).toString(), u"Request submitted. We will review it soon"_s);
    // Together with the empty status record below, this shows that the block set pending by
    // itself.
    EXPECT_EQ(fresh.state(), u"pending"_s);
    EXPECT_EQ(requestsTo("/traffic/reset-request").size(), 1u);
    EXPECT_TRUE(requestsTo("/traffic/reset-status").empty());
}

TEST_F(AccountFlowTest, TheDetailPageReadsTheUsageAnswerAndAFailureDropsTheFigures) {
    signIn();
    struct Case {
        const char *name;
        Json usage;
        bool empty;
        QString header, ratio, used, remaining, upload, download, expiry, updated;
        bool warning;
    };
    // In the derived case used is 300 MiB + 600 B, and the 600 bytes vanish in rounding: 300.00 MB
    // used, 100.00 MB left, 75.0%. Sums replace fields that are missing, not fields that are null:
    // with used null the 5 bytes uploaded do not count, and with remaining null 10 - 0 is not
    // worked out. The empty state needs every counter at zero, so one uploaded byte ends it. A
    // total of 0 means unlimited. The expiry keeps its date part, a shorter text such as "2027"
    // stays whole, and the update time loses its outer spaces.
    const Case cases[] = {
        {"all zero: the empty state", Json{{"used", 0}, {"total", 0}, {"upload", 0}, {"download", 0}}, true,
         u"0 B / Unlimited"_s, u"∞"_s, u"0 B"_s, u"Unlimited"_s, u"0 B"_s, u"0 B"_s, u"Unknown"_s, u"As of Unknown"_s,
         false},
        {"one byte up is a record", Json{{"used", 0}, {"total", 0}, {"upload", 1}, {"download", 0}}, false,
         u"0 B / Unlimited"_s, u"∞"_s, u"0 B"_s, u"Unlimited"_s, u"1.00 B"_s, u"0 B"_s, u"Unknown"_s,
         u"As of Unknown"_s, false},
        {"used and remaining derived",
         Json{{"upload", 300 * kMiB},
              {"download", "600"},
              {"total", 400 * kMiB},
              {"expired_at", "2027-01-31 23:59:59"},
              {"updated_at", " 2026-12-15 22:00 "}},
         false, u"300.00 MB / 400.00 MB"_s, u"75.0%"_s, u"300.00 MB"_s, u"100.00 MB"_s, u"300.00 MB"_s, u"600.00 B"_s,
         u"2027-01-31"_s, u"As of 2026-12-15 22:00"_s, false},
        {"over the quota: never below zero, warning",
         Json{{"upload", 500 * kMiB}, {"total", 400 * kMiB}, {"expired_at", "2027"}}, false, u"500.00 MB / 400.00 MB"_s,
         u"100.0%"_s, u"500.00 MB"_s, u"0 B"_s, u"500.00 MB"_s, u"0 B"_s, u"2027"_s, u"As of Unknown"_s, true},
        {"a present null is zero, not a sum",
         Json{{"upload", 5}, {"used", nullptr}, {"remaining", nullptr}, {"total", 10}}, false, u"0 B / 10.00 B"_s,
         u"0.0%"_s, u"0 B"_s, u"0 B"_s, u"5.00 B"_s, u"0 B"_s, u"Unknown"_s, u"As of Unknown"_s, false},
        {"unlimited with traffic", Json{{"used", 3 * kMiB}, {"total", 0}}, false, u"3.00 MB / Unlimited"_s, u"∞"_s,
         u"3.00 MB"_s, u"Unlimited"_s, u"0 B"_s, u"0 B"_s, u"Unknown"_s, u"As of Unknown"_s, false},
    };
    // One page serves all the cases, so each load must replace every figure. The over-quota case
    // has no updated_at and must read Unknown, not the date from the case before it.
    TrafficDetailModel page(backend);
    // The page counts as loading before its first load begins, so it does not start out looking
    // empty or failed.
    EXPECT_TRUE(page.loading());
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        answer("/usage", 0, k.usage);
        QCoro::waitFor(page.loadNow());
        ASSERT_TRUE(page.hasUsage());
        EXPECT_FALSE(page.failed());
        EXPECT_FALSE(page.loading());
        EXPECT_EQ(page.empty(), k.empty);
        EXPECT_EQ(page.headerText(), k.header);
        EXPECT_EQ(page.ratioText(), k.ratio);
        EXPECT_EQ(page.usedText(), k.used);
        EXPECT_EQ(page.remainingText(), k.remaining);
        EXPECT_EQ(page.uploadText(), k.upload);
        EXPECT_EQ(page.downloadText(), k.download);
        EXPECT_EQ(page.expireText(), k.expiry);
        EXPECT_EQ(page.updatedText(), k.updated);
        EXPECT_EQ(page.warning(), k.warning);
    }

    // Refused: the failure state, and the figures shown before are gone.
    answer("/usage", 5000, nullptr);
    // Follows a successful load on purpose, so there are old figures to drop. The header then
    // falls back to the same text as an answer of zeros, and failed() is what tells the two apart.
    QCoro::waitFor(page.loadNow());
    EXPECT_TRUE(page.failed());
    EXPECT_FALSE(page.hasUsage());
    EXPECT_EQ(page.headerText(), u"0 B / Unlimited"_s);
}

// The answer has four entries, of which the bare text is no device and gives no row. The other
// three run from a full record to one with hardly any fields, which brings out each fallback.
TEST_F(AccountFlowTest, TheDeviceListNamesEachDeviceAndMarksOnlyTheOneThatIsCurrent) {
    signIn();
    answer("/devices", 0, Json::parse(R"({"devices": [
        {"install_id": "a", "device_name": "Office <b>PC</b>", "platform": "windows", "last_seen_at": "2026-12-01 09:30",
         "ip": "203.0.113.7", "geo": "Tallinn", "current": true},
        {"install_id": "b", "device_name": "", "platform": "windows", "last_seen_at": 1800031855, "ip": "",
         "current": "true"},
        {"device_name": null, "last_seen_at": "2026-11-02"},
        "not a device"]})"));
    DeviceListModel page(backend);
    QCoro::waitFor(page.loadNow());
    ASSERT_FALSE(page.failed());
    const QVariantList rows = page.rows();
    // Has to stop the test on failure, because the loop below reads rows 0 to 2 by index.
    ASSERT_EQ(rows.size(), 3);
    struct Row {
        QString title;
        bool current;
        QString platform, ip, place;
    };
    // The title is the device's name, else its platform, else "Device". The second entry has
    // "current" as text, which does not mark it. A missing platform leaves just the two separating
    // spaces before the time. The seconds are formatted with the page's own helper, so the
    // expected text holds in any time zone.
    const Row expected[] = {
        {u"Office <b>PC</b>"_s, true, u"windows  2026-12-01 09:30"_s, u"IP: 203.0.113.7"_s, u"Location: Tallinn"_s},
        // The gateway's seconds as the local time they name, never the count itself.
        {u"windows"_s, false,
         u"windows  "_s +
             time_text::instantText(QDateTime::fromSecsSinceEpoch(1800031855), time_text::Part::DateAndTime, QString()),
         u"IP: Unknown"_s, u"Location: Unknown"_s},
        {u"Device"_s, false, u"  2026-11-02"_s, u"IP: Unknown"_s, u"Location: Unknown"_s},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QVariantMap row = rows.at(i).toMap();
        EXPECT_EQ(row.value(u"title"_s).toString(), expected[i].title);
        EXPECT_EQ(row.value(u"current"_s).toBool(), expected[i].current);
        EXPECT_EQ(row.value(u"platformLine"_s).toString(), expected[i].platform);
        EXPECT_EQ(row.value(u"ipLine"_s).toString(), expected[i].ip);
        EXPECT_EQ(row.value(u"placeLine"_s).toString(), expected[i].place);
    }
    EXPECT_EQ(page.countText(), u"3 authorized device(s)"_s);
    // The warning depends on the row: the current device gets its own sentence, and the others are
    // quoted by title. The row with neither name nor platform says "this device" here, although
    // its title reads "Device".
    EXPECT_EQ(page.revokeText(0), u"This is the current device; you will need to log in again here."_s);
    EXPECT_EQ(page.revokeText(1), u"\"windows\" will be signed out and must log in again to use."_s);
    EXPECT_EQ(page.revokeText(2), u"\"this device\" will be signed out and must log in again to use."_s);
    EXPECT_TRUE(page.canRevoke(1));
    // The third entry came without an install_id, so there is nothing to name to the gateway when
    // revoking it.
    EXPECT_FALSE(page.canRevoke(2));

    // The page's texts follow the locale name: both Chinese ones, and English for Persian.
    const std::pair<const char *, QString> locales[] = {{"zh_TW", u"已授权 3 台设备"_s},
                                                        {"zh_CN", u"已授权 3 台设备"_s},
                                                        {"ja", u"3 台を認可"_s},
                                                        {"ru", u"3 устр."_s},
                                                        {"fa", u"3 authorized device(s)"_s}};
    for (const auto &[locale, count] : locales) {
        // The same loaded page is read again under each locale without a reload, so its text has
        // to be made at the time of the call.
        l10n::setCurrentLocaleName(QString::fromLatin1(locale));
        EXPECT_EQ(page.countText(), count) << locale;
    }
    // The locale name is shared state outside this page. It is set back for the English text
    // expected below and for the tests that run after this one.
    l10n::setCurrentLocaleName(u"en"_s);

    // Refused: an empty list, no failure state.
    answer("/devices", 4100, nullptr);
    // Three rows were loaded before this, so a count of 0 shows that a refusal also clears the old
    // list.
    QCoro::waitFor(page.loadNow());
    EXPECT_FALSE(page.failed());
    EXPECT_EQ(page.countText(), u"0 authorized device(s)"_s);
}

// Refused or taken, a sign-out must send one message and then load the list again. The refusal
// comes first in the loop, and both cases start from the same single device.
TEST_F(AccountFlowTest, SigningADeviceOutSaysHowItWentAndLoadsTheListAgain) {
    signIn();
    answer("/devices", 0, Json::parse(R"({"devices": [{"install_id": "gone", "device_name": "Old laptop"}]})"));
    DeviceListModel page(backend);
    QSignalSpy messages(&page, &DeviceListModel::message);
    QCoro::waitFor(page.loadNow());
    struct Case {
        const char *name;
        int code;
        QString message;
    };
    for (const auto &k : {Case{"refused", 4040, u"Failed"_s}, Case{"taken", 0, u"Signed out"_s}}) {
        SCOPED_TRACE(k.name);
        // The list is scripted as empty in both cases. Even after a refusal the rows must then be
        // gone, which shows they come from the reload and were not edited in place.
        gw.configure(nlohmann::json{
            {"answers",
             {{"/devices/revoke", {{"code", k.code}, {"msg", ""}, {"data", nullptr}}},
              {"/devices", {{"code", 0}, {"msg", ""}, {"data", {{"devices", nlohmann::json::array()}}}}}}}});
        gw.clearRequests();
        messages.clear();
        // The argument is a row number, and the page turns it into that row's install_id, which
        // the request body is checked for below.
        QCoro::waitFor(page.revokeNow(0));
        ASSERT_EQ(requestsTo("/devices/revoke").size(), 1u);
        EXPECT_EQ(bodyOf(requestsTo("/devices/revoke")[0])["install_id"], "gone");
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.last().at(0).toString(), k.message);
        // Reloaded: the list the gateway has now.
        EXPECT_EQ(requestsTo("/devices").size(), 1u);
        EXPECT_EQ(page.rows().size(), 0);
        // Puts the device back for the next case, since the reload left no row 0 to revoke.
        answer("/devices", 0, Json::parse(R"({"devices": [{"install_id": "gone", "device_name": "Old laptop"}]})"));
        QCoro::waitFor(page.loadNow());
    }
}

}  // namespace
