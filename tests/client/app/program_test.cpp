// The real PelkoClient program on a temporary home. Two processes on one
// home: the second ends at once with exit code 0 and changes no file of the
// first (log, store, crash markers, registry, database); after the first is
// killed, a new start goes through. A start that fails shows the error screen
// and reports the failure.

#include "common/network_overrides.h"
#include "support/child_process.h"
#include "support/temp_home.h"
#include "support/tree_path.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <csignal>
#include <filesystem>
#include <map>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using pelko::testing::ChildOptions;
using pelko::testing::ChildProcess;

namespace {

// What a file holds. Its time is left out: the running first instance may save
// the same settings again while the second one starts.
struct FileState {
    std::uintmax_t size = 0;
    QByteArray digest;
    bool operator==(const FileState &) const = default;
};
using Snapshot = std::map<std::string, FileState>;

Snapshot snapshot(const std::filesystem::path &root) {
    Snapshot out;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // A file can go between the listing and the read (an atomic save's
        // temporary file): it is not part of what the home holds.
        std::error_code gone;
        if (!it->is_regular_file(gone) || gone) continue;
        const std::uintmax_t size = it->file_size(gone);
        QFile f(QString::fromStdString(it->path().string()));
        if (gone || !f.open(QIODevice::ReadOnly)) continue;
        out[std::filesystem::relative(it->path(), root).string()] = {
            size, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)};
    }
    return out;
}

// The home once the running client has stopped writing to it.
Snapshot settled(const std::filesystem::path &root) {
    Snapshot last = snapshot(root);
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        QThread::msleep(500);
        Snapshot now = snapshot(root);
        if (now == last) return now;
        last = std::move(now);
    }
    return last;
}

// Every address the program dials points at a closed loopback port, so a
// test never reaches past this machine and each attempt fails at once. Each
// key of the override file that names a target gets one, by its kind.
QJsonObject loopbackOverrides() {
    using Kind = NetworkOverrides::Kind;
    const QString page = u"http://127.0.0.1:9/generate_204"_s;
    QJsonObject o;
    for (const NetworkOverrides::Key &key : NetworkOverrides::keys()) {
        const QString name = QString::fromLatin1(key.name);
        switch (key.kind) {
        case Kind::host:
            o[name] = u"gw.invalid"_s;
            break;
        case Kind::hostPort:
            o[name] = u"127.0.0.1:9"_s;
            break;
        case Kind::ip:
        case Kind::ipv4:
            o[name] = u"127.0.0.1"_s;
            break;
        case Kind::port:
            o[name] = 9;
            break;
        case Kind::url:
        case Kind::urlOrEmpty:
            o[name] = page;
            break;
        case Kind::httpsUrl:
            o[name] = QString(u"https://127.0.0.1:9/"_s + name);
            break;
        case Kind::folderUrl:
            o[name] = QString(u"http://127.0.0.1:9/"_s + name + u'/');
            break;
        case Kind::urlList: {
            QJsonArray pages;
            for (int i = 0; i < std::max(key.count, 1); ++i) pages.append(page);
            o[name] = pages;
            break;
        }
        case Kind::ipList:
        case Kind::subnetList:
            o[name] = QJsonArray();
            break;
        case Kind::secretHex:
        case Kind::asciiLabel:
        case Kind::filePath:
            break;  // no target: the build's own values stay
        }
    }
    return o;
}

std::string writeOverrides(const std::filesystem::path &home, const QJsonObject &overrides) {
    std::filesystem::create_directories(home);
    const auto file = home / "overrides.json";
    QFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(overrides).toJson()) < 0) return {};
    return file.string();
}

ChildOptions clientEnvironment(const std::filesystem::path &home) {
    ChildOptions o;
    const auto at = [&](const char *rel) { return (home / rel).string(); };
    std::filesystem::create_directories(home / "run");
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    o.env = {"HOME=" + home.string(),           "XDG_DATA_HOME=" + at("data"),
             "XDG_CONFIG_HOME=" + at("config"), "XDG_CACHE_HOME=" + at("cache"),
             "XDG_RUNTIME_DIR=" + at("run"),    "QT_QPA_PLATFORM=offscreen",
             "PELKO_FIRST_FRAME=report",        "PELKO_NETWORK_OVERRIDES=" + writeOverrides(home, loopbackOverrides())};
    o.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"};
    return o;
}

TEST(SecondInstance, EndsAtOnceWithCodeZeroAndWritesNothing) {
    pelko::testing::TempDir dir;
    const auto home = dir.path() / "home";
    const ChildOptions env = clientEnvironment(home);

    ChildProcess first;
    ASSERT_TRUE(first.start(pelko::testing::treePath(PELKO_CLIENT), {}, env)) << first.error();
    ASSERT_TRUE(first.waitForStdout("first frame", 30s)) << first.stdoutText() << first.stderrText();
    const Snapshot before = settled(home);
    ASSERT_TRUE(before.count("data/PelkoClient/shared_preferences.json"));
    ASSERT_TRUE(before.count("data/PelkoClient/PelkoClient.lock"));

    // The first instance is held still while the second one runs: its own
    // timers (a gateway retry, a time-out ten seconds after start) would
    // otherwise write to its log, and every change seen is the second's.
    first.sendSignal(SIGSTOP);
    ChildProcess second;
    ASSERT_TRUE(second.start(pelko::testing::treePath(PELKO_CLIENT), {}, env)) << second.error();
    const auto status = second.waitForExit(5s);
    ASSERT_TRUE(status.has_value()) << "the second instance still runs";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_TRUE(second.stdoutText().empty()) << second.stdoutText();
    const Snapshot after = snapshot(home);
    for (const auto &[path, state] : after) EXPECT_TRUE(before.count(path) && before.at(path) == state) << path;
    for (const auto &[path, state] : before) EXPECT_TRUE(after.count(path)) << path;
    first.sendSignal(SIGCONT);
    EXPECT_TRUE(first.running());

    // A crashed first instance leaves no lock behind.
    first.sendSignal(SIGKILL);
    ASSERT_TRUE(first.waitForExit(5s).has_value());
    ChildProcess third;
    ASSERT_TRUE(third.start(pelko::testing::treePath(PELKO_CLIENT), {}, env)) << third.error();
    EXPECT_TRUE(third.waitForStdout("first frame", 30s)) << third.stderrText();
    third.terminate();
}

