// The helper service's installation with the Windows contract: a query that
// says none, presence or running (running only when the helper answers /ping
// with this build's engine digest), the elevated installation with its status
// polls, a refused elevation as a clear and immediate error, and the checks
// that let only this build's programs from a root-owned location be installed.
// The service manager's part is played by the real service host with the real
// helper as its service.

#include "common/common_print.h"
#include "common/desktop/system.h"
#include "core/core_digest.h"
#include "core/helper_client.h"
#include "platform/desktop/linux/systemd_service_control.h"
#include "platform/desktop/linux/trusted_program.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/task_await.h"
#include "support/temp_home.h"
#include "support/qt_tree_path.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString sha256Of(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

// Runs what it is asked to run as its own child, as a granted prompt would,
// or refuses.
class TestElevation final : public Elevation {
public:
    explicit TestElevation(int port) : _port(port) {}
    // The program is recorded before the refusal is looked at, so a refused attempt still shows in
    // calls. Success says only that the child was started; nothing here waits for the helper to
    // answer, which is left to the status polls after the installation.
    QCoro::Task<Result<void, ServiceError>> run(QString program, QStringList arguments) override {
        calls.push_back(program);
        if (refuse) co_return ServiceError{ServiceError::Kind::refused, u"administrator rights were refused"_s};
        std::vector<std::string> args;
        for (const QString &a : arguments) args.push_back(a.toStdString());
        // Assigning a new child drops the one from an earlier run, so at most one host is held at
        // a time.
        host = std::make_unique<pelko::testing::ChildProcess>();
        pelko::testing::ChildOptions options;
        // The helper learns its port from the environment, and it is the same number that
        // HelperClient in Service pings.
        options.env = {"PELKO_HELPER_PORT=" + std::to_string(_port)};
        if (!host->start(program.toStdString(), args, options))
            co_return ServiceError{ServiceError::Kind::failed, QString::fromStdString(host->error())};
        co_return Result<void, ServiceError>::success();
    }
    bool refuse = false;
    QStringList calls;
    // Null until a run is not refused. A start that fails still leaves an object here, so a reader
    // has to check both the pointer and running().
    std::unique_ptr<pelko::testing::ChildProcess> host;

private:
    int _port;
};

// The service manager over the service host: registered once installed,
// running while the host runs; an installation goes through the elevation.
class HostServiceControl final : public ServiceControl {
public:
    explicit HostServiceControl(TestElevation &elevation) : _elevation(elevation) {}
    QCoro::Task<Result<ServiceQuery, ServiceError>> query() override {
        ++queries;
        // Two separate facts: registered stays true after one successful install even if the host
        // ends later, while running follows the child as it is now.
        co_return ServiceQuery{_registered, _elevation.host && _elevation.host->running()};
    }
    QCoro::Task<Result<void, ServiceError>> installAndStart(bool replace) override {
        // Taken before the elevation is asked, so queries above this number are polls that came
        // after the install began.
        queriesBeforeInstall = queries;
        // The old host goes first because the new one is given the same port.
        if (replace && _elevation.host) _elevation.host->terminate();
        auto running = _elevation.run(pelko::testing::qTreePath(SERVICE_HOST_PATH),
                                      {pelko::testing::qTreePath(HELPER_SERVICE_PATH)});
        const Result<void, ServiceError> ran = co_await std::move(running);
        // A refused or failed run leaves the flag as it was, so after a first refusal the next
        // query still says not registered.
        if (ran) _registered = true;
        co_return ran;
    }

    // Status queries so far, and how many had come when the last install began.
    int queries = 0;
    int queriesBeforeInstall = -1;

private:
    TestElevation &_elevation;
    bool _registered = false;
};

