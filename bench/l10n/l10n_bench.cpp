// Loading a catalogue and the first 500 lookups must stay well under 5 ms.
#include "l10n/app_localizations.h"
#include "l10n/catalogue_reader.h"
#include "l10n/message_schema.h"

#include <benchmark/benchmark.h>

#include <QFile>

namespace {

QByteArray resource(const char *localeName) {
    QFile file(QStringLiteral(":/l10n/messages_%1.json").arg(QString::fromLatin1(localeName)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QStringList argsFor(const QString &key) {
    const RoutineSpec *spec = routineSpec(key);
    return spec ? QStringList(spec->args.size(), QStringLiteral("7")) : QStringList{};
}

// The catalogue built from its resource, then 500 keys looked up and formatted.
void BM_LoadCatalogueAnd500Lookups(benchmark::State &state, const char *localeName) {
    const QStringList keys = messageKeys().mid(0, 500);
    for (auto _ : state) {
        auto lookup = readCatalogue(resource(localeName));
        qsizetype chars = 0;
        for (const QString &key : keys) chars += lookup->find(key)->format(argsFor(key), PluralCategory::Other).size();
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK_CAPTURE(BM_LoadCatalogueAnd500Lookups, en, "en")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadCatalogueAnd500Lookups, zh_CN, "zh_CN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadCatalogueAnd500Lookups, zh_TW, "zh_TW")->Unit(benchmark::kMillisecond);

// The real first load of a language in a process: locale matching, registry,
// catalogue build, then 500 lookups through the lookup functions. Runs once,
// since a process builds each catalogue once.
void BM_FirstLoadThroughRegistryAnd500Lookups(benchmark::State &state) {
    const QStringList keys = messageKeys().mid(0, 500);
    for (auto _ : state) {
        AppLocalizations::load(Locale{QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")});
        qsizetype chars = 0;
        for (const QString &key : keys) chars += l10n::messageForKey(key, key, argsFor(key)).size();
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_FirstLoadThroughRegistryAnd500Lookups)->Iterations(1)->Unit(benchmark::kMillisecond);

// Steady state: one accessor call once the language is loaded.
void BM_AccessorLookup(benchmark::State &state) {
    AppLocalizations::load(Locale{QStringLiteral("zh"), std::nullopt, QStringLiteral("TW")});
    const AppLocalizations tr;
    for (auto _ : state) benchmark::DoNotOptimize(tr.pasteFromClipboard());
}
BENCHMARK(BM_AccessorLookup);

}  // namespace
