// The attach's own steps on a controller over the stand-in engine: the mixed
// port moved off a held port (and kept), and an engine left behind in this
// home ended while another home's engine, a live client's engine and a
// program of the same name elsewhere run on.

#include "controller/attach_controller_ext.h"
#include "common/app_path.h"
#include "controller/controller_fixture.h"
#include "platform/services/linux/own_processes.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// `count` consecutive loopback ports, all free now; 0 when none were found.
quint16 freeRun(int count) {
    for (quint16 base = 21000; base < 60000; base += 97) {
        bool ok = true;
        for (int i = 0; i < count && ok; ++i) ok = InitControllerExt::_isPortFree(base + i);
        if (ok) return base;
    }
    return 0;
}

void setMixedPort(ControllerFixture &f, qint64 port) {
    ClashConfig patch = f.c().config.patchClashConfigProvider.value();
    patch.mixedPort = port;
    f.c().config.patchClashConfigProvider.set(patch);
}

}  // namespace

TEST(MixedPortHeal, MovesOffAHeldPortAndKeepsAFreeOne) {
    struct Case {
        const char *name;
        int held;                           // ports p, p+1, ... held by another listener
        std::optional<int> expectedOffset;  // none: a port from the system outside p..p+20
    };
    const Case cases[] = {{"free", 0, 0}, {"p held", 1, 1}, {"p..p+20 held", 21, std::nullopt}};
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        ControllerFixture f;
        const quint16 p = freeRun(22);
        ASSERT_NE(p, 0);
        std::vector<std::unique_ptr<QTcpServer>> holders;
        for (int i = 0; i < tc.held; ++i) {
            holders.push_back(std::make_unique<QTcpServer>());
            ASSERT_TRUE(holders.back()->listen(QHostAddress::LocalHost, p + i));
        }
        setMixedPort(f, p);
        f.run(InitControllerExt::_ensureMixedPortFree(f.ctl()));
        const qint64 now = f.c().config.patchClashConfigProvider.value().mixedPort;
        if (tc.expectedOffset) {
            EXPECT_EQ(now, p + *tc.expectedOffset);
        } else {
            EXPECT_TRUE(now < p || now > p + 20) << now;
            EXPECT_TRUE(InitControllerExt::_isPortFree(now));
        }
        const QString line = u"[port-heal] mixed port "_s + QString::number(p) +
                             u" taken by another process, switching to "_s + QString::number(now);
        EXPECT_EQ(f.logged(line), tc.held > 0);
        // A settings change: it is in the document that is saved.
        EXPECT_EQ(f.c().currentConfig().patchClashConfig.mixedPort, now);
    }
}

// Starts `program` in `dir` through a shell that leaves at once, so the
// program outlives its parent as an engine of a crashed client does; answers
// its id (0 when it did not start).
qint64 startLeftBehind(const QString &program, const QString &dir) {
    QProcess shell;
    shell.start(u"/bin/sh"_s,
                {u"-c"_s, u"cd \"$1\" && \"$2\" 60 </dev/null >/dev/null 2>&1 & echo $!"_s, u"sh"_s, dir, program});
    if (!shell.waitForFinished(5000)) return 0;
    return shell.readAllStandardOutput().trimmed().toLongLong();
}

TEST(OrphanEngine, OnlyEnginesLeftBehindInThisHomeAreEnded) {
    ControllerFixture f;  // its temporary home is this client's home
    const QString home = AppPath::instance().homeDirPath();
    pelko::testing::TempDir dir;
    const auto otherHome = dir.path() / "other-home";
    const auto ours = dir.path() / "ours";
    const auto other = dir.path() / "other";
    for (const auto &d : {otherHome, ours, other}) std::filesystem::create_directories(d);
    // Two copies of one sleeping program, both named like our engine.
    const QString oursPath = QString::fromStdString((ours / "PelkoClientCore").string());
    const QString otherPath = QString::fromStdString((other / "PelkoClientCore").string());
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, oursPath));
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, otherPath));

    const qint64 leftHere = startLeftBehind(oursPath, home);
    const qint64 otherHomes = startLeftBehind(oursPath, QString::fromStdString(otherHome.string()));
    const qint64 sameName = startLeftBehind(otherPath, home);
    // An engine whose client (this test) still runs.
    QProcess held;
    held.setWorkingDirectory(home);
    held.start(oursPath, {u"60"_s});
    ASSERT_TRUE(held.waitForStarted());
    for (const qint64 pid : {leftHere, otherHomes, sameName}) ASSERT_TRUE(pid > 0 && OwnProcesses::alive(pid));

    int helperAsked = 0;
    InitControllerExt::AttachServices services;
    services.corePath = oursPath;
    services.stopCoreByHelper = [&helperAsked]() -> QCoro::Task<bool> {
        ++helperAsked;
        co_return false;
    };
    f.run(InitControllerExt::killOrphanCore(std::make_shared<const InitControllerExt::AttachServices>(services)));

    EXPECT_EQ(helperAsked, 1);
    EXPECT_FALSE(OwnProcesses::alive(leftHere));
    EXPECT_TRUE(OwnProcesses::alive(otherHomes)) << "another home's engine";
    EXPECT_TRUE(OwnProcesses::alive(sameName)) << "another program of the same name";
    EXPECT_EQ(held.state(), QProcess::Running) << "an engine whose client runs";
    EXPECT_TRUE(f.logged(u"startup self-heal: killed leftover core process PelkoClientCore (if any)"_s));

    (void)OwnProcesses::killAll({otherHomes, sameName});
    held.kill();
    held.waitForFinished(3000);
}
