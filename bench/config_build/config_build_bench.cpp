// A subscription-sized profile (1,000, 10,000 or 50,000 proxies, a group per
// 50 and three rules per proxy) through the configuration build and the YAML
// writer, beside parsing the same profile's JSON text (the yardstick: goal
// 1.3 times it at every size). The build takes its input moved, as the client
// hands it over; the copy made for each run is not timed. The peak memory the
// build and encoding add is printed beside it.

#include "common/json.h"
#include "common/task/engine/make_real_profile_task.h"
#include "large_profile.h"
#include "common/yaml/yaml.h"
#include "models/clash_config/tun_ext.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>

namespace {

LargeProfileOptions sized(benchmark::State &state) {
    LargeProfileOptions options;
    options.proxies = int(state.range(0));
    return options;
}

MakeRealProfileState benchState(const LargeProfileOptions &options = {}) {
    MakeRealProfileState st;
    st.profilesPath = QStringLiteral("/home/u/.pelko/profiles");
    st.profileId = 7;
    st.rawConfig = largeProfile(options);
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

// The yardstick: the profile's JSON text parsed.
void BM_ParseJson(benchmark::State &state) {
    const std::string text = largeProfile(sized(state)).dump();
    for (auto _ : state) benchmark::DoNotOptimize(pelko::json::parse(text));
    state.counters["json_bytes"] = double(text.size());
}
BENCHMARK(BM_ParseJson)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

// What one set-up does in its workers: the state moved in, built, encoded to
// the UTF-8 bytes written for the engine.
void BM_BuildAndEncode(benchmark::State &state) {
    const MakeRealProfileState input = benchState(sized(state));
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MakeRealProfileState moved = input;
        state.ResumeTiming();
        auto built = makeRealProfile(std::move(moved));
        if (built.isError()) {
            state.SkipWithError(built.message.toStdString().c_str());
            return;
        }
        const Result<QByteArray> yaml = Yaml::instance().encodeUtf8(*built);
        bytes = size_t(yaml->size());
        benchmark::DoNotOptimize(yaml->constData());
    }
    state.counters["yaml_bytes"] = double(bytes);
}
BENCHMARK(BM_BuildAndEncode)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

// One line of /proc/self/status ("VmRSS", "VmHWM") in bytes; 0 when unread.
double statusBytes(const std::string &key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) * 1024.0;
    return 0;
}

// A small profile through the build and the encoding, untimed, before a peak
// is measured: the resident peak counts every page, so a cold pass would also
// count the program's code being paged in and the one-time set-up of what the
// build uses (about 1.3 MB, over three times the YAML at 1,000 proxies), a
// cost of the process and not of the profile.
void warmBuildAndEncode() {
    LargeProfileOptions small;
    small.proxies = 50;
    const auto built = makeRealProfile(benchState(small));
    if (built.isError()) return;
    const Result<QByteArray> yaml = Yaml::instance().encodeUtf8(*built);
    benchmark::DoNotOptimize(yaml->constData());
}

// The peak memory the set-up adds over the input it is handed: the resident
// peak of the process is reset to what it holds now (free heap returned to
// the system first), the state moved through the build and the encoding, the
// built configuration kept until the bytes exist (as the client keeps it for
// the identity manifest), and the new peak read. Goal: under 5 times the
// YAML's size. What still pages in from files during the measured pass is
// printed apart (file_backed_growth_mb; zero once warm).
void BM_BuildAndEncodePeakMemory(benchmark::State &state) {
    double growth = 0;
    double fileGrowth = 0;
    double bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        warmBuildAndEncode();
        MakeRealProfileState input = benchState(sized(state));
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const double before = statusBytes("VmRSS");
        const double fileBefore = statusBytes("RssFile");
        state.ResumeTiming();
        auto built = makeRealProfile(std::move(input));
        if (built.isError()) {
            state.SkipWithError(built.message.toStdString().c_str());
            return;
        }
        const Result<QByteArray> yaml = Yaml::instance().encodeUtf8(*built);
        state.PauseTiming();
        growth = statusBytes("VmHWM") - before;
        fileGrowth = statusBytes("RssFile") - fileBefore;
        bytes = double(yaml->size());
        state.ResumeTiming();
    }
    if (growth <= 0 || bytes <= 0) {
        state.SkipWithError("the resident peak cannot be read here");
        return;
    }
    state.counters["yaml_mb"] = bytes / 1e6;
    state.counters["peak_growth_mb"] = growth / 1e6;
    state.counters["peak_over_yaml"] = growth / bytes;
    state.counters["file_backed_growth_mb"] = fileGrowth / 1e6;
}
BENCHMARK(BM_BuildAndEncodePeakMemory)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_BuildOnly(benchmark::State &state) {
    const MakeRealProfileState input = benchState(sized(state));
    for (auto _ : state) {
        state.PauseTiming();
        MakeRealProfileState moved = input;
        state.ResumeTiming();
        auto built = makeRealProfile(std::move(moved));
        benchmark::DoNotOptimize(built.data);
    }
}
BENCHMARK(BM_BuildOnly)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

// Writer throughput in bytes of YAML per second: into a std::string, into the
// QByteArray the client writes for the engine, and with the conversion of the
// text to QString. The anchor beside them: the JSON library's own writer over
// the same value, in bytes of its text per second.
void BM_JsonDumpAnchor(benchmark::State &state) {
    const Json config = *makeRealProfile(benchState()).data;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = config.dump();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_JsonDumpAnchor)->Unit(benchmark::kMillisecond);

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

void BM_YamlWriterBytes(benchmark::State &state) {
    const Json config = *makeRealProfile(benchState()).data;
    size_t bytes = 0;
    for (auto _ : state) {
        const Result<QByteArray> yaml = Yaml::instance().encodeUtf8(config);
        bytes = size_t(yaml->size());
        benchmark::DoNotOptimize(yaml->constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_YamlWriterBytes)->Unit(benchmark::kMillisecond);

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
