#include "common/task/store/restore_task.h"
#include "file_fixture.h"
#include "support/gcc_string_warnings.h"
#include "support/resident_peak.h"
#include "support/temp_home.h"
#include "zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A database of this client's layout with the given profile and script ids.
QByteArray makeDatabase(const QString &path, const QList<qint64> &profiles, const QList<qint64> &scripts,
                        int userVersion = 1) {
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(R"(CREATE TABLE profiles (id INTEGER NOT NULL, label TEXT NOT NULL, current_group_name TEXT,
                   url TEXT NOT NULL, last_update_date INTEGER, overwrite_type TEXT NOT NULL, script_id INTEGER,
                   auto_update_duration_millis INTEGER NOT NULL, subscription_info TEXT,
                   auto_update INTEGER NOT NULL CHECK ("auto_update" IN (0, 1)), selected_map TEXT NOT NULL,
                   unfold_set TEXT NOT NULL, "order" INTEGER, PRIMARY KEY (id));
                   CREATE TABLE scripts (id INTEGER NOT NULL, label TEXT NOT NULL, last_update_time INTEGER NOT NULL, PRIMARY KEY (id));
                   CREATE TABLE rules (id INTEGER NOT NULL, value TEXT NOT NULL, PRIMARY KEY (id));
                   CREATE TABLE profile_rule_mapping (id TEXT NOT NULL, profile_id INTEGER, rule_id INTEGER NOT NULL,
                   scene TEXT, "order" TEXT, PRIMARY KEY (id));)");
        for (qint64 id : profiles)
            db.exec("INSERT INTO profiles VALUES (" + std::to_string(id) +
                    ", 'p', NULL, '', NULL, 'standard', NULL, 86400000, NULL, 1, '{}', '[]', NULL)");
        for (qint64 id : scripts) db.exec("INSERT INTO scripts VALUES (" + std::to_string(id) + ", 's', 0)");
        PELKO_FALSE_STRING_WARNINGS_OFF  // GCC 12, see the header
            db.exec("PRAGMA user_version = " + std::to_string(userVersion));
        PELKO_FALSE_STRING_WARNINGS_ON
    }
    return readFile(path);
}

class RestoreTaskTest : public ::testing::Test {
protected:
    pelko::testing::TempDir dir;
    QString archive = qpath(dir / "backup.zip");
    QString restore = qpath(dir / "home" / "restore");
    QString home = qpath(dir / "home");

    // The restore's rows; its staged files placed into the home.
    Result<MigrationData> run(const QList<ZipFixtureEntry> &entries) {
        EXPECT_TRUE(writeZipFixture(archive, entries));
        auto out = _restoreTask(archive, restore, home);
        if (out.isError()) {
            // A failure leaves no unpacked archive behind.
            EXPECT_FALSE(QFileInfo::exists(restore));
            return Result<MigrationData>::error(out.message);
        }
        const Result<void> placed = out->files->place();
        EXPECT_TRUE(placed.isSuccess()) << placed.message.toStdString();
        MigrationData data = out->data;
        out = Result<StagedRestore>::error({});
        // Once the staged files are let go, neither they nor the old files stay.
        EXPECT_FALSE(QFileInfo::exists(restore));
        return Result<MigrationData>::success(std::move(data));
    }
};

