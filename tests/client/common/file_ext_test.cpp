/*
 * Exercises the file helpers against real files in temporary folders. The tests plant files,
 * folders and links, call a helper, then look at the disk as well as the returned result, since a
 * failed call must also leave the right things untouched. They cover replacing a file as a whole,
 * owner-only permissions, creating files under unused names, deciding whether a path lies below a
 * root, and clearing up after interrupted writes. The last test kills a writing process to show
 * that a reader finds only complete content.
 */
#include "common/app_path.h"
#include "common/file_ext.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::TempDir;
using pelko::testing::TempHome;

namespace {
QString q(const std::filesystem::path &p) { return QString::fromStdString(p.string()); }
// Gives a marker text for a file that cannot be opened, so a missing file is not mistaken for an
// empty one in the comparisons.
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
    // A plain file stands where a folder is needed, so the folder chain cannot be created,
    // whatever rights the test runs with.
    dir.write("blocker", "I am a file");
    const auto r = FileExt::safeWriteAsString(q(dir / "blocker/inside.txt"), u"x"_s);
    EXPECT_TRUE(r.isError());
    EXPECT_FALSE(r.message.isEmpty());
}

TEST(FileExt, CopyReplacesTheTargetAndNeverCreatesAMissingSource) {
    TempDir dir;
    dir.write("src.yaml", "new");
    // The old content is longer than the new on purpose: a copy that wrote over it without cutting
    // it off would leave a tail behind.
    dir.write("dst/target.yaml", "old content that is longer");
    ASSERT_TRUE(FileExt::safeCopy(q(dir / "src.yaml"), q(dir / "dst/target.yaml")));
    EXPECT_EQ(readAll(q(dir / "dst/target.yaml")), QByteArray("new"));

    // Missing source: an error; no folder or file appears for it, the target stays.
    const auto missing = FileExt::safeCopy(q(dir / "gone/missing.yaml"), q(dir / "dst/target.yaml"));
    EXPECT_TRUE(missing.isError());
    EXPECT_FALSE(QFileInfo::exists(q(dir / "gone")));
    EXPECT_EQ(readAll(q(dir / "dst/target.yaml")), QByteArray("new"));
}

