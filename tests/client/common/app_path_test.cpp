#include "common/app_path.h"
#include "common/scratch_cleanup.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using pelko::testing::TempHome;

TEST(AppPath, EveryLocationDerivesFromAPrivateHome) {
    TempHome temp;
    const AppPath &p = AppPath::instance();
    const QString home = p.homeDirPath();
    EXPECT_TRUE(home.startsWith(QString::fromStdString(temp.path().string()))) << home.toStdString();
    EXPECT_TRUE(QFileInfo(home).isDir());
    // 0700: the owner may do everything, group and others nothing.
    const auto perms = QFileInfo(home).permissions();
    EXPECT_TRUE(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));

    const QDir h(home);
    EXPECT_EQ(p.databasePath(), h.filePath(u"database.sqlite"_s));
    EXPECT_EQ(p.configFilePath(), h.filePath(u"config.yaml"_s));
    EXPECT_EQ(p.getProfilePath(u"42"_s), h.filePath(u"profiles/42.yaml"_s));
    EXPECT_EQ(p.getProvidersRootPath(), h.filePath(u"profiles/providers"_s));
    EXPECT_EQ(p.getProvidersDirPath(u"42"_s), h.filePath(u"profiles/providers/42"_s));
    EXPECT_EQ(p.getScriptPath(u"7"_s), h.filePath(u"scripts/7.js"_s));
    EXPECT_EQ(p.backupFilePath(), h.filePath(u"backup.zip"_s));
    EXPECT_EQ(p.restoreDirPath(), h.filePath(u"restore"_s));
    EXPECT_EQ(p.sharedPreferencesPath(), h.filePath(u"shared_preferences.json"_s));
    EXPECT_EQ(p.lockFilePath(), h.filePath(u"PelkoClient.lock"_s));
    EXPECT_EQ(p.logsDirPath(), h.filePath(u"logs"_s));
}

void expectOwnerOnlyFolder(const QString &path) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << path.toStdString();
}

// Scratch files hold settings, databases and subscriptions: they stay in the
// client's own folder, never in the shared temporary one.
TEST(AppPath, TempFilesGetAFreshNameEachTimeInAPrivateFolder) {
    TempHome temp;
    const AppPath &p = AppPath::instance();
    const QString a = p.tempFilePath();
    const QString b = p.tempFilePath();
    EXPECT_NE(a, b);
    EXPECT_TRUE(QRegularExpression(u"/temp\\d{16}[a-z]{8}$"_s).match(a).hasMatch()) << a.toStdString();
    EXPECT_EQ(QFileInfo(a).absolutePath(), QDir(p.homeDirPath()).filePath(u"tmp"_s));
    EXPECT_EQ(p.tempDirPath(), QFileInfo(a).absolutePath());
    expectOwnerOnlyFolder(p.tempDirPath());
}

TEST(AppPath, StartUpRemovesWhatAKilledClientLeft) {
    TempHome temp;
    const AppPath &p = AppPath::instance();
    const QString scratch = p.tempFilePath();
    ASSERT_TRUE(QFile(scratch).open(QIODevice::WriteOnly));
    QDir().mkpath(p.tempDirPath() + u"/unpacked"_s);
    const QString store = p.sharedPreferencesPath();
    for (const QString &path : QStringList{store, store + u".Qx81ab"_s}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
    }

    removeLeftoverScratchFiles();
    EXPECT_FALSE(QFileInfo::exists(scratch));
    EXPECT_FALSE(QFileInfo::exists(p.tempDirPath() + u"/unpacked"_s));
    EXPECT_FALSE(QFileInfo::exists(store + u".Qx81ab"_s));
    EXPECT_TRUE(QFileInfo::exists(store));
    // Ready for the next scratch file.
    expectOwnerOnlyFolder(QFileInfo(p.tempFilePath()).absolutePath());
}

TEST(AppPath, ExecutablesFollowTheRunningProgram) {
    const AppPath &p = AppPath::instance();
    const QString dir = QCoreApplication::applicationDirPath();
    EXPECT_EQ(p.executableDirPath(), dir);
    EXPECT_EQ(p.corePath(), QDir(dir).filePath(u"PelkoClientCore"_s + p.executableExtension()));
    EXPECT_EQ(p.helperPath(), QDir(dir).filePath(u"PelkoClientHelperService"_s + p.executableExtension()));
}