std::string repeated(const std::string &part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

TEST_F(RestoreTaskTest, CurrentLayoutCopiesTheFilesOfTheDatabaseRows) {
    const QByteArray db = makeDatabase(qpath(dir / "made.sqlite"), {42, 43}, {7});
    QDir().mkpath(home + u"/profiles"_s);
    writeFile(home + u"/profiles/43.yaml"_s, "the home's older copy");

    const auto out = run({{"database.sqlite", db},
                          {"config.json", R"({"overrideDns":true,"version":1})"},
                          {"profiles/42.yaml", "forty-two"},
                          {"profiles/43.yaml", "forty-three"},
                          {"profiles/99.yaml", "no row: stays in the restore folder"},
                          {"scripts/7.js", "seven"}});
    ASSERT_TRUE(out.isSuccess()) << out.message.toStdString();
    EXPECT_EQ((*out->configMap)["overrideDns"], true);
    QList<qint64> profileIds;
    for (const Profile &p : out->profiles) profileIds.append(p.id);
    EXPECT_EQ(profileIds, (QList<qint64>{42, 43}));
    ASSERT_EQ(out->scripts.size(), 1);
    EXPECT_EQ(out->scripts[0].id, 7);
    EXPECT_EQ(readFile(home + u"/profiles/42.yaml"_s), "forty-two");
    EXPECT_EQ(readFile(home + u"/profiles/43.yaml"_s), "forty-three");
    EXPECT_FALSE(QFileInfo::exists(home + u"/profiles/99.yaml"_s));
    EXPECT_EQ(readFile(home + u"/scripts/7.js"_s), "seven");
    // The checked copy was read without SQLite leaving files beside it.
    EXPECT_FALSE(QFileInfo::exists(restore + u"/database.sqlite-wal"_s));
    EXPECT_FALSE(QFileInfo::exists(restore + u"/database.sqlite-journal"_s));
}

// Restored files are the client's files: owner-only, whatever the process's
// file creation mask would have given them.
TEST_F(RestoreTaskTest, RestoredFilesAreReadableByTheirOwnerOnly) {
    const mode_t before = ::umask(022);
    const QByteArray db = makeDatabase(qpath(dir / "made.sqlite"), {42}, {7});
    const auto out = run({{"database.sqlite", db},
                          {"config.json", R"({"version":1})"},
                          {"profiles/42.yaml", "forty-two"},
                          {"scripts/7.js", "seven"}});
    ::umask(before);
    ASSERT_TRUE(out.isSuccess()) << out.message.toStdString();
    for (const QString &path : QStringList{home + u"/profiles/42.yaml"_s, home + u"/scripts/7.js"_s}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// A profile row whose file the archive lacks: the restore goes on, the row
// comes back, and the home keeps the file of that name it had, or has none.
TEST_F(RestoreTaskTest, AProfileRowWithoutItsFileInTheArchiveLeavesTheHomesFileAsItWas) {
    const QByteArray db = makeDatabase(qpath(dir / "made.sqlite"), {42, 43}, {});
    for (const bool homeHasOne : {true, false}) {
        SCOPED_TRACE(homeHasOne ? "a file of that name in the home" : "no such file in the home");
        QDir(home).removeRecursively();
        QDir().mkpath(home + u"/profiles"_s);
        if (homeHasOne) writeFile(home + u"/profiles/43.yaml"_s, "the home's own copy");
        const auto out =
            run({{"database.sqlite", db}, {"config.json", R"({"version":1})"}, {"profiles/42.yaml", "forty-two"}});
        ASSERT_TRUE(out.isSuccess()) << out.message.toStdString();
        QList<qint64> profileIds;
        for (const Profile &p : out->profiles) profileIds.append(p.id);
        EXPECT_EQ(profileIds, (QList<qint64>{42, 43}));
        EXPECT_EQ(readFile(home + u"/profiles/42.yaml"_s), "forty-two");
        EXPECT_EQ(QFileInfo::exists(home + u"/profiles/43.yaml"_s), homeHasOne);
        if (homeHasOne) {
            EXPECT_EQ(readFile(home + u"/profiles/43.yaml"_s), "the home's own copy");
        }
    }
}

// A link standing where a restored file goes, leading out of the home: the
// restore is refused before anything is staged, and nothing is written
// through the link.
TEST_F(RestoreTaskTest, ALinkAtATargetLeadingOutOfTheHomeIsNeverWrittenThrough) {
    const QByteArray db = makeDatabase(qpath(dir / "made.sqlite"), {42}, {});
    const QString outside = qpath(dir / "outside.yaml");
    writeFile(outside, "outside the home");
    QDir().mkpath(home + u"/profiles"_s);
    ASSERT_TRUE(QFile::link(outside, home + u"/profiles/42.yaml"_s));

    const auto out =
        run({{"database.sqlite", db}, {"config.json", R"({"version":1})"}, {"profiles/42.yaml", "archived"}});
    ASSERT_TRUE(out.isError());
    // The archive is good: the message names what is wrong, in the home.
    EXPECT_EQ(out.message, home + u"/profiles/42.yaml is a link that leads out of the client's folder; "
                                  "nothing was restored"_s);
    EXPECT_EQ(readFile(outside), "outside the home");
    EXPECT_TRUE(QFileInfo(home + u"/profiles/42.yaml"_s).isSymLink());

    // The profiles folder itself a link out of the home: named as the culprit.
    QFile::remove(home + u"/profiles/42.yaml"_s);
    QDir(home + u"/profiles"_s).removeRecursively();
    const QString elsewhere = qpath(dir / "elsewhere");
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, home + u"/profiles"_s));
    const auto folder =
        run({{"database.sqlite", db}, {"config.json", R"({"version":1})"}, {"profiles/42.yaml", "archived"}});
    ASSERT_TRUE(folder.isError());
    EXPECT_EQ(folder.message,
              home + u"/profiles is a link that leads out of the client's folder; nothing was restored"_s);
    EXPECT_FALSE(QFileInfo::exists(elsewhere + u"/42.yaml"_s));
}

TEST_F(RestoreTaskTest, SettingsOnlyAndOldLayoutArchivesReadNoDatabase) {
    const QByteArray db = makeDatabase(qpath(dir / "made.sqlite"), {42}, {});
    // An old-layout object without profiles converts to empty lists: the
    // archive's database (which holds profile 42) is never read.
    for (const char *config : {R"({"a":1})", R"({"version":null})", R"({"version":0})"}) {
        SCOPED_TRACE(config);
        const auto out = run({{"config.json", config}, {"database.sqlite", db}, {"profiles/42.yaml", "x"}});
        ASSERT_TRUE(out.isSuccess()) << out.message.toStdString();
        EXPECT_TRUE(out->profiles.isEmpty());
        ASSERT_TRUE(out->configMap.has_value());
        EXPECT_TRUE(out->configMap->contains("appSettingProps")) << "converted to the current keys";
        EXPECT_FALSE(QFileInfo::exists(home + u"/profiles/42.yaml"_s));
    }
    const auto settingsOnly = run({{"config.json", R"({"version":1,"overrideDns":true})"}});
    ASSERT_TRUE(settingsOnly.isSuccess());
    EXPECT_EQ((*settingsOnly->configMap)["overrideDns"], true);
    EXPECT_TRUE(settingsOnly->profiles.isEmpty() && settingsOnly->scripts.isEmpty() && settingsOnly->rules.isEmpty() &&
                settingsOnly->links.isEmpty());

    // JSON null: no settings, and the database is read.
    const auto nullSettings = run({{"config.json", "null"}, {"database.sqlite", db}, {"profiles/42.yaml", "x"}});
    ASSERT_TRUE(nullSettings.isSuccess()) << nullSettings.message.toStdString();
    EXPECT_FALSE(nullSettings->configMap.has_value());
    EXPECT_EQ(nullSettings->profiles.size(), 1);
}

TEST_F(RestoreTaskTest, BadArchivesFailAndDamagedDatabasesAreNotUsed) {
    const QByteArray good = makeDatabase(qpath(dir / "good.sqlite"), {1}, {});
    const QByteArray v2 = makeDatabase(qpath(dir / "v2.sqlite"), {1}, {}, 2);
    QByteArray torn = good;
    torn.truncate(torn.size() / 2);
    torn.append(QByteArray(4096, '\x5a'));
    struct Case {
        const char *name;
        QList<ZipFixtureEntry> entries;
        QString message;  // empty: any error
    };
    const Case cases[] = {
        {"no config.json", {{"database.sqlite", good}}, u"Invalid backup file"_s},
        {"entry climbs out", {{"config.json", "{}"}, {"../x", "x"}}, u"Invalid backup file"_s},
        {"config.json is no JSON", {{"config.json", "{not json"}}, {}},
        {"config.json is a list", {{"config.json", "[1]"}}, {}},
        {"database is no database", {{"config.json", R"({"version":1})"}, {"database.sqlite", "hello"}}, {}},
        {"database torn", {{"config.json", R"({"version":1})"}, {"database.sqlite", torn}}, {}},
        {"database of another schema version", {{"config.json", R"({"version":1})"}, {"database.sqlite", v2}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = run(c.entries);
        ASSERT_TRUE(out.isError());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(out.message, c.message);
        }
        EXPECT_FALSE(QFileInfo::exists(home + u"/profiles/1.yaml"_s));
    }
    writeZipFixture(archive, {});
    QFile::resize(archive, 3);
    EXPECT_TRUE(_restoreTask(archive, restore, home).isError());
    EXPECT_FALSE(QFileInfo::exists(restore));
}

// A schema whose expressions build a 100 MB text at each read or check: the
// archive of a kilobyte never grows the client's memory by the text it asks
// for, and a table with a generated column is refused.
TEST_F(RestoreTaskTest, SchemasThatComputeHugeValuesDoNotGrowMemory) {
    const std::string huge = "printf('%.*c', 100000000, 'x')";
    const std::string rest = R"(current_group_name TEXT, url TEXT NOT NULL, last_update_date INTEGER,
        overwrite_type TEXT NOT NULL, script_id INTEGER, auto_update_duration_millis INTEGER NOT NULL,
        subscription_info TEXT, auto_update INTEGER NOT NULL, selected_map TEXT NOT NULL, unfold_set TEXT NOT NULL,
        "order" INTEGER, PRIMARY KEY (id))";
    struct Case {
        const char *name;
        std::string label;  // the label column's definition
        bool refused;       // else read: the constraint's text stays with the check
    };
    const Case cases[] = {
        {"a virtual generated column", "label TEXT AS (" + huge + ") VIRTUAL", true},
        {"a check on every row", "label TEXT NOT NULL CHECK (length(" + huge + ") > 0)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = qpath(dir / "hostile.sqlite");
        QFile::remove(path);
        makeDatabase(path, {}, {});
        {
            SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
            db.exec("DROP TABLE profiles; CREATE TABLE profiles (id INTEGER NOT NULL, " + c.label + ", " + rest + ")");
            const bool generated = c.label.find(" AS (") != std::string::npos;
            db.exec("PRAGMA ignore_check_constraints = 1");
            db.exec(std::string("INSERT INTO profiles (id, ") + (generated ? "" : "label, ") +
                    "url, overwrite_type, auto_update_duration_millis, auto_update, selected_map, unfold_set) VALUES "
                    "(1, " +
                    (generated ? "" : "'p', ") + "'', 'standard', 1, 1, '{}', '[]')");
        }
        const QByteArray database = readFile(path);
        const qint64 before = pelko::testing::resetResidentPeak();
        const auto out =
            run({{"config.json", R"({"version":1})"}, {"database.sqlite", database}, {"profiles/1.yaml", "x"}});
        EXPECT_LT(pelko::testing::residentPeakBytes() - before, qint64(48) << 20);
        EXPECT_EQ(out.isError(), c.refused) << out.message.toStdString();
    }
}

// Twenty thousand levels in 100 KB: refused while decoding, in either layout,
// before anything copies or walks the value.
TEST_F(RestoreTaskTest, SettingsNestedTooDeepAreRefused) {
    const std::string deep = repeated(R"({"a":[)", 10'000) + repeated("]}", 10'000);
    const QByteArray db = makeDatabase(qpath(dir / "made.sqlite"), {1}, {});
    const std::string layouts[] = {R"({"version":1,"x":)" + deep + "}", R"({"profiles":[],"x":)" + deep + "}"};
    for (const std::string &config : layouts) {
        SCOPED_TRACE(config.substr(0, 24));
        const auto out = run(
            {{"config.json", QByteArray::fromStdString(config)}, {"database.sqlite", db}, {"profiles/1.yaml", "x"}});
        ASSERT_TRUE(out.isError());
        EXPECT_EQ(out.message, u"config.json is not JSON: nesting deeper than 128 levels"_s);
        EXPECT_FALSE(QFileInfo::exists(home + u"/profiles/1.yaml"_s));
    }
}

// A few hundred KB that unpack to more than any backup holds: refused from the
// archive's own directory, nothing written, the restore folder gone.
TEST_F(RestoreTaskTest, AZipBombIsRefusedWhole) {
    QList<QByteArray> names;
    for (int i = 1; i <= 9; ++i) names.append("profiles/" + QByteArray::number(i) + ".yaml");
    ASSERT_TRUE(writeZeroBomb(archive, {{"config.json", "{}"}}, names, qint64(64) << 20));
    ASSERT_LT(QFileInfo(archive).size(), 4 << 20);
    const auto out = _restoreTask(archive, restore, home);
    ASSERT_TRUE(out.isError());
    EXPECT_EQ(out.message, u"Invalid backup file"_s);
    EXPECT_FALSE(QFileInfo::exists(restore));
}

// Old-layout ids name the profile files. An id that climbs must neither read
// a file from outside the home into the profile store nor make one outside.
TEST_F(RestoreTaskTest, OldLayoutIdsThatClimbOutAreRefused) {
    const QString outside = qpath(dir / "outside");
    writeFile(outside + u"/secret.yaml"_s, "read from outside the home");
    struct Case {
        const char *name;
        const char *id;
    };
    const Case cases[] = {
        {"to an existing file", "../../../outside/secret"},
        {"to a missing file", "../../../outside/made/up"},
        {"digits and a climb", "1/../../../../outside/secret"},
        {"not digits", "abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string config =
            std::string(R"({"profiles":[{"id":")") + c.id + R"(","label":"x","autoUpdateDuration":1}]})";
        const auto out = run({{"config.json", QByteArray::fromStdString(config)}, {"profiles/1.yaml", "one"}});
        ASSERT_TRUE(out.isError());
        EXPECT_EQ(out.message, u"a profile id is not a number"_s);
        EXPECT_TRUE(QDir(home + u"/profiles"_s).isEmpty()) << "nothing reaches the profile store";
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"secret.yaml"_s});
    }
}

}  // namespace
