// The program's start: from spawning PelkoClient to the first frame of its
// root view (offscreen), with an empty home and with homes of 200 and 1,000
// profiles, and the process's peak resident set size; beside it, in the same
// run, the same figure of a minimal Qt Quick window (the machine is shared,
// so the ratio to that anchor is the steadier figure). The crash-marker pass has
// nothing to report on these homes, so its budget is not in the figures.
// The client's network targets point at the stand-in gateway on loopback; the
// 1,000-profile home is also started without the stand-in's extra trusted
// root, which no installed client has (see below).
// The last benchmark reads the dynamic loader's own count of its time before
// main(), for the client and for the same anchor.

#include "database/database.h"
#include "models/config/config.h"
#include "models/clash_config/rule.h"
#include "models/profile/profile.h"
#include "models/profile/profile_rule_link.h"
#include "models/script.h"
#include "standin_gateway.h"
#include "support/tree_path.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct Run {
    double firstFrameMs = -1;
    double peakRssMb = 0;
    pid_t pid = -1;
};

// One stand-in gateway for every run of the program; empty when it did not
// start (the run then fails rather than dial the built-in targets).
const std::string &overridesEnv() {
    static QTemporaryDir dir;
    static pelko::bench::StandinGateway gateway;
    static const std::string env = [] {
        if (!dir.isValid() || !gateway.start(dir.path().toStdString())) return std::string();
        return gateway.overridesEnv();
    }();
    return env;
}

// The same targets without the stand-in's extra trusted root. Naming one makes
// the client parse the whole system store beside it before its first frame,
// a load no installed client carries and the anchor does not either; the
// client's TLS to the stand-in then fails, after the first frame.
const std::string &overridesWithoutExtraRootEnv() {
    static const std::string env = [] {
        const std::string &with = overridesEnv();
        const std::string key = "PELKO_NETWORK_OVERRIDES=";
        if (with.rfind(key, 0) != 0) return std::string();
        const QString path = QString::fromStdString(with.substr(key.size()));
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) return std::string();
        QJsonObject overrides = QJsonDocument::fromJson(in.readAll()).object();
        if (!overrides.contains(QStringLiteral("extraCaFile"))) return std::string();
        overrides.remove(QStringLiteral("extraCaFile"));
        const QString without = path + QStringLiteral(".without-extra-root.json");
        QFile out(without);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(overrides).toJson()) < 0) return std::string();
        return key + without.toStdString();
    }();
    return env;
}

// Starts `program` (the client by default) on `home`, reads its output until
// "first frame", then waits for it to end (it exits there) and reads its peak
// memory.
Run startOnce(const QString &home, std::string program = pelko::testing::treePath(PELKO_CLIENT),
              const std::vector<std::string> &extraEnv = {}, const std::string &overrides = overridesEnv()) {
    if (overrides.empty()) return {};
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        const std::string kv = *e;
        if (kv.rfind("HOME=", 0) == 0 || kv.rfind("XDG_", 0) == 0 || kv.rfind("DISPLAY=", 0) == 0 ||
            kv.rfind("PELKO_NETWORK_OVERRIDES=", 0) == 0 || kv.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            kv.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0)
            continue;
        env.push_back(kv);
    }
    const std::string h = home.toStdString();
    for (const std::string &kv :
         {"HOME=" + h, "XDG_DATA_HOME=" + h + "/data", "XDG_CONFIG_HOME=" + h + "/config",
          "XDG_CACHE_HOME=" + h + "/cache", "XDG_RUNTIME_DIR=" + h + "/run", std::string("QT_QPA_PLATFORM=offscreen"),
          std::string("PELKO_FIRST_FRAME=exit"), overrides})
        env.push_back(kv);
    for (const std::string &kv : extraEnv) env.push_back(kv);
    std::vector<char *> envp;
    for (auto &kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char *argv[] = {program.data(), nullptr};
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    Run run;
    run.pid = pid;
    if (spawned != 0) {
        ::close(out[0]);
        return run;
    }
    std::string seen;
    const auto deadline = started + std::chrono::seconds(30);
    while (seen.find("first frame") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, std::size_t(n));
    }
    if (seen.find("first frame") != std::string::npos)
        run.firstFrameMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    else ::kill(pid, SIGKILL);
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.peakRssMb = double(usage.ru_maxrss) / 1024.0;
    return run;
}