// Everything the helpers write is the owner's alone, also a file that was
// readable by others before it was replaced.
TEST(FileExt, WrittenAndCopiedFilesAreOwnerOnly) {
    TempDir dir;
    dir.write("src.yaml", "proxies: []");
    dir.write("was-public.json", "{}");
    // Sets mode 0644, so the check for 0600 below fails if replacing the file carries its old
    // permissions over.
    QFile::setPermissions(q(dir / "was-public.json"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
    ASSERT_TRUE(FileExt::safeWriteAsBytes(q(dir / "new/file.json"), "{}"));
    ASSERT_TRUE(FileExt::safeWriteAsBytes(q(dir / "was-public.json"), "{}"));
    ASSERT_TRUE(FileExt::safeCopy(q(dir / "src.yaml"), q(dir / "copy/1.yaml")));
    for (const char *name : {"new/file.json", "was-public.json", "copy/1.yaml"}) {
        SCOPED_TRACE(name);
        struct stat st {};
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// A scratch copy never lands on something already at its name: a file stays
// as it was, and a link (to a file or to nowhere) is not followed, so nothing
// outside the folder is written. Another name is drawn instead.
TEST(FileExt, NewFilesAreCreatedExclusivelyUnderAFreshName) {
    TempDir dir;
    dir.write("outside/victim.yaml", "theirs");
    dir.write("source.yaml", "proxies: []");
    enum class Planted { file, linkToFile, linkToNowhere };
    // Each of the three obstacles is tried with both helpers, six rounds in all. The source file
    // holds the same bytes that the write form is given, so one set of checks serves both.
    for (const Planted planted : {Planted::file, Planted::linkToFile, Planted::linkToNowhere}) {
        for (const bool copy : {false, true}) {
            SCOPED_TRACE(testing::Message() << "planted " << int(planted) << (copy ? ", copy" : ", write"));
            const std::filesystem::path taken = dir / "scratch/taken";
            std::filesystem::create_directories(taken.parent_path());
            // Removing a link removes the link itself and not its target, so the victim file lasts
            // through all rounds. An absent path is no error here, which the first round relies
            // on.
            std::filesystem::remove(taken);
            std::filesystem::remove(dir / "outside/nowhere.yaml");
            if (planted == Planted::file) dir.write("scratch/taken", "planted");
            if (planted == Planted::linkToFile) std::filesystem::create_symlink(dir / "outside/victim.yaml", taken);
            if (planted == Planted::linkToNowhere) std::filesystem::create_symlink(dir / "outside/nowhere.yaml", taken);
            QStringList names{q(taken), q(dir / "scratch/fresh")};
            // Hands out the taken name first and the fresh one second. There is no third name, so
            // the helper has to succeed on its second draw.
            const FileExt::FreshName next = [&names] { return names.takeFirst(); };

            const Result<QString> made = copy ? FileExt::copyToNewFile(q(dir / "source.yaml"), next)
                                              : FileExt::writeNewFile("proxies: []", next);
            ASSERT_TRUE(made) << made.message.toStdString();
            EXPECT_EQ(made->toStdString(), (dir / "scratch/fresh").string());
            EXPECT_EQ(readAll(*made), QByteArray("proxies: []"));
            struct stat st {};
            // Unlike stat, lstat does not follow a link, so a link at the returned path would show
            // up as one and fail the regular file check.
            ASSERT_EQ(::lstat(made->toLocal8Bit().constData(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            EXPECT_EQ(dir.read("outside/victim.yaml"), "theirs");
            // This would turn true if a helper had written through the dangling link and so
            // created its target.
            EXPECT_FALSE(std::filesystem::exists(dir / "outside/nowhere.yaml"));
            if (planted == Planted::file) EXPECT_EQ(dir.read("scratch/taken"), "planted");
            else EXPECT_TRUE(std::filesystem::is_symlink(taken));
            std::filesystem::remove(dir / "scratch/fresh");
        }
    }
}

// Names that keep clashing end in a failure after a few draws, and a source
// that cannot be read leaves no empty file behind.
TEST(FileExt, NewFileFailuresLeaveNothingBehind) {
    TempDir dir;
    dir.write("scratch/taken", "planted");
    int draws = 0;
    // Every draw gives the same taken name, so only a limit inside the helper can end the loop.
    // The bounds accept 2 to 9 draws and leave the exact number open.
    const Result<QString> clash = FileExt::writeNewFile("x", [&] {
        ++draws;
        return q(dir / "scratch/taken");
    });
    EXPECT_TRUE(clash.isError());
    EXPECT_GT(draws, 1);
    EXPECT_LT(draws, 10);
    EXPECT_EQ(dir.read("scratch/taken"), "planted");

    const Result<QString> missing =
        FileExt::copyToNewFile(q(dir / "no-such.yaml"), [&] { return q(dir / "scratch/fresh"); });
    EXPECT_TRUE(missing.isError());
    EXPECT_FALSE(QFileInfo::exists(q(dir / "scratch/fresh")));
    // Here the source exists but is a folder, so it fails as a source in another way than a
    // missing path does. The target name must still be unused afterwards.
    const Result<QString> unreadable = FileExt::copyToNewFile(q(dir / "scratch"), [&] { return q(dir / "fresh"); });
    EXPECT_TRUE(unreadable.isError());
    EXPECT_FALSE(QFileInfo::exists(q(dir / "fresh")));
}

// The scratch forms put the file in the home's private scratch folder.
TEST(FileExt, ScratchCopiesGoToThePrivateScratchFolder) {
    TempHome home;
    auto write = FileExt::writeScratchAsync("secret: 1");
    const Result<QString> written = QCoro::waitFor(write);
    ASSERT_TRUE(written);
    EXPECT_EQ(QFileInfo(*written).absolutePath().toStdString(), AppPath::instance().tempDirPath().toStdString());
    EXPECT_EQ(readAll(*written), QByteArray("secret: 1"));
    auto copy = FileExt::copyToScratchAsync(*written);
    const Result<QString> copied = QCoro::waitFor(copy);
    ASSERT_TRUE(copied);
    // The source of this copy is itself a scratch file, so the copy has to get a name of its own
    // in the same folder.
    EXPECT_NE(copied->toStdString(), written->toStdString());
    EXPECT_EQ(QFileInfo(*copied).absolutePath().toStdString(), AppPath::instance().tempDirPath().toStdString());
    EXPECT_EQ(readAll(*copied), QByteArray("secret: 1"));
}

TEST(FileSystemEntityExt, InsideMeansBelowTheRootWithLinksResolved) {
    TempDir dir;
    dir.write("root/profiles/1.yaml", "in");
    dir.write("outside/secret.yaml", "out");
    // Three links are planted: one inside the root that leads out of it, one inside the root that
    // leads to nothing, and one outside that leads to the root itself.
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "root/escape").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "root/dangling").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "root").c_str(), (dir / "root-link").c_str()), 0);
    struct Case {
        const char *path;
        bool inside;
    };
    // A path need not exist to count as inside, but the root is not inside itself.
    // "root/profiles/../1.yaml" would fold to a place below the root and is still refused.
    // "rootless" only shares its first letters with the root, so a plain text prefix test would
    // get it wrong.
    const Case cases[] = {
        {"root/profiles/1.yaml", true},
        {"root/profiles/not-yet/2.yaml", true},
        {"root", false},
        {"root/../outside/secret.yaml", false},
        {"root/profiles/../1.yaml", false},
        {"root/escape/secret.yaml", false},
        {"root/escape/new.yaml", false},
        {"root/dangling/new.yaml", false},
        {"root-link/profiles/1.yaml", true},
        {"rootless/x.yaml", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileSystemEntityExt::isInside(q(dir / "root"), q(dir / c.path)), c.inside);
    }
    // The root itself through a link: its real folder counts.
    EXPECT_TRUE(FileSystemEntityExt::isInside(q(dir / "root-link"), q(dir / "root/profiles/1.yaml")));
}

// Only the unfinished copies of the given file are leftovers, and only once
// no writer can still be busy with them.
TEST(FileExt, WriteLeftoversOfOneFileAreRemovedOnceOldEnough) {
    TempDir dir;
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // Writes a file and, if it is to be old, moves its modification time back an hour, far beyond
    // the 60 seconds used below. The file is opened first because setFileTime works on an open
    // file.
    const auto plant = [&](const char *name, bool old) {
        dir.write(name, "x");
        if (!old) return;
        QFile f(q(dir / name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(longAgo, QFileDevice::FileModificationTime));
    };
    plant("store.json", true);
    plant("store.json.Ab12Cd", true);
    plant("store.json.Zz9yX8", false);
    plant("store.json.bak", true);
    plant("store.json.Ab12Cd.more", true);
    plant("other.json.Ab12Cd", true);
    FileExt::removeWriteLeftovers(q(dir / "store.json"), std::chrono::seconds(60));
    // Of the six files only "store.json.Ab12Cd" goes. The others stay because they are too new,
    // have a suffix of another form, belong to another file, or are the store itself.
    EXPECT_EQ(QDir(q(dir.path())).entryList(QDir::Files, QDir::Name),
              (QStringList{u"other.json.Ab12Cd"_s, u"store.json"_s, u"store.json.Ab12Cd.more"_s, u"store.json.Zz9yX8"_s,
                           u"store.json.bak"_s}));
    // With an age limit of zero the fresh leftover qualifies as well, while the store must survive
    // even then.
    FileExt::removeWriteLeftovers(q(dir / "store.json"), std::chrono::seconds(0));
    EXPECT_FALSE(QFileInfo::exists(q(dir / "store.json.Zz9yX8")));
    EXPECT_TRUE(QFileInfo::exists(q(dir / "store.json")));
}

TEST(FileExt, DeleteToleratesAbsenceAndNeedsRecursiveForContent) {
    TempDir dir;
    // Deleting what is not there counts as success, so callers need not check for existence first.
    EXPECT_TRUE(FileSystemEntityExt::safeDelete(q(dir / "nothing")));
    dir.write("full/x.txt", "x");
    // Without the recursive flag a folder that has content is refused as a whole, and the file in
    // it stays.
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
    // The old content is 4 MiB and the new ones 16 MiB, each filled with a letter of its own, so a
    // cut or mixed file differs from all three in size or in bytes.
    const QByteArray old(4 << 20, 'o');
    ASSERT_TRUE(FileExt::safeWriteAsBytes(path, old));
    const QByteArray a(16 << 20, 'a');
    const QByteArray b(16 << 20, 'b');
    for (int round = 0; round < 6; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child never leaves this loop, so it cannot return into the test framework and
            // run the remaining tests a second time. Only the kill ends it.
            for (int i = 0;; ++i) (void)FileExt::safeWriteAsBytes(path, i % 2 == 0 ? a : b);
        }
        // Not a wait for anything: each round lets the writer run a different
        // time, so the kill lands at a different point of a write.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 17 * round));
        // SIGKILL cannot be caught, so the writer gets no chance to tidy up. The waits before it
        // grow from 5 ms in the first round to 90 ms in the sixth.
        kill(pid, SIGKILL);
        int status = 0;
        // Collects the child, which also makes sure it has ended before the file is read.
        waitpid(pid, &status, 0);
        const QByteArray now = readAll(path);
        EXPECT_TRUE(now == old || now == a || now == b) << "round " << round << ": size " << now.size();
    }
}