// Members are initialised in the order of their declaration, not of the initialiser list. The port
// has to come first because elevation and helper take it, then control, which refers to elevation,
// then windows, which points to both. Moving port down would hand out an unset number.
struct Service {
    explicit Service(QString expectedDigest = CoreDigest::coreSHA256())
        : helper(HelperClient::Options{quint16(port), std::move(expectedDigest), {}, 2000ms}),
          windows(Windows::Deps{&control, &elevation, [this] { return helper.pingHelper(); }, 50ms, 300ms, 5}),
          system(windows) {
        // CommonPrint is one instance for the whole process, so each Service puts its own
        // collector there and logged() searches what came in since.
        CommonPrint::instance().attach(LogListTarget{[this](const Log &l) { lines.push_back(l.payload); },
                                                     [this](const Log &l) { lines.push_back(l.payload); }});
    }
    // The attached targets captured this. They are replaced by empty ones before lines goes away,
    // as a later log call would otherwise write into a destroyed list.
    ~Service() {
        CommonPrint::instance().attach(LogListTarget{[](const Log &) {}, [](const Log &) {}});
    }
    bool logged(const QString &text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.contains(text); });
    }

    int port = pelko::testing::freeLoopbackPort();
    TestElevation elevation{port};
    HostServiceControl control{elevation};
    HelperClient helper;
    Windows windows;
    System system;
    QStringList lines;
};

template <class T>
T await(QCoro::Task<T> task) {
    // The 30 s limit turns a task that never ends into a failed test instead of a hanging one.
    return awaitTask(task, 30s);
}

TEST(HelperService, RefusedElevationIsAClearErrorAtOnce) {
    Service s;
    s.elevation.refuse = true;
    EXPECT_EQ(*await(s.windows.checkService()), WindowsHelperServiceStatus::none);
    EXPECT_EQ(await(s.system.authorizeCore()), AuthorizeCode::error);
    // The comparison below means something only if an install began; -1 is the value from before
    // any install.
    ASSERT_GE(s.control.queriesBeforeInstall, 0) << "no install was tried";
    EXPECT_EQ(s.control.queries, s.control.queriesBeforeInstall) << "a refusal needs no status polls";
    EXPECT_TRUE(
        s.logged(u"authorizeCore: registerService failed, degrade to error: administrator rights were refused"_s));
    EXPECT_FALSE(await(s.system.checkIsAdmin()));
}

TEST(HelperService, GrantedInstallationRunsTheHelperAndAnswersWithTheEngineDigest) {
    Service s;
    EXPECT_EQ(await(s.system.authorizeCore()), AuthorizeCode::success);
    // The elevated program is the service host. The helper is handed to it as an argument and so
    // does not appear in calls.
    EXPECT_EQ(s.elevation.calls, QStringList{pelko::testing::qTreePath(SERVICE_HOST_PATH)});
    EXPECT_EQ(*await(s.windows.checkService()), WindowsHelperServiceStatus::running);
    EXPECT_TRUE(await(s.system.checkIsAdmin()));
    // Running and answering: nothing more to do.
    EXPECT_EQ(await(s.system.authorizeCore()), AuthorizeCode::none);
    // Still one call: the second authorizeCore found the service running and ended without asking
    // for elevation.
    EXPECT_EQ(s.elevation.calls.size(), 1);
}

TEST(HelperService, HelperAnsweringAnotherDigestIsOnlyPresentAndIsReplaced) {
    // 64 digits are the length of a SHA-256 in hex, so the value has the right form and only fails
    // to match what the helper answers.
    Service s(QString(64, u'0'));
    ASSERT_EQ(await(s.system.authorizeCore()), AuthorizeCode::error) << "it never answers the expected digest";
    // The host is registered and its child runs, yet the unexpected digest in the ping holds the
    // status at presence.
    EXPECT_EQ(*await(s.windows.checkService()), WindowsHelperServiceStatus::presence);
    EXPECT_TRUE(s.logged(u"does not run after its installation"_s));
    // A present service is replaced, not installed beside.
    EXPECT_EQ(await(s.system.authorizeCore()), AuthorizeCode::error);
    // One elevation for each authorizeCore: the first installs, the second replaces.
    EXPECT_EQ(s.elevation.calls.size(), 2);
    EXPECT_TRUE(s.logged(u"windows registerService: replace"_s));
}