void prepare(const QString &home) {
    for (const char *d : {"data", "config", "cache", "run"}) QDir(home).mkpath(QString::fromLatin1(d));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A home whose client has started before: settings at version 1, defaults
// applied, and `count` profiles in the database.
void prepareWithProfiles(const QString &home, int count) {
    prepare(home);
    const QString appHome = home + QStringLiteral("/data/PelkoClient");
    QDir().mkpath(appHome);
    Database db(appHome + QStringLiteral("/database.sqlite"));
    QList<Profile> profiles;
    for (int i = 0; i < count; ++i) {
        Profile p =
            Profile::normal(QStringLiteral("Profile %1").arg(i), QStringLiteral("https://sub.example/%1").arg(i));
        p.order = i;
        profiles.push_back(p);
    }
    auto restored = db.restore(profiles, {}, {}, {});
    restored.waitForFinished();
    db.close();
    Config config;
    config.currentProfileId = profiles.first().id;
    QJsonObject store{{QStringLiteral("version"), 1},
                      {QStringLiteral("boot_defaults_applied_v2"), true},
                      {QStringLiteral("config"), QString::fromUtf8(pelko::json::dump(config.toJson()))}};
    QFile f(appHome + QStringLiteral("/shared_preferences.json"));
    if (f.open(QIODevice::WriteOnly)) f.write(QJsonDocument(store).toJson());
}

void report(benchmark::State &state, const Run &run, double &peak) {
    if (overridesEnv().empty()) {
        state.SkipWithError("the stand-in gateway did not start");
        return;
    }
    if (run.firstFrameMs < 0) {
        state.SkipWithError("no first frame within 30 s");
        return;
    }
    state.SetIterationTime(run.firstFrameMs / 1000.0);
    peak = std::max(peak, run.peakRssMb);
}

void BM_StartToFirstFrame_EmptyHome(benchmark::State &state) {
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;  // a first start on a new home each time
        prepare(dir.path());
        state.ResumeTiming();
        report(state, startOnce(dir.path()), peak);
    }
    state.counters["peak_rss_MB"] = peak;
}
BENCHMARK(BM_StartToFirstFrame_EmptyHome)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_StartToFirstFrame_Profiles(benchmark::State &state) {
    QTemporaryDir dir;
    prepareWithProfiles(dir.path(), int(state.range(0)));
    startOnce(dir.path());  // settles the home (markers, registry) once
    double peak = 0;
    for (auto _ : state) report(state, startOnce(dir.path()), peak);
    state.counters["peak_rss_MB"] = peak;
}
BENCHMARK(BM_StartToFirstFrame_Profiles)
    ->Arg(200)
    ->Arg(1'000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// As above with the same targets but no extra trusted root: the figure to set
// beside the anchor.
void BM_StartToFirstFrame_ProfilesWithoutExtraRoot(benchmark::State &state) {
    const std::string &overrides = overridesWithoutExtraRootEnv();
    if (overrides.empty()) {
        state.SkipWithError("no override file without the extra root");
        return;
    }
    QTemporaryDir dir;
    prepareWithProfiles(dir.path(), int(state.range(0)));
    startOnce(dir.path(), pelko::testing::treePath(PELKO_CLIENT), {}, overrides);
    double peak = 0;
    for (auto _ : state)
        report(state, startOnce(dir.path(), pelko::testing::treePath(PELKO_CLIENT), {}, overrides), peak);
    state.counters["peak_rss_MB"] = peak;
}
BENCHMARK(BM_StartToFirstFrame_ProfilesWithoutExtraRoot)
    ->Arg(1'000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void BM_StartToFirstFrame_MinimalWindowAnchor(benchmark::State &state) {
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        prepare(dir.path());
        state.ResumeTiming();
        report(state, startOnce(dir.path(), pelko::testing::treePath(PELKO_MINIMAL_WINDOW)), peak);
    }
    state.counters["peak_rss_MB"] = peak;
}
BENCHMARK(BM_StartToFirstFrame_MinimalWindowAnchor)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The dynamic loader's own time before main() (mapping the libraries and
// resolving their relocations), as the loader counts it in processor cycles,
// for the client on a home of 1,000 profiles and for the minimal window. The
// ratio is the figure (the cycles are the time-stamp counter's); the time
// column is that of whole starts and says nothing.
double loaderCycles(const QString &home, const std::string &program) {
    QTemporaryDir out;
    const std::string prefix = out.path().toStdString() + "/ld";
    const Run run = startOnce(home, program, {"LD_DEBUG=statistics", "LD_DEBUG_OUTPUT=" + prefix});
    if (run.firstFrameMs < 0) return -1;
    QFile f(QString::fromStdString(prefix + "." + std::to_string(run.pid)));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = f.readAll();
    const QByteArray key = "total startup time in dynamic loader:";
    const qsizetype at = text.indexOf(key);
    if (at < 0) return -1;
    return text.mid(at + key.size()).trimmed().split(' ').value(0).toDouble();
}

void BM_DynamicLoaderBeforeMain(benchmark::State &state) {
    QTemporaryDir client;
    prepareWithProfiles(client.path(), 1'000);
    startOnce(client.path());
    QTemporaryDir anchor;
    prepare(anchor.path());
    double clientLeast = 0;
    double anchorLeast = 0;
    for (auto _ : state) {
        const double c = loaderCycles(client.path(), pelko::testing::treePath(PELKO_CLIENT));
        const double a = loaderCycles(anchor.path(), pelko::testing::treePath(PELKO_MINIMAL_WINDOW));
        if (c < 0 || a < 0) {
            state.SkipWithError("no loader statistics");
            return;
        }
        clientLeast = clientLeast == 0 ? c : std::min(clientLeast, c);
        anchorLeast = anchorLeast == 0 ? a : std::min(anchorLeast, a);
    }
    state.counters["client_Mcycles"] = clientLeast / 1e6;
    state.counters["anchor_Mcycles"] = anchorLeast / 1e6;
    state.counters["ratio"] = anchorLeast > 0 ? clientLeast / anchorLeast : 0;
}
BENCHMARK(BM_DynamicLoaderBeforeMain)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
