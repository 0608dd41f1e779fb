#include "common/app_path.h"
#include "common/common_print.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pelko::testing::FakeClock;
using pelko::testing::TempHome;

namespace {

const QDateTime kStart(QDate(2026, 3, 5), QTime(14, 7, 9, 120));  // local time

QStringList fileLines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {u"<missing>"_s};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

class LogFileTest : public ::testing::Test {
protected:
    TempHome home;
    FakeClock clock{kStart};
    QString logs() const { return AppPath::instance().logsDirPath(); }
    QString todays() const { return QDir(logs()).filePath(u"app-2026-03-05.log"_s); }
};

}  // namespace

TEST_F(LogFileTest, SessionHeaderThenMessagesAndCoreLinesStayOut) {
    CommonPrint print;
    print.initFile();
    EXPECT_EQ(print.filePath(), todays());
    print.log(u"hello 中文"_s);
    print.log(u"[CORE] setupConfig start"_s);
    clock.advance(1s);
    print.log(u"fetch https://user:secret@sub.example.org/api/v1/client?token=abc#frag done"_s, LogLevel::warning);
    EXPECT_EQ(
        fileLines(todays()),
        (QStringList{u"==== session 2026-03-05T14:07:09.120 ===="_s, u"2026-03-05T14:07:09.120 [APP] hello 中文"_s,
                     u"2026-03-05T14:07:10.120 [APP] fetch https://sub.example.org/api/v1/client done"_s}));

    // A second start the same day appends a new session to the same file.
    CommonPrint again;
    again.initFile();
    again.initFile();  // once per process object
    EXPECT_EQ(fileLines(todays()).size(), 4);
    EXPECT_EQ(fileLines(todays()).last(), u"==== session 2026-03-05T14:07:10.120 ===="_s);
}

TEST_F(LogFileTest, RotatesOnceTheCountReachesTheLimit) {
    // An existing file counts with its size in bytes.
    QDir().mkpath(logs());
    {
        QFile f(todays());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(CommonPrint::rotateLimit - 100, 'x'));
    }
    CommonPrint print;
    print.initFile();
    // Each line counts "2026-03-05T14:07:09.120 [APP] " (30) + message + 1.
    const QString message = QString(100 - 30 - 1 - 1, u'a');  // this line leaves the count at limit - 1
    print.log(message);
    ASSERT_EQ(QFile(todays()).size() > CommonPrint::rotateLimit - 100, true);
    EXPECT_NE(fileLines(todays()).first(), u"==== rotated 2026-03-05T14:07:09.120 (超 8MB 已截断) ===="_s);
    print.log(u"b"_s);  // reaches the limit: the file is cut after this line
    EXPECT_EQ(fileLines(todays()), (QStringList{u"==== rotated 2026-03-05T14:07:09.120 (超 8MB 已截断) ===="_s}));
    print.log(u"after"_s);
    EXPECT_EQ(fileLines(todays()), (QStringList{u"==== rotated 2026-03-05T14:07:09.120 (超 8MB 已截断) ===="_s,
                                                u"2026-03-05T14:07:09.120 [APP] after"_s}));
}

TEST_F(LogFileTest, PrunesFilesEightOrMoreWholeDaysOld) {
    QDir().mkpath(logs());
    const auto make = [&](const QString &name, qint64 ageMs) {
        const QString path = QDir(logs()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();  // or closing would stamp the file with the present time
        f.setFileTime(kStart.addMSecs(-ageMs), QFileDevice::FileModificationTime);
        return path;
    };
    const QString old = make(u"app-2026-02-25.log"_s, 8LL * 86'400'000);
    const QString young = make(u"app-2026-02-26.log"_s, 8LL * 86'400'000 - 3'600'000);  // 7 days 23 hours
    const QString other = make(u"notes.txt"_s, 30LL * 86'400'000);
    CommonPrint print;
    print.initFile();
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(young));
    EXPECT_FALSE(QFile::exists(other));
}

TEST_F(LogFileTest, AnUnwritableFolderLeavesConsoleAndList) {
    QDir().mkpath(QFileInfo(logs()).absolutePath());
    QFile blocker(logs());  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CommonPrint print;
    print.initFile();
    print.log(u"still logged"_s);
    EXPECT_EQ(print.bufferedCount(), 1);
}

TEST(CommonPrintList, BufferBeforeAttachThenFlushInOrder) {
    FakeClock clock(kStart);
    CommonPrint print;
    for (int i = 1; i <= 501; ++i) print.log(QString::number(i));
    EXPECT_EQ(print.bufferedCount(), 500);
    QStringList direct;
    QStringList added;
    print.attach({[&](const Log &l) { direct << l.payload; }, [&](const Log &l) { added << l.payload; }});
    EXPECT_TRUE(direct.isEmpty());  // nothing moves until the next message
    print.log(u"first after attach"_s, LogLevel::error);
    ASSERT_EQ(direct.size(), 500);
    EXPECT_EQ(direct.first(), u"[APP] 2"_s);  // the oldest was dropped
    EXPECT_EQ(direct.last(), u"[APP] 501"_s);
    EXPECT_EQ(added, QStringList{u"[APP] first after attach"_s});
    EXPECT_EQ(print.bufferedCount(), 0);
}
