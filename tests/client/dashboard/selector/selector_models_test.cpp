// The node selector card's model, the subscription refresh its button runs
// and the delay test of the node it names, over fakes of the services.

#include "app/container_fixture.h"

#include "common/completer.h"
#include "support/task_await.h"
#include "views/dashboard/selector/node_delay_tester.h"
#include "views/dashboard/selector/node_selector_model.h"
#include "widgets/status_colors.h"
#include "views/dashboard/selector/subscription_refresher.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The type defaults to that of a plain node; the automatic selection test passes "URLTest" for the
// entry in the main group that names another group.
Proxy node(const QString &name, const QString &type = u"Shadowsocks"_s) { return Proxy{name, type, std::nullopt}; }

// Leaving `now` empty builds a group in which nothing is selected, a state the card must handle
// without showing a name or a delay button.
Group group(const QString &name, GroupType type, QList<Proxy> members, std::optional<QString> now = std::nullopt) {
    Group g;
    g.name = name;
    g.type = type;
    g.all = std::move(members);
    g.now = std::move(now);
    return g;
}

// ---- the subscription refresh ----

struct RefreshFakes {
    // Without a value this plays a user who is not signed in, and the refresh is skipped before
    // any download.
    std::optional<QString> address = u"gateway://subscription"_s;
    bool attached = true;
    Result<HttpResponse> download = Result<HttpResponse>::success(HttpResponse{});
    std::optional<Completer<int>> holdDownload;  // the download waits for it when set
    // Any text here makes `saveFile` fail with it; empty lets the save succeed.
    QString saveError;
    int downloads = 0;
    QString downloadedUrl;
    // Stays empty until a refresh gets as far as `putAndApply`, so an empty value proves that
    // nothing was applied.
    std::optional<Profile> applied;
    QStringList consumed;
    QStringList warnings;

    // The lambdas hold `this`, so the fakes must outlive the refresher; each test declares them
    // first. Fields are read at call time, so a test can still change an answer after handing the
    // ports over, as the shared refresh test does with `holdDownload`.
    SubscriptionRefresher::Ports ports() {
        SubscriptionRefresher::Ports p;
        p.fetchSubscribeUrl = [this]() -> QCoro::Task<std::optional<QString>> { co_return std::as_const(address); };
        p.isAttached = [this] { return attached; };
        p.download = [this](QString url) -> QCoro::Task<Result<HttpResponse>> {
            ++downloads;
            downloadedUrl = url;
            // The call is counted before the wait, so a held download already shows in
            // `downloads`. The completer must not be reset while a download is still waiting on
            // it.
            if (holdDownload) co_await *holdDownload;
            co_return std::as_const(download);
        };
        p.saveFile = [this](Profile profile, QByteArray) -> QCoro::Task<Result<Profile>> {
            if (!saveError.isEmpty()) co_return Result<Profile>::error(saveError);
            // The profile comes back as it was given, so what reaches `applied` shows the id,
            // label, address and traffic figures the refresher itself chose.
            co_return Result<Profile>::success(profile);
        };
        p.putAndApply = [this](Profile profile) -> QCoro::Task<> {
            applied = profile;
            co_return;
        };
        p.consumePendingAutoConnect = [this](QString reason) -> QCoro::Task<> {
            consumed.append(reason);
            co_return;
        };
        p.warn = [this](const QString &m) { warnings.append(m); };
        return p;
    }
};

// A missing disposition leaves the header out altogether instead of sending an empty one, which is
// the case where a new profile has to take its id as label. The total of 30 in the user info
// header is the figure the first test looks for in the applied profile.
HttpResponse response(std::optional<QString> disposition) {
    HttpResponse r;
    r.statusCode = 200;
    r.body = "proxies: []\n";
    r.headers.insert(u"subscription-userinfo"_s, u"upload=1; download=2; total=30; expire=0"_s);
    if (disposition) r.headers.insert(u"content-disposition"_s, *disposition);
    return r;
}

// The id is overwritten with a fixed one so that a row can name the profile it expects to be kept.
Profile stored(qint64 id, const QString &label, const QString &url) {
    Profile p = Profile::normal(label, url);
    p.id = id;
    return p;
}

}  // namespace

