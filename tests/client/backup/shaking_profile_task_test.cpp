/*
 * Fills a temporary home with files, runs shakingProfileTask with a set of profile ids and a set
 * of script ids, and checks which files come back as belonging to none of them. Each test makes
 * its TempHome before it asks AppPath for a path, and QCoro::waitFor blocks until the task has its
 * list.
 */
#include "common/app_path.h"
#include "common/task/store/shaking_profile_task.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <filesystem>

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

QString rel(const QString &path) { return QDir(AppPath::instance().homeDirPath()).relativeFilePath(path); }

TEST(ShakingProfileTask, ReportsExactlyTheStrayFilesOfEachFolder) {
    pelko::testing::TempHome home;
    const fs::path h = AppPath::instance().homeDirPath().toStdString();
    auto write = [&](const std::string &p) {
        fs::create_directories((h / p).parent_path());
        QFile f(QString::fromStdString((h / p).string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    // With profile id 42 and script id 7, profiles/42.yaml, profiles/providers/42.list and
    // scripts/7.js are in use. The deeper files, such as profiles/sub/99.yaml and
    // providers/9/rules/def, are missing from the expected list although 99 and 9 are not given
    // ids: subfolders are not searched.
    for (const char *p : {"profiles/42.yaml", "profiles/7.yaml", "profiles/notes.txt", "profiles/42.yaml.bak",
                          "profiles/providers/42.list", "profiles/providers/9.bin", "profiles/providers/42/proxies/abc",
                          "profiles/providers/9/rules/def", "scripts/7.js", "scripts/42.js", "scripts/x.js",
                          "profiles/sub/99.yaml", "config.yaml"})
        write(p);
    // A link is an entry of its own kind: never followed, never reported.
    fs::create_symlink(h / "config.yaml", h / "profiles" / "link.yaml");

    auto task = shakingProfileTask({42}, {7});
    const QStringList found = QCoro::waitFor(task);
    QStringList relative;
    for (const QString &p : found) relative.append(rel(p));
    // Sorting keeps the order in which the task finds files out of the check.
    relative.sort();
    // 7.yaml is a script id, not a profile id; 42.js a profile id, not a script id.
    EXPECT_EQ(relative, (QStringList{u"profiles/42.yaml.bak"_s, u"profiles/7.yaml"_s, u"profiles/notes.txt"_s,
                                     u"profiles/providers/9.bin"_s, u"scripts/42.js"_s, u"scripts/x.js"_s}));
    // relativeFilePath hands back an already relative path unchanged, so the comparison above
    // would not notice one.
    for (const QString &p : found) EXPECT_TRUE(QDir::isAbsolutePath(p)) << p.toStdString();
}

TEST(ShakingProfileTask, MissingFoldersAndNoStrayFilesGiveNothing) {
    pelko::testing::TempHome home;
    // The test has made no folder yet, so this call covers the missing ones.
    EXPECT_TRUE(QCoro::waitFor(shakingProfileTask({1}, {2})).isEmpty());
    QDir().mkpath(AppPath::instance().profilesPath());
    QFile f(AppPath::instance().getProfilePath(u"1"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(QCoro::waitFor(shakingProfileTask({1}, {})).isEmpty());
}

}  // namespace
