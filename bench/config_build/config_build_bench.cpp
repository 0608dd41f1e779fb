// A subscription-sized profile (10,000 proxies, 200 groups, 30,000 rules)
// through the configuration build and the YAML writer.

#include "common/task/make_real_profile_task.h"
#include "large_profile.h"
#include "common/yaml/yaml.h"
#include "models/clash_config/tun_ext.h"

#include <benchmark/benchmark.h>

namespace {

MakeRealProfileState benchState() {
    MakeRealProfileState st;
    st.profilesPath = QStringLiteral("/home/u/.pelko/profiles");
    st.profileId = 7;
    st.rawConfig = largeProfile();
    st.realPatchConfig = defaultPatchClashConfig();
    st.realPatchConfig.tun = TunExt::getRealTun(st.realPatchConfig.tun, RouteMode::config);
    st.appendSystemDns = true;
    for (int i = 0; i < 50; ++i) {
        const QString target = i % 2 ? QStringLiteral("MATCH") : QStringLiteral("DIRECT");
        st.addedRules.push_back(
            Rule{i + 1, QStringLiteral("DOMAIN,added%1.example,%2").arg(i).arg(target), std::nullopt});
    }
    st.defaultUA = QStringLiteral("pelko/1.0");
    return st;
}

// What one set-up does: the state copied into the worker, built, encoded.
void BM_BuildAndEncode(benchmark::State &state) {
    const MakeRealProfileState input = benchState();
    size_t bytes = 0;
    for (auto _ : state) {
        auto built = makeRealProfile(input);
        if (built.isError()) {
            state.SkipWithError(built.message.toStdString().c_str());
            return;
        }
        const Result<QString> text = Yaml::instance().encode(*built);
        bytes = size_t(text->size());
        benchmark::DoNotOptimize(text->constData());
    }
    state.counters["yaml_chars"] = double(bytes);
}
BENCHMARK(BM_BuildAndEncode)->Unit(benchmark::kMillisecond);

void BM_BuildOnly(benchmark::State &state) {
    const MakeRealProfileState input = benchState();
    for (auto _ : state) {
        auto built = makeRealProfile(input);
        benchmark::DoNotOptimize(built.data);
    }
}
BENCHMARK(BM_BuildOnly)->Unit(benchmark::kMillisecond);

// Writer throughput in bytes of YAML per second, with and without the
// conversion of the text to QString.
void BM_YamlWriterUtf8(benchmark::State &state) {
    const Json config = *makeRealProfile(benchState()).data;
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out;
        (void)Yaml::instance().encodeTo(config, out);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_YamlWriterUtf8)->Unit(benchmark::kMillisecond);

void BM_YamlWriterQString(benchmark::State &state) {
    const Json config = *makeRealProfile(benchState()).data;
    size_t bytes = Yaml::instance().encodeUtf8(config)->size();
    for (auto _ : state) {
        const Result<QString> text = Yaml::instance().encode(config);
        benchmark::DoNotOptimize(text->constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_YamlWriterQString)->Unit(benchmark::kMillisecond);

}  // namespace
