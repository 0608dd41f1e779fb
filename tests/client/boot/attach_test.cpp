// The attach's own steps on a controller over the stand-in engine: the mixed
// port moved off a held port (and kept), and leftover processes of our engine
// program ended while a program of the same name elsewhere runs on.

#include "controller/attach_controller_ext.h"
#include "controller_fixture.h"
#include "platform/linux/own_processes.h"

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

TEST(OrphanEngine, OnlyOurProgramOfThisUserIsEnded) {
    pelko::testing::TempDir dir;
    const auto ours = dir.path() / "ours";
    const auto other = dir.path() / "other";
    std::filesystem::create_directories(ours);
    std::filesystem::create_directories(other);
    // Two copies of one sleeping program, both named like our engine.
    const QString oursPath = QString::fromStdString((ours / "PelkoClientCore").string());
    const QString otherPath = QString::fromStdString((other / "PelkoClientCore").string());
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, oursPath));
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, otherPath));
    QProcess leftover, stranger;
    leftover.start(oursPath, {u"60"_s});
    stranger.start(otherPath, {u"60"_s});
    ASSERT_TRUE(leftover.waitForStarted());
    ASSERT_TRUE(stranger.waitForStarted());

    int helperAsked = 0;
    InitControllerExt::AttachServices services;
    services.corePath = oursPath;
    services.stopCoreByHelper = [&helperAsked]() -> QCoro::Task<bool> {
        ++helperAsked;
        co_return false;
    };
    ControllerFixture f;
    f.run(InitControllerExt::killOrphanCore(std::make_shared<const InitControllerExt::AttachServices>(services)));

    EXPECT_EQ(helperAsked, 1);
    if (leftover.state() != QProcess::NotRunning) leftover.waitForFinished(3000);
    EXPECT_EQ(leftover.state(), QProcess::NotRunning);
    EXPECT_EQ(leftover.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(stranger.state(), QProcess::Running);
    EXPECT_TRUE(OwnProcesses::runningProgram(oursPath).isEmpty());
    EXPECT_EQ(OwnProcesses::runningProgram(otherPath), QList<qint64>{stranger.processId()});
    EXPECT_TRUE(f.logged(u"startup self-heal: killed leftover core process PelkoClientCore (if any)"_s));
    stranger.kill();
    stranger.waitForFinished(3000);
}
