// Settings document load and save through the preferences store, and the
// delay sort of one large proxy group.

#include "models/compute.h"
#include "models/preferences.h"
#include "models/config/config.h"
#include "support/memory_secure_storage.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

namespace {

// Fills in the profile id, the DAV settings, the hot keys and the hosts; the rest keeps its
// defaults.
Config sampleConfig() {
    Config c;
    // Above 2^53, where a double no longer holds every integer. A load that went through a double
    // would give 2^60 without the 7, and the round trip check would fail.
    c.currentProfileId = (qint64(1) << 60) + 7;
    c.davProps = DAVProps{QStringLiteral("https://dav.example/"), QStringLiteral("me"), QStringLiteral("pw"),
                          QStringLiteral("backup.zip")};
    // The counter is cast straight to HotAction, so the values 0 to 4 are the ones in use.
    for (int i = 0; i < 5; ++i)
        c.hotKeyActions.push_back(HotKeyAction{HotAction(i), 458752 + i, {KeyboardModifier::control}});
    for (int i = 0; i < 20; ++i)
        c.patchClashConfig.hosts.insert(QStringLiteral("h%1.example").arg(i), QStringLiteral("10.0.0.%1").arg(i));
    return c;
}

// All rounds use one store and one file, so each save after the first replaces an existing
// document.
void BM_ConfigSaveThenLoad(benchmark::State &state) {
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("shared_preferences.json")),
                      std::make_shared<pelko::testing::MemorySecureStorage>());
    const Config config = sampleConfig();
    for (auto _ : state) {
        // waitFor blocks until the coroutine has finished, so the load below cannot begin before
        // the save is done.
        const bool saved = QCoro::waitFor(prefs.saveConfig(config));
        const auto map = QCoro::waitFor(prefs.getConfigMap());
        // A missing map is passed on as a null pointer, not dereferenced.
        const auto read = Config::realFromJson(map ? &*map : nullptr);
        // The order matters: the value is dereferenced only after ok() has held. The comparison is
        // part of the timed work.
        if (!saved || !read.ok() || *read.value != config) state.SkipWithError("round trip failed");
    }
}
BENCHMARK(BM_ConfigSaveThenLoad)->Unit(benchmark::kMillisecond);

// The same settings without the store: encode to text, parse, decode. Set against the benchmark
// above, it shows how much of the time is conversion.
void BM_ConfigJsonOnly(benchmark::State &state) {
    const Config config = sampleConfig();
    for (auto _ : state) {
        const QByteArray text = pelko::json::dump(config.toJson());
        const auto parsed = pelko::json::parse(text);
        benchmark::DoNotOptimize(Config::fromJson(*parsed.value));
    }
}
BENCHMARK(BM_ConfigJsonOnly)->Unit(benchmark::kMicrosecond);

// Delays are filed under the test url first and the proxy name second, so the sort must be given
// this same `url` to find them. `selected` stays empty.
struct SortFixture {
    QList<Group> groups;
    DelayMap delays;
    SelectedMap selected;
    QString url = QStringLiteral("http://t/generate_204");

    explicit SortFixture(int proxies) {
        Group main;
        main.name = QStringLiteral("Main");
        main.type = GroupType::Selector;
        QMap<QString, std::optional<qint64>> byName;
        for (int i = 0; i < proxies; ++i) {
            const QString name = QStringLiteral("node-%1").arg(i);
            main.all.push_back(Proxy{name, QStringLiteral("Shadowsocks"), std::nullopt});
            // Mixed classes: measured, none and failed.
            const int r = (i * 7919) % 1000;
            // With r = i * 7919 % 1000, node-5 has r = 595 and a delay of 615, node-2 has 838 and
            // gets 0, node-1 has 919 and gets -1. Every 1,000 proxies in a row split exactly 700,
            // 150 and 150.
            byName.insert(name, r < 700 ? std::optional<qint64>(20 + r)
                                        : (r < 850 ? std::optional<qint64>(0) : std::optional<qint64>(-1)));
        }
        Group nested;
        nested.name = QStringLiteral("Auto");
        nested.type = GroupType::URLTest;
        nested.now = QStringLiteral("node-1");
        // Copied before the nested group joins the main list; with fewer than 50 proxies, the
        // other order would put the group inside itself.
        nested.all = main.all.mid(0, 50);
        // The main group lists the nested one as a proxy, so an argument of 5000 sorts 5,001
        // entries. The delays have no entry for Auto.
        main.all.push_back(Proxy{nested.name, QStringLiteral("URLTest"), nested.now});
        groups = {main, nested};
        delays.insert(url, byName);
    }
};

void BM_ComputeSortDelay(benchmark::State &state) {
    const SortFixture f(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(computeSort(f.groups, ProxiesSortType::delay, f.delays, f.selected, f.url));
}
BENCHMARK(BM_ComputeSortDelay)->Arg(5000)->Unit(benchmark::kMillisecond);

// Uses the same fixture as the delay sort and changes only the sort type, so the two figures can
// be compared directly.
void BM_ComputeSortName(benchmark::State &state) {
    const SortFixture f(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(computeSort(f.groups, ProxiesSortType::name, f.delays, f.selected, f.url));
}
BENCHMARK(BM_ComputeSortName)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
