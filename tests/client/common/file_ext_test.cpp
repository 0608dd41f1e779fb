#include "common/file_ext.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::TempDir;

namespace {
QString q(const std::filesystem::path &p) { return QString::fromStdString(p.string()); }
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}  // namespace

TEST(FileExt, WriteCreatesTheFolderChainAndReplacesContent) {
    TempDir dir;
    const QString path = q(dir / "a/b/c/file.txt");
    ASSERT_TRUE(FileExt::safeWriteAsString(path, u"中文 first"_s));
    EXPECT_EQ(readAll(path), u"中文 first"_s.toUtf8());
    ASSERT_TRUE(FileExt::safeWriteAsBytes(path, QByteArray("x")));
    EXPECT_EQ(readAll(path), QByteArray("x"));
    // Nothing is left beside the file.
    EXPECT_EQ(QDir(q(dir / "a/b/c")).entryList(QDir::Files | QDir::Hidden), QStringList{u"file.txt"_s});
}

TEST(FileExt, WriteFailureIsAnOutcomeNotACrash) {
    TempDir dir;
    dir.write("blocker", "I am a file");
    const auto r = FileExt::safeWriteAsString(q(dir / "blocker/inside.txt"), u"x"_s);
    EXPECT_TRUE(r.isError());
    EXPECT_FALSE(r.message.isEmpty());
}

TEST(FileExt, CopyReplacesOrCreatesAnEmptySource) {
    TempDir dir;
    dir.write("src.yaml", "new");
    dir.write("dst/target.yaml", "old content that is longer");
    ASSERT_TRUE(FileExt::safeCopy(q(dir / "src.yaml"), q(dir / "dst/target.yaml")));
    EXPECT_EQ(readAll(q(dir / "dst/target.yaml")), QByteArray("new"));

    // Missing source: an empty source appears, the target is untouched.
    ASSERT_TRUE(FileExt::safeCopy(q(dir / "gone/missing.yaml"), q(dir / "dst/target.yaml")));
    EXPECT_EQ(readAll(q(dir / "gone/missing.yaml")), QByteArray());
    EXPECT_EQ(readAll(q(dir / "dst/target.yaml")), QByteArray("new"));
}

TEST(FileExt, DeleteToleratesAbsenceAndNeedsRecursiveForContent) {
    TempDir dir;
    EXPECT_TRUE(FileSystemEntityExt::safeDelete(q(dir / "nothing")));
    dir.write("full/x.txt", "x");
    EXPECT_TRUE(FileSystemEntityExt::safeDelete(q(dir / "full")).isError());
    EXPECT_TRUE(QFile::exists(q(dir / "full/x.txt")));
    EXPECT_TRUE(FileSystemEntityExt::safeDelete(q(dir / "full"), true));
    EXPECT_FALSE(QFile::exists(q(dir / "full")));
    dir.write("one.txt", "1");
    EXPECT_TRUE(FileSystemEntityExt::safeDelete(q(dir / "one.txt")));
    EXPECT_FALSE(QFile::exists(q(dir / "one.txt")));
}

TEST(FileExt, AsyncWriteRunsInAWorker) {
    TempDir dir;
    auto task = FileExt::safeWriteAsStringAsync(q(dir / "async/file.txt"), u"done"_s);
    EXPECT_TRUE(QCoro::waitFor(task));
    EXPECT_EQ(readAll(q(dir / "async/file.txt")), QByteArray("done"));
}

// A writer killed at any moment leaves either the old file or a complete new
// one: the content is never cut short or mixed.
TEST(FileExt, AKilledWriterLeavesTheOldFileIntact) {
    TempDir dir;
    const QString path = q(dir / "prefs.json");
    const QByteArray old(4 << 20, 'o');
    ASSERT_TRUE(FileExt::safeWriteAsBytes(path, old));
    const QByteArray a(16 << 20, 'a');
    const QByteArray b(16 << 20, 'b');
    for (int round = 0; round < 6; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0;; ++i) (void)FileExt::safeWriteAsBytes(path, i % 2 == 0 ? a : b);
        }
        // Not a wait for anything: each round lets the writer run a different
        // time, so the kill lands at a different point of a write.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 17 * round));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        const QByteArray now = readAll(path);
        EXPECT_TRUE(now == old || now == a || now == b) << "round " << round << ": size " << now.size();
    }
}
