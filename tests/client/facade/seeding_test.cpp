// Engine data files are put in place from the packaged assets: missing files
// are copied, present ones are never touched, and a copy that fails half-way
// leaves nothing a later start would mistake for a good file.

#include "common/task/engine/seeding.h"
#include "support/temp_home.h"
#include "support/qt_tree_path.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;
using pelko::testing::TempDir;

namespace {

QString q(const fs::path &p) { return QString::fromStdString(p.string()); }

// An asset folder with every packaged file, each holding its own name.
void writeAssets(const TempDir &dir, const std::string &extra = {}) {
    for (const auto &list : {Seeding::geoFiles(), Seeding::rulesetFiles()})
        for (const SeedFile &f : list) (void)dir.write(f.asset.toStdString(), f.asset.toStdString() + extra);
}

QStringList entries(const fs::path &dir) {
    return QDir(q(dir)).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(Seeding, FreshHomeGetsEveryFileInPlace) {
    TempDir assets, home;
    writeAssets(assets);
    const fs::path target = home / "nested/home";  // not there yet

    const auto geo = Seeding::seedFiles(q(assets.path()), q(target), Seeding::geoFiles());
    ASSERT_TRUE(geo) << geo.message.toStdString();
    EXPECT_EQ(*geo, 4);
    const auto rules = Seeding::seedFiles(q(assets.path()), q(target / "ruleset"), Seeding::rulesetFiles());
    ASSERT_TRUE(rules) << rules.message.toStdString();
    EXPECT_EQ(*rules, 2);

    EXPECT_EQ(entries(target), (QStringList{u"ASN.mmdb"_s, u"GEOIP.dat"_s, u"GEOIP.metadb"_s, u"GEOSITE.dat"_s}));
    EXPECT_EQ(entries(target / "ruleset"), (QStringList{u"refilter_domains.list"_s, u"refilter_ipsum.list"_s}));
    EXPECT_EQ(home.read("nested/home/GEOSITE.dat"), "assets/data/GEOSITE.dat");
    EXPECT_EQ(home.read("nested/home/ruleset/refilter_ipsum.list"), "assets/ruleset/refilter_ipsum.lst");
}

TEST(Seeding, PresentFilesAreNeverReplacedNotEvenEmptyOnes) {
    TempDir assets, home;
    writeAssets(assets);
    (void)home.write("GEOIP.metadb", "mine");
    (void)home.write("GEOIP.dat", "");  // damaged or not: it is there, so it stays
    (void)home.write("ASN.mmdb", "mine too");
    (void)home.write("ruleset/refilter_domains.list", "my domains");

    const auto geo = Seeding::seedFiles(q(assets.path()), q(home.path()), Seeding::geoFiles());
    ASSERT_TRUE(geo);
    EXPECT_EQ(*geo, 1);  // only GEOSITE.dat was missing
    EXPECT_EQ(home.read("GEOIP.metadb"), "mine");
    EXPECT_EQ(home.read("GEOIP.dat"), "");
    EXPECT_EQ(home.read("ASN.mmdb"), "mine too");
    EXPECT_EQ(home.read("GEOSITE.dat"), "assets/data/GEOSITE.dat");

    const auto rules = Seeding::seedFiles(q(assets.path()), q(home / "ruleset"), Seeding::rulesetFiles());
    ASSERT_TRUE(rules);
    EXPECT_EQ(*rules, 1);
    EXPECT_EQ(home.read("ruleset/refilter_domains.list"), "my domains");
    EXPECT_EQ(home.read("ruleset/refilter_ipsum.list"), "assets/ruleset/refilter_ipsum.lst");
}

TEST(Seeding, WithEverythingPresentNoAssetIsRead) {
    TempDir empty, home;  // no assets at all: reading one would fail
    for (const SeedFile &f : Seeding::geoFiles()) (void)home.write(f.target.toStdString(), "x");
    const auto geo = Seeding::seedFiles(q(empty.path()), q(home.path()), Seeding::geoFiles());
    ASSERT_TRUE(geo) << geo.message.toStdString();
    EXPECT_EQ(*geo, 0);
}

TEST(Seeding, AMissingAssetStopsTheRunAndKeepsWhatWasCopied) {
    TempDir assets, home;
    writeAssets(assets);
    fs::remove(assets / "assets/data/GEOSITE.dat");

    const auto geo = Seeding::seedFiles(q(assets.path()), q(home.path()), Seeding::geoFiles());
    ASSERT_FALSE(geo);
    EXPECT_TRUE(geo.message.contains(QStringLiteral("GEOSITE.dat"))) << geo.message.toStdString();
    EXPECT_EQ(entries(home.path()), (QStringList{u"GEOIP.dat"_s, u"GEOIP.metadb"_s}));
}

TEST(Seeding, ACopyCutOffByTheDiskLeavesNoFileBehind) {
    TempDir assets, home;
    writeAssets(assets, std::string(64 * 1024, 'g'));  // every asset 64 KiB and more

    // The file-size limit makes every write past 4 KiB fail, as a full disk
    // would: the copy is cut off in the middle.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto geo = Seeding::seedFiles(q(assets.path()), q(home.path()), Seeding::geoFiles());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    ASSERT_FALSE(geo);
    EXPECT_EQ(entries(home.path()), QStringList()) << "neither a short target nor a temporary file may stay";

    // The next start copies the whole file.
    const auto again = Seeding::seedFiles(q(assets.path()), q(home.path()), Seeding::geoFiles());
    ASSERT_TRUE(again) << again.message.toStdString();
    EXPECT_EQ(fs::file_size(home / "GEOIP.metadb"), fs::file_size(assets / "assets/data/GEOIP.metadb"));
}

TEST(Seeding, PackagedAssetsAreAllThere) {
    for (const auto &list : {Seeding::geoFiles(), Seeding::rulesetFiles()})
        for (const SeedFile &f : list)
            EXPECT_TRUE(QFile::exists(pelko::testing::qTreePath(PELKO_ASSET_ROOT "/") + f.asset))
                << f.asset.toStdString();
}