// Ending at the first frame tears the root view down before the shell and the
// services its bindings read: not one QML warning on the way out (each one
// would also be reported as an exception).
TEST(ProgramStart, EndsWithoutQmlWarnings) {
    pelko::testing::TempDir dir;
    ChildOptions env = clientEnvironment(dir.path() / "home");
    for (std::string &kv : env.env)
        if (kv.rfind("PELKO_FIRST_FRAME=", 0) == 0) kv = "PELKO_FIRST_FRAME=exit";
    ChildProcess client;
    ASSERT_TRUE(client.start(pelko::testing::treePath(PELKO_CLIENT), {}, env)) << client.error();
    const auto status = client.waitForExit(30s);
    ASSERT_TRUE(status.has_value()) << "still running: " << client.stdoutText();
    EXPECT_EQ(*status, (pelko::testing::ExitStatus{.exited = true, .code = 0}));
    EXPECT_NE(client.stdoutText().find("first frame"), std::string::npos);
    const std::string output = client.stdoutText() + client.stderrText();
    EXPECT_EQ(output.find("qrc:/"), std::string::npos) << output;
}

QString readText(const std::filesystem::path &file) {
    QFile f(QString::fromStdString(file.string()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(ProgramStart, DamagedSettingsEndInTheErrorScreenAndAreReported) {
    pelko::testing::TempDir dir;
    const auto home = dir.path() / "home";
    std::filesystem::create_directories(home / "data" / "PelkoClient");
    {
        QFile store(QString::fromStdString((home / "data" / "PelkoClient" / "shared_preferences.json").string()));
        ASSERT_TRUE(store.open(QIODevice::WriteOnly));
        store.write(R"({"version": 1, "config": "{\"hotKeyActions\": 5}"})");
    }
    ChildProcess client;
    ASSERT_TRUE(client.start(pelko::testing::treePath(PELKO_CLIENT), {}, clientEnvironment(home))) << client.error();
    ASSERT_TRUE(client.waitForStdout("start failed", 30s)) << client.stdoutText() << client.stderrText();
    EXPECT_TRUE(client.waitForStdout("first frame", 10s));  // the error screen was drawn
    EXPECT_TRUE(client.running());                          // and stays until the user closes it

    const auto appHome = home / "data" / "PelkoClient";
    QDeadlineTimer deadline(15000);
    QString log, store;
    while (!deadline.hasExpired()) {
        for (const auto &e : std::filesystem::directory_iterator(appHome / "logs")) log = readText(e.path());
        store = readText(appHome / "shared_preferences.json");
        if (log.contains(u"start failed"_s) && store.contains(u"init_failed"_s)) break;
        QThread::msleep(200);
    }
    EXPECT_TRUE(
        log.contains(u"start failed: StartupError: Local data is damaged. A reset is required to fix this issue."_s))
        << log.toStdString();
    // The failure is recorded as a crash report of kind "init_failed" (this
    // build sends no analytics, so its "app_init_failed" event is not kept).
    EXPECT_TRUE(store.contains(u"\\\"kind\\\":\\\"init_failed\\\""_s)) << store.toStdString();
    client.terminate();
}

}  // namespace

namespace {

// One bad value refuses the whole file: the start stops at the error screen and
// says why on the console, and nothing falls back to a public address.
TEST(ProgramStart, AnOverrideFileWithOneBadValueStopsTheStart) {
    const struct {
        const char *name;
        const char *key;
        QJsonValue value;
        const char *reason;
    } rows[] = {
        {"unknown key", "hostA9", u"gw.invalid"_s, R"("hostA9" is no override key)"},
        {"wrong type", "builtinPort", u"9"_s, R"("builtinPort" must be a port number from 1 to 65535, not "9")"},
        {"malformed address", "addrE", u"127.0.0.300"_s, R"("addrE" must be an IP address, not "127.0.0.300")"},
        {"address without a scheme", "ipCheckUrls",
         QJsonArray{u"ipwho.is"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s},
         R"("ipCheckUrls" must be a list of 7)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        pelko::testing::TempDir dir;
        const auto home = dir.path() / "home";
        ChildOptions env = clientEnvironment(home);
        QJsonObject overrides = loopbackOverrides();
        overrides[QLatin1String(row.key)] = row.value;
        const std::string file = writeOverrides(home, overrides);
        ChildProcess client;
        ASSERT_TRUE(client.start(pelko::testing::treePath(PELKO_CLIENT), {}, env)) << client.error();
        ASSERT_TRUE(client.waitForStdout("start failed", 30s)) << client.stdoutText() << client.stderrText();
        EXPECT_TRUE(client.waitForStdout("first frame", 10s));  // the error screen was drawn
        const std::string console = client.stdoutText();
        EXPECT_NE(console.find("start failed: StartupError: network override file " + file + ": " + row.reason),
                  std::string::npos)
            << console;
        EXPECT_TRUE(client.running());
        client.terminate();
    }
}

}  // namespace