TEST(HelperService, OnlyThisBuildsProgramsFromARootOwnedLocationAreTrusted) {
    const QString helper = pelko::testing::qTreePath(HELPER_SERVICE_PATH);
    const QString digest = sha256Of(helper);
    pelko::testing::TempDir dir;
    // The copy has the same bytes and so the same digest, which leaves its place and owner as the
    // only grounds for refusing it.
    const QString copy = QString::fromStdString((dir.path() / "PelkoClientHelperService").string());
    QFile::copy(helper, copy);
    const QString link = QString::fromStdString((dir.path() / "helper-link").string());
    QFile::link(helper, link);

    const Result<QString> copied = verifyTrustedProgram(copy, digest);
    EXPECT_TRUE(copied.isError());
    EXPECT_TRUE(copied.message.contains(u"may be changed by others than root"_s) ||
                copied.message.contains(u"does not belong to root"_s))
        << copied.message.toStdString();
    EXPECT_TRUE(verifyTrustedProgram(u"/nonexistent/helper"_s, digest).isError());

    // Accepting a program needs a build folder that belongs to root. The refusals above need no
    // such folder and have already been checked when the test is skipped.
    if (checkRootOwnedLocation(helper).isError()) GTEST_SKIP() << "the build folder is not root-owned here";
    const Result<QString> built = verifyTrustedProgram(helper, digest);
    ASSERT_TRUE(built) << built.message.toStdString();
    // A link is judged by, and resolved to, what it points at.
    EXPECT_EQ(*verifyTrustedProgram(link, digest), *built);
    // Here the location passes and the digest is wrong, which shows that one check does not stand
    // in for the other.
    const Result<QString> other = verifyTrustedProgram(helper, QString(64, u'0'));
    EXPECT_TRUE(other.message.contains(u"is not the program of this build"_s)) << other.message.toStdString();
}

TEST(HelperService, SystemdLayerElevatesNothingItCannotTrust) {
    pelko::testing::TempDir dir;
    const QString copy = QString::fromStdString((dir.path() / "PelkoClientHelperService").string());
    QFile::copy(pelko::testing::qTreePath(HELPER_SERVICE_PATH), copy);
    // The port does not matter, since no child may be started in this test.
    TestElevation elevation(1);
    SystemdServiceOptions options;
    options.hostPath = pelko::testing::qTreePath(SERVICE_HOST_PATH);
    options.helperPath = copy;
    // Both digests are taken from the very files named in the options, so they match and the
    // refusal has to come from where the files lie.
    options.hostSha256 = sha256Of(options.hostPath);
    options.helperSha256 = sha256Of(copy);
    SystemdServiceControl control(elevation, options);
    const Result<void, ServiceError> r = await(control.installAndStart(false));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ServiceError::Kind::untrusted);
    // TestElevation records a call before anything else, so an empty list proves that the check
    // came before any prompt.
    EXPECT_TRUE(elevation.calls.isEmpty());
}

TEST(HelperService, SystemdShowTable) {
    struct Case {
        const char *output;
        std::optional<ServiceQuery> expected;
    };
    // A loaded unit counts as registered whatever its activity, so failed gives true and false.
    // Without a LoadState line there is no answer at all, which is kept apart from a service that
    // is not installed.
    for (const Case &c : {Case{"LoadState=not-found\nActiveState=inactive\n", ServiceQuery{false, false}},
                          Case{"LoadState=loaded\nActiveState=active\n", ServiceQuery{true, true}},
                          Case{"LoadState=loaded\nActiveState=failed\n", ServiceQuery{true, false}},
                          Case{"ActiveState=active\n", std::nullopt}, Case{"", std::nullopt}}) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(parseSystemdShow(QString::fromUtf8(c.output)), c.expected);
    }
}

}  // namespace