TEST(SubscriptionRefresher, StoresAppliesAndReports) {
    struct Row {
        const char *name;
        QList<Profile> profiles;
        std::optional<QString> disposition;
        std::optional<qint64> keptId;  // the stored profile updated in place
        QString label;                 // "<id>": the new profile's id
    };
    const Row rows[] = {
        {"matched without its flag",
         {stored(5, u"Other"_s, u"https://x/y"_s), stored(7, u"Mine"_s, u"gateway://subscription?flag=clash"_s)},
         std::nullopt,
         7,
         u"Mine"_s},
        {"matched as it stands",
         {stored(9, u"Same"_s, u"gateway://subscription"_s)},
         u"attachment; filename=x.yaml"_s,
         9,
         u"Same"_s},
        {"new, labelled with its id",
         {stored(5, u"Other"_s, u"gateway://subscription?token=1"_s)},
         std::nullopt,
         std::nullopt,
         u"<id>"_s},
        {"new, labelled by its file name", {}, u"attachment; filename=\"Work.yaml\""_s, std::nullopt, u"Work.yaml"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ContainerFixture f;
        auto &c = f.c();
        c.profiles.cell().set(row.profiles);
        // Starts as true so that the check for false further down proves a successful refresh
        // clears it.
        c.app.bootstrapFailedProvider.set(true);
        RefreshFakes fakes;
        fakes.download = Result<HttpResponse>::success(response(row.disposition));
        SubscriptionRefresher refresher(c, fakes.ports());

        auto task = refresher.refresh();
        const SubscriptionRefreshResult result = awaitTask(task);
        EXPECT_EQ(result.kind, SubscriptionRefreshResult::refreshed);
        EXPECT_EQ(fakes.downloadedUrl, u"gateway://subscription"_s);
        ASSERT_TRUE(fakes.applied);
        const Profile &p = *fakes.applied;
        EXPECT_EQ(p.url, u"gateway://subscription"_s);
        // A kept profile must have the row's id; a new one must not collide with any stored id.
        // With no stored profiles the loop has nothing to compare.
        if (row.keptId) EXPECT_EQ(p.id, *row.keptId);
        else
            for (const Profile &old : row.profiles) EXPECT_NE(p.id, old.id);
        // A new profile's id is known only at run time, so the "<id>" label is worked out from the
        // applied profile.
        EXPECT_EQ(p.label, row.label == u"<id>"_s ? QString::number(p.id) : row.label);
        ASSERT_TRUE(p.subscriptionInfo);
        EXPECT_EQ(p.subscriptionInfo->total, 30);
        EXPECT_FALSE(c.app.bootstrapFailedProvider.value());
        EXPECT_EQ(fakes.consumed, QStringList{u"manual refresh"_s});
        EXPECT_TRUE(fakes.warnings.isEmpty());
        EXPECT_FALSE(refresher.running());
    }
}

TEST(SubscriptionRefresher, SkipsQuietlyAndReportsFailuresRedacted) {
    struct Row {
        const char *name;
        std::optional<QString> address;
        bool attached;
        QString downloadError;
        QString saveError;
        SubscriptionRefreshResult::Kind kind;
        QString warning;
    };
    const Row rows[] = {
        {"not signed in", std::nullopt, true, {}, {}, SubscriptionRefreshResult::skipped, {}},
        {"not attached yet", u"gateway://subscription"_s, false, {}, {}, SubscriptionRefreshResult::skipped, {}},
        {"download refused",
         u"gateway://subscription"_s,
         true,
         u"GET https://me:pw@sub.example/s?token=abc failed"_s,
         {},
         SubscriptionRefreshResult::failed,
         u"manual refresh subscription failed: GET https://sub.example/s failed"_s},
        {"file not written",
         u"gateway://subscription"_s,
         true,
         {},
         u"disk full"_s,
         SubscriptionRefreshResult::failed,
         u"manual refresh subscription failed: disk full"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ContainerFixture f;
        auto &c = f.c();
        c.app.bootstrapFailedProvider.set(true);
        RefreshFakes fakes;
        fakes.address = row.address;
        fakes.attached = row.attached;
        if (!row.downloadError.isEmpty()) fakes.download = Result<HttpResponse>::error(row.downloadError);
        else fakes.download = Result<HttpResponse>::success(response(std::nullopt));
        fakes.saveError = row.saveError;
        SubscriptionRefresher refresher(c, fakes.ports());
        QList<int> finished;
        // Connected before `start()`, so that a skip, which has no download to wait for, cannot
        // finish unheard.
        QObject::connect(&refresher, &SubscriptionRefresher::finished,
                         [&](int kind, const QString &) { finished.append(kind); });

        refresher.start();
        ASSERT_TRUE(f.waitFor([&] { return !finished.isEmpty(); }));
        EXPECT_EQ(finished, QList<int>{int(row.kind)});
        // Both skips are decided before the download; the row whose file cannot be written has
        // already downloaded once.
        EXPECT_EQ(fakes.downloads, row.kind == SubscriptionRefreshResult::skipped ? 0 : 1);
        EXPECT_FALSE(fakes.applied);
        EXPECT_TRUE(fakes.consumed.isEmpty());
        EXPECT_TRUE(c.app.bootstrapFailedProvider.value());
        EXPECT_EQ(fakes.warnings, row.warning.isEmpty() ? QStringList() : QStringList{row.warning});
    }
}

TEST(SubscriptionRefresher, ACallWhileOneRunsSharesIt) {
    ContainerFixture f;
    RefreshFakes fakes;
    fakes.download = Result<HttpResponse>::success(response(std::nullopt));
    // Holding the download open guarantees that the second call arrives while the first is still
    // running.
    fakes.holdDownload.emplace();
    SubscriptionRefresher refresher(f.c(), fakes.ports());

    auto first = refresher.refresh();
    EXPECT_TRUE(refresher.running());
    auto second = refresher.refresh();
    EXPECT_FALSE(second.isReady());
    fakes.holdDownload->complete(1);
    EXPECT_EQ(awaitTask(first).kind, SubscriptionRefreshResult::refreshed);
    EXPECT_EQ(awaitTask(second).kind, SubscriptionRefreshResult::refreshed);
    // Two callers got a result from one download, and the pending auto connect was consumed once,
    // not once per caller.
    EXPECT_EQ(fakes.downloads, 1);
    EXPECT_EQ(fakes.consumed.size(), 1);
    EXPECT_FALSE(refresher.running());

    // The next call after it is a refresh of its own.
    fakes.holdDownload.reset();
    // With the completer gone the download answers without waiting, and the count rising to 2
    // shows that the earlier result is not reused.
    auto third = refresher.refresh();
    EXPECT_EQ(awaitTask(third).kind, SubscriptionRefreshResult::refreshed);
    EXPECT_EQ(fakes.downloads, 2);
}

// ---- the delay test of one node ----

TEST(NodeDelayTester, MeasuresOnceAtATimeWithinItsLimit) {
    ContainerFixture f;  // its fake clock drives the limit
    struct Call {
        QString url, node;
        Completer<Delay> answer;
    };
    // Each call is shared between this list and its suspended coroutine, so growing the list does
    // not move a completer that is being awaited.
    std::vector<std::shared_ptr<Call>> calls;
    NodeDelayTester::Ports ports;
    ports.url = u"http://check.test/generate_204"_s;
    // Each request is parked until the test completes its answer, which lets the test choose
    // between a value, a failure and an answer that comes too late.
    ports.getDelay = [&calls](QString url, QString node) -> QCoro::Task<Delay> {
        auto call = std::make_shared<Call>();
        call->url = url;
        call->node = node;
        calls.push_back(call);
        co_return co_await call->answer;
    };
    NodeDelayTester tester(ports);
    tester.setNode(u"US 1"_s);

    // An answer with a value, then one without.
    tester.test();
    tester.test();  // ignored while busy
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->url, u"http://check.test/generate_204"_s);
    EXPECT_EQ(calls[0]->node, u"US 1"_s);
    EXPECT_TRUE(tester.busy());
    calls[0]->answer.complete(Delay{u"US 1"_s, ports.url, 120, std::nullopt, std::nullopt});
    f.drain();
    EXPECT_FALSE(tester.busy());
    EXPECT_EQ(tester.result(), 120);

    tester.test();
    EXPECT_FALSE(tester.hasResult());  // cleared while it runs
    // An answer without a value counts as a failed test and is stored as -1, which is a result,
    // unlike the cleared state just before it.
    calls[1]->answer.complete(Delay{u"US 1"_s, ports.url, std::nullopt, std::nullopt, u"failed"_s});
    f.drain();
    EXPECT_EQ(tester.result(), -1);

    // No answer within 8 s: -1; a late answer changes nothing.
    tester.test();
    // The limit is checked on both sides: still busy at 7999 ms, ended with -1 at 8000 ms.
    f.clock.advance(7999ms);
    f.drain();
    EXPECT_TRUE(tester.busy());
    f.clock.advance(1ms);
    f.drain();
    EXPECT_FALSE(tester.busy());
    EXPECT_EQ(tester.result(), -1);
    calls[2]->answer.complete(Delay{u"US 1"_s, ports.url, 90, std::nullopt, std::nullopt});
    f.drain();
    EXPECT_EQ(tester.result(), -1);
}

// The rows sit on the edges of the bands: 1 to 199 ms is green, 200 to 499 ms orange and 500 ms or
// more red. Zero and negative delays show the timeout text in red instead of a number.
TEST(NodeDelayTester, ResultLooks) {
    const QColor green = StatusColors::live(), orange = StatusColors::warning(), red = StatusColors::failure();
    const struct {
        qint64 delay;
        DelayLook look;
    } rows[] = {
        {1, {u"1ms"_s, green}},   {199, {u"199ms"_s, green}}, {200, {u"200ms"_s, orange}}, {499, {u"499ms"_s, orange}},
        {500, {u"500ms"_s, red}}, {0, {u"Timeout"_s, red}},   {-1, {u"Timeout"_s, red}},
    };
    for (const auto &row : rows) EXPECT_EQ(delayLook(row.delay, u"Timeout"_s), row.look) << row.delay;
}

TEST(NodeDelayTester, AnotherNodeClearsTheResult) {
    ContainerFixture f;
    std::vector<std::shared_ptr<Completer<Delay>>> answers;
    NodeDelayTester::Ports ports;
    ports.url = u"http://check.test/generate_204"_s;
    ports.getDelay = [&answers](QString, QString) -> QCoro::Task<Delay> {
        auto a = std::make_shared<Completer<Delay>>();
        answers.push_back(a);
        co_return co_await *a;
    };
    NodeDelayTester tester(ports);
    tester.setNode(u"US 1"_s);
    tester.test();
    answers[0]->complete(Delay{u"US 1"_s, ports.url, 300, std::nullopt, std::nullopt});
    f.drain();
    ASSERT_EQ(tester.result(), 300);

    // The 300 ms belonged to "US 1", so it must not be shown beside the newly named node.
    tester.setNode(u"JP 2"_s);
    EXPECT_FALSE(tester.hasResult());

    // A test of the old node that ends after the change does not land.
    tester.test();
    // Changing the node ends the busy state at once, without waiting for the running request. Its
    // 50 ms answer for "JP 2" then arrives while "US 1" is named and is dropped.
    tester.setNode(u"US 1"_s);
    EXPECT_FALSE(tester.busy());
    answers[1]->complete(Delay{u"JP 2"_s, ports.url, 50, std::nullopt, std::nullopt});
    f.drain();
    EXPECT_FALSE(tester.hasResult());
}

// ---- the card ----

TEST(NodeSelectorModel, ProvisioningOutcomeStaysOnlyWhileShown) {
    ContainerFixture f;
    auto &c = f.c();
    NodeSelectorModel model(c);
    c.app.guestProvisioningProvider.set(true);
    f.drain();
    model.refresh();
    EXPECT_EQ(model.card(), SelectorCard::provisioning);

    // Ended while no card was shown: no outcome card.
    c.app.guestProvisioningProvider.set(false);
    f.drain();
    model.refresh();
    EXPECT_EQ(model.card(), SelectorCard::noNodes);

    // Shown: the outcome for 3.2 s, slow when the warm-up found no ready node.
    model.setShown(true);
    // The outcome card needs provisioning to be seen starting and ending while the card is shown,
    // so the flag goes up again after `setShown(true)`.
    c.app.guestProvisioningProvider.set(true);
    f.drain();
    // The outcome is set before provisioning ends, so it is already in place when the model picks
    // between the slow and the ready card.
    c.app.guestProvisionOutcomeProvider.set(false);
    c.app.guestProvisioningProvider.set(false);
    f.drain();
    model.refresh();
    EXPECT_EQ(model.card(), SelectorCard::provisionSlow);
    EXPECT_EQ(model.provisionPhase(), NodeSelectorModel::Slow);
    // A node that becomes ready while the slow card is still up turns it into the ready card.
    c.app.guestProvisionOutcomeProvider.set(true);
    f.drain();
    model.refresh();
    EXPECT_EQ(model.card(), SelectorCard::provisionReady);
    // At 3199 ms the outcome still stands; one more millisecond ends it and the card falls back to
    // the one for no nodes.
    f.clock.advance(3199ms);
    f.drain();
    EXPECT_TRUE(model.provisioningDone());
    f.clock.advance(1ms);
    f.drain();
    EXPECT_FALSE(model.provisioningDone());
    EXPECT_EQ(model.card(), SelectorCard::noNodes);

    // A card that leaves the screen drops the outcome and its timer.
    c.app.guestProvisioningProvider.set(true);
    f.drain();
    c.app.guestProvisioningProvider.set(false);
    f.drain();
    EXPECT_TRUE(model.provisioningDone());
    // Hiding takes effect at once, with no event round in between.
    model.setShown(false);
    EXPECT_FALSE(model.provisioningDone());
    model.setShown(true);
    // Well past the 3.2 s, so neither a leftover timer nor showing the card again may bring the
    // outcome back.
    f.clock.advance(5s);
    f.drain();
    EXPECT_EQ(model.card(), SelectorCard::noNodes);
}

TEST(NodeSelectorModel, AutomaticSelectionFollowsItsMembersDelays) {
    ContainerFixture f;
    auto &c = f.c();
    // Delays are stored per test address, so they must be set under the one in the settings for
    // the model to find them.
    const QString testUrl = c.config.appSettingProvider.value().testUrl;
    const Group main = group(u"Main"_s, GroupType::Selector,
                             {node(u"Auto"_s, u"URLTest"_s), node(u"US 1"_s), node(u"JP 2"_s), node(u"DE 3"_s)});
    // "DE 3" is left out on purpose: it is in the main group only, so its delay must not affect
    // the automatic choice.
    const Group autoGroup = group(u"Auto"_s, GroupType::URLTest, {node(u"US 1"_s), node(u"JP 2"_s)});
    c.app.groupsProvider.set(makeShared<QList<Group>>(QList<Group>{main, autoGroup}));
    NodeSelectorModel model(c);
    int opened = 0;
    QObject::connect(&model, &NodeSelectorModel::nodePageRequested, [&] { ++opened; });
    f.drain();
    model.refresh();
    ASSERT_EQ(model.card(), SelectorCard::currentNode);
    // Nothing selected yet: no text, no delay button.
    EXPECT_TRUE(model.nodeText().isEmpty());
    EXPECT_FALSE(model.showDelayTest());

    // The automatic group chosen, no engine choice and no delays: the group's own name is tested.
    c.app.groupsProvider.set(
        makeShared<QList<Group>>(QList<Group>{group(u"Main"_s, GroupType::Selector, main.all, u"Auto"_s), autoGroup}));
    f.drain();
    model.refresh();
    EXPECT_EQ(model.nodeText(), u"Auto select"_s);
    EXPECT_EQ(model.testTarget(), u"Auto"_s);
    EXPECT_TRUE(model.showDelayTest());
    // Only the automatic group's own members are watched, not every node of the main group.
    EXPECT_EQ(model.watchedDelays(), (QStringList{u"US 1"_s, u"JP 2"_s}));

    // A member's delay arriving resolves it; a node outside the group changes nothing.
    c.app.setDelay(testUrl, u"JP 2"_s, 80);
    f.drain();
    model.refresh();
    EXPECT_EQ(model.nodeText(), u"Auto select · JP 2"_s);
    EXPECT_EQ(model.testTarget(), u"JP 2"_s);
    int changes = 0;
    QObject::connect(&model, &NodeSelectorModel::changed, [&] { ++changes; });
    // At 10 ms this is the fastest node of all, so it would take over the text if delays outside
    // the group counted.
    c.app.setDelay(testUrl, u"DE 3"_s, 10);
    f.drain();
    model.refresh();
    EXPECT_EQ(changes, 0);
    // Within the group the lowest delay wins: 40 ms for "US 1" beats the 80 ms of "JP 2".
    c.app.setDelay(testUrl, u"US 1"_s, 40);
    f.drain();
    model.refresh();
    EXPECT_EQ(model.nodeText(), u"Auto select · US 1"_s);

    model.openNodePage();
    EXPECT_EQ(opened, 1);
}
