// Read paths of the profile and rule store on a real SQLite file: the whole
// profile list (1,000 profiles) and the rules in force for one profile
// (20,000 rules). Each iteration is one query through the worker, rows
// converted to records, result handed back. The caller waits for the worker,
// so time and rates are wall time: its own CPU time leaves the query out.

#include "database/database.h"
#include "database/profiles_dao.h"
#include "common/indexing/indexing.h"
#include "database/rules_dao.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

template <class T>
T wait(QFuture<Result<T>> f) {
    f.waitForFinished();
    auto r = f.result();
    if (!r.isSuccess()) qFatal("%s", qPrintable(r.message));
    return std::move(*r.data);
}

void wait(QFuture<Result<void>> f) {
    f.waitForFinished();
    if (!f.result().isSuccess()) qFatal("%s", qPrintable(f.result().message));
}

void ProfilesAll(benchmark::State &state) {
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("database.sqlite")));
    QList<Profile> profiles;
    for (int i = 0; i < 1000; ++i) {
        Profile p =
            Profile::normal(QStringLiteral("Profile %1").arg(i), QStringLiteral("https://sub.example.test/%1").arg(i));
        p.subscriptionInfo = SubscriptionInfo{i, i * 2, 1LL << 40, 1'900'000'000};
        p.lastUpdateDate = QDateTime::currentDateTime();
        for (int g = 0; g < 5; ++g)
            p.selectedMap = p.selectedMap.with(QStringLiteral("Group %1").arg(g), QStringLiteral("Node %1").arg(g));
        p.unfoldSet = OrderedStringSet{QStringLiteral("Group 0"), QStringLiteral("Group 1")};
        profiles.push_back(p);
    }
    wait(db.profilesDao().setAll(profiles));
    for (auto _ : state) {
        auto all = wait(db.profilesDao().all());
        benchmark::DoNotOptimize(all);
        if (all.size() != 1000) state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ProfilesAll)->Unit(benchmark::kMillisecond)->UseRealTime();

void AllAddedRules(benchmark::State &state) {
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("database.sqlite")));
    constexpr qint64 profileId = 7;
    QList<Rule> rules;
    QList<ProfileRuleLink> links;
    std::optional<QString> key;
    for (qint64 id = 1; id <= 20'000; ++id) {
        rules.push_back(Rule{id, QStringLiteral("DOMAIN-SUFFIX,host%1.example.test,DIRECT").arg(id), std::nullopt});
        // A fifth of them global, the rest added to the profile with keys;
        // every fiftieth global rule disabled for it.
        if (id % 5 == 0) {
            links.push_back(ProfileRuleLink{std::nullopt, id, RuleScene::added, std::nullopt});
            if (id % 250 == 0) links.push_back(ProfileRuleLink{profileId, id, RuleScene::disabled, std::nullopt});
        } else {
            key = Indexing::instance().generateKeyBetween(key, std::nullopt);
            links.push_back(ProfileRuleLink{profileId, id, RuleScene::added, key});
        }
        // Another profile's links share the index.
        links.push_back(ProfileRuleLink{profileId + 1, id, RuleScene::added, std::nullopt});
    }
    wait(db.restore({}, {}, rules, links));
    for (auto _ : state) {
        auto inForce = wait(db.rulesDao().allAddedRules(profileId));
        benchmark::DoNotOptimize(inForce);
        if (inForce.size() != 20'000 - 20'000 / 250) state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * 20'000);
}
BENCHMARK(AllAddedRules)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
