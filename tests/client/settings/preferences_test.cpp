// Preferences on a real store file in a temporary home.

#include "models/preferences.h"
#include "platform/preferences_store.h"
#include "support/child_process.h"
#include "support/memory_secure_storage.h"
#include "support/temp_home.h"
#include "support/tree_path.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <csignal>
#include <fstream>

using namespace std::chrono_literals;
using pelko::testing::MemorySecureStorage;
using pelko::testing::TempHome;

namespace {

// Checks what Preferences and PreferencesStore leave on disk and what they read back, using a JSON
// file under a temporary home and an in-memory secure storage. Tests go through open() and run()
// for the coroutine calls, and use fileBytes() and writeFile() to look at or prepare the file
// behind the object's back. GoogleTest builds a new fixture for each test, so file and secrets
// start empty. Within one test they are shared by every instance from open(), which is how a
// restart is played: reset the first instance, then open another.
class PreferencesTest : public ::testing::Test {
protected:
    QString storePath() const {
        return QString::fromStdString((home.path() / "support" / "shared_preferences.json").string());
    }
    // Each call gives a new object on the same path and the same secure storage, so whatever a
    // second instance knows came from one of those two and not from the first one's memory.
    std::unique_ptr<Preferences> open() { return std::make_unique<Preferences>(storePath(), secure); }
    // A file that cannot be opened gives the same empty array as an empty file.
    QByteArray fileBytes() const {
        QFile f(storePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The directory is made first because std::ofstream does not create missing parents. Existing
    // content is replaced, not appended to.
    void writeFile(const std::string &text) const {
        std::filesystem::create_directories(home.path() / "support");
        std::ofstream(storePath().toStdString()) << text;
    }
    template <class T>
    static auto run(QCoro::Task<T> &&task) {
        // Spins a Qt event loop until the task finishes, so the tests can stay plain functions and
        // use the result at once.
        return QCoro::waitFor(std::move(task));
    }

    TempHome home;
    std::shared_ptr<MemorySecureStorage> secure = std::make_shared<MemorySecureStorage>();
};

// Only the password varies between callers; a null QString stands for a target whose password is
// empty.
Config withDav(QString password) {
    Config c;
    c.davProps = DAVProps{QStringLiteral("https://dav.example/"), QStringLiteral("me"), std::move(password),
                          QStringLiteral("backup.zip")};
    return c;
}

TEST_F(PreferencesTest, FreshStore) {
    auto p = open();
    EXPECT_TRUE(run(p->isInit()));
    EXPECT_FALSE(run(p->getConfigMap()).has_value());
    EXPECT_FALSE(run(p->getClashConfigMap()).has_value());
    EXPECT_EQ(run(p->getVersion()), 0);
    EXPECT_FALSE(run(p->getBootDefaultsApplied()));
    run(p->clearClashConfig());  // absent key: no error
}

TEST_F(PreferencesTest, SavesTheDocumentAsJsonTextOwnerOnly) {
    auto p = open();
    Config c;
    // 2^62 + 1 is 4611686018427387905, which a double cannot hold: it would round to ...904. The
    // comparison with c after the reload therefore fails if the id passes through floating point
    // anywhere on its way.
    c.currentProfileId = (qint64(1) << 62) + 1;
    c.appSettingProps.autoRun = true;
    ASSERT_TRUE(run(p->saveConfig(c)));
    EXPECT_TRUE(run(p->setVersion()));
    EXPECT_TRUE(run(p->setBootDefaultsApplied()));

    const auto file = Json::parse(fileBytes().toStdString());
    ASSERT_TRUE(file.is_object());
    ASSERT_TRUE(file["config"].is_string());  // a JSON text inside the store's object
    EXPECT_EQ(file["version"], 1);
    EXPECT_EQ(file["boot_defaults_applied_v2"], true);
    const auto perms = std::filesystem::status(storePath().toStdString()).permissions();
    // Masking with perms::all drops the set-id and sticky bits, so exactly mode 0600 is compared.
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A new process reads back what the first one wrote.
    p.reset();
    auto again = open();
    const auto map = run(again->getConfigMap());
    ASSERT_TRUE(map.has_value());
    const auto read = Config::realFromJson(&*map);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(*read.value, c);
    EXPECT_EQ(run(again->getVersion()), 1);
    EXPECT_TRUE(run(again->getBootDefaultsApplied()));
}

TEST_F(PreferencesTest, StoredValuesThatAreNotObjectsReadAsNone) {
    // In each row the store file itself is valid JSON, so isInit() stays true; only the values are
    // wrong. They are text holding something other than an object, text that does not parse, and a
    // value that is not text at all.
    const std::pair<const char *, std::string> rows[] = {
        {"array", R"({"config": "[1,2]", "clash_config": "[]"})"},
        {"not json", R"({"config": "{not json", "clash_config": "nope"})"},
        {"not text", R"({"config": {"overrideDns": true}, "clash_config": 3})"},
    };
    for (const auto &[name, text] : rows) {
        writeFile(text);
        auto p = open();
        EXPECT_TRUE(run(p->isInit())) << name;
        EXPECT_FALSE(run(p->getConfigMap()).has_value()) << name;
        EXPECT_FALSE(run(p->getClashConfigMap()).has_value()) << name;
    }
}

TEST_F(PreferencesTest, LegacyEngineSettingsAreReadAndCleared) {
    // The second key is there to show that clearing the engine settings removes that one entry and
    // does not rewrite the file without its neighbours.
    writeFile(R"({"clash_config": "{\"mixed-port\": 7899}", "other": 1})");
    auto p = open();
    const auto legacy = run(p->getClashConfigMap());
    ASSERT_TRUE(legacy.has_value());
    EXPECT_EQ((*legacy)["mixed-port"], 7899);
    run(p->clearClashConfig());
    EXPECT_FALSE(run(p->getClashConfigMap()).has_value());
    EXPECT_TRUE(Json::parse(fileBytes().toStdString()).contains("other"));
}

TEST_F(PreferencesTest, ClearRemovesEveryKeyAndTheSecret) {
    // This key is put in by hand, not through Preferences, so its absence later shows that a reset
    // empties the whole file and not just the keys written below.
    writeFile(R"({"gateway_session": "x"})");
    auto p = open();
    ASSERT_TRUE(run(p->saveConfig(withDav(QStringLiteral("hunter2")))));
    ASSERT_TRUE(run(p->setVersion()));
    ASSERT_TRUE(run(p->setBootDefaultsApplied()));
    // Without this precondition the check after the reset would also pass if the secret had never
    // been stored.
    ASSERT_TRUE(secure->entries().contains(Preferences::kDavPasswordEntry));

    EXPECT_TRUE(run(p->clearPreferences()));
    EXPECT_EQ(run(p->getVersion()), 0);
    EXPECT_FALSE(run(p->getBootDefaultsApplied()));
    EXPECT_FALSE(run(p->getConfigMap()).has_value());
    EXPECT_FALSE(fileBytes().contains("gateway_session"));
    // No secret survives a reset.
    EXPECT_FALSE(secure->entries().contains(Preferences::kDavPasswordEntry));
    // The store keeps working afterwards.
    EXPECT_TRUE(run(p->setVersion()));
    EXPECT_EQ(run(p->getVersion()), 1);
}

TEST_F(PreferencesTest, PasswordLivesInSecureStorageNotInTheFile) {
    auto p = open();
    ASSERT_TRUE(run(p->saveConfig(withDav(QStringLiteral("hunter2")))));
    EXPECT_FALSE(fileBytes().contains("hunter2"));
    EXPECT_EQ(secure->entries().value(Preferences::kDavPasswordEntry), QStringLiteral("hunter2"));
    // Two parses are needed: the outer one yields the store's object, the inner one the document
    // held as text under "config".
    const auto stored = Json::parse(Json::parse(fileBytes().toStdString())["config"].get<std::string>());
    // The field stays in the document as an empty string; it is not left out.
    EXPECT_EQ(stored["davProps"]["password"], "");

    const auto map = run(p->getConfigMap());
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ((*map)["davProps"]["password"], "hunter2");

    // An empty password leaves the entry alone; no WebDAV target removes it.
    ASSERT_TRUE(run(p->saveConfig(withDav(QString()))));
    EXPECT_EQ(secure->entries().value(Preferences::kDavPasswordEntry), QStringLiteral("hunter2"));
    ASSERT_TRUE(run(p->saveConfig(Config{})));
    EXPECT_FALSE(secure->entries().contains(Preferences::kDavPasswordEntry));
}

TEST_F(PreferencesTest, UnusableSecureStorageKeepsThePasswordInMemoryOnly) {
    secure->setUnusable(true);
    auto p = open();
    // The save succeeds even though the secure storage refuses the password; the rest of the
    // document still reaches the file.
    ASSERT_TRUE(run(p->saveConfig(withDav(QStringLiteral("hunter2")))));
    EXPECT_FALSE(fileBytes().contains("hunter2"));
    const auto map = run(p->getConfigMap());
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ((*map)["davProps"]["password"], "hunter2");
    // Reading it does not use it up.
    EXPECT_EQ((*run(p->getConfigMap()))["davProps"]["password"], "hunter2");

    // The next run has no password: it was never written anywhere.
    p.reset();
    auto next = open();
    // The map itself is still there, since the document was saved. The secure storage is still
    // unusable and the copy in memory went with the first instance, so the password reads as
    // empty.
    EXPECT_EQ((*run(next->getConfigMap()))["davProps"]["password"], "");
}

TEST_F(PreferencesTest, CorruptFileMakesTheStoreUnavailableWithoutBlocking) {
    // The value of "config" is well formed, but the text after the comma breaks the object, so
    // nothing is taken from the file, not even the intact part.
    writeFile("{\"config\": \"{}\", trailing garbage");
    const QByteArray before = fileBytes();
    QElapsedTimer t;
    t.start();
    auto p = open();
    EXPECT_FALSE(run(p->isInit()));
    EXPECT_FALSE(run(p->saveConfig(Config{})));
    EXPECT_FALSE(run(p->getConfigMap()).has_value());
    EXPECT_EQ(run(p->getVersion()), 0);
    EXPECT_FALSE(run(p->getBootDefaultsApplied()));
    EXPECT_FALSE(run(p->setVersion()));
    EXPECT_FALSE(run(p->clearPreferences()));
    // One limit of two seconds covers all the calls above together, so none of them may sit
    // waiting for a store that cannot open.
    EXPECT_LT(t.elapsed(), 2000);
    // The damaged file is left for the start-up check to deal with.
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(PreferencesTest, AtomicWriteSurvivesAKilledWriter) {
    const std::filesystem::path writer = std::filesystem::path(pelko::testing::treePath(PELKO_PREFS_WRITER));
    // The sleeps come to 30, 70 and 110 ms. All rounds share one store path, so later writers also
    // start on top of whatever a killed one left.
    for (int round = 0; round < 3; ++round) {
        pelko::testing::ChildProcess child;
        ASSERT_TRUE(child.start(writer, {storePath().toStdString()})) << child.error();
        // The writer prints this after its first successful save, so a complete file exists before
        // the kill and a broken one can only come from a later write.
        ASSERT_TRUE(child.waitForStdout("writing", 20s)) << child.stdoutText() << child.stderrText();
        // Not a wait for anything: each round lets the writer run a different
        // time, so the kill lands at a different point of a write.
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 40 * round));
        // SIGKILL cannot be caught, so the writer gets no chance to finish or tidy up.
        child.sendSignal(SIGKILL);
        ASSERT_TRUE(child.waitForExit(5s).has_value());

        const QByteArray bytes = fileBytes();
        const auto file = pelko::json::parse(bytes);
        ASSERT_TRUE(file.value && file.value->is_object()) << "round " << round << ": torn store file";
        auto p = open();
        const auto map = run(p->getConfigMap());
        ASSERT_TRUE(map.has_value());
        EXPECT_TRUE(Config::fromJson(*map).ok());
    }
}

// A writer killed between writing its copy beside the store and renaming it
// leaves that copy behind; opening the store removes it once no live writer
// can own it, and leaves everything else alone.
TEST_F(PreferencesTest, OpeningTheStoreRemovesTheCopiesOfKilledWriters) {
    writeFile(R"({"kept":"yes"})");
    const QString stale = storePath() + QStringLiteral(".Ab12Cd");
    const QString fresh = storePath() + QStringLiteral(".Zz9yX8");
    const QString unrelated = storePath() + QStringLiteral(".bak");
    // Each pair differs in one respect: stale and fresh have the same form of name but not the
    // same age, while stale and unrelated are both 600 seconds old but differ in name.
    for (const QString &path : {stale, fresh, unrelated}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"half":)");
        ASSERT_TRUE(f.flush());  // a later flush would stamp the file anew
        if (path != fresh) {
            ASSERT_TRUE(
                f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-600), QFileDevice::FileModificationTime));
        }
    }
    PreferencesStore store(storePath());
    EXPECT_EQ(store.getString(QStringLiteral("kept")), QStringLiteral("yes"));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(unrelated));
}

}  // namespace

// The settings and the gateway each open the one file; a write through either
// must not put back a key the other has just written or removed.
TEST_F(PreferencesTest, TwoOwnersOfTheFileKeepEachOthersKeys) {
    auto settings = open();
    PreferencesStore gateway(storePath());
    ASSERT_TRUE(gateway.setString(QStringLiteral("gw_uid"), QStringLiteral("42")));
    ASSERT_TRUE(run(settings->saveConfig(Config{})));
    ASSERT_TRUE(gateway.setInt(QStringLiteral("gw_is_guest"), 1));

    // A third store reads the file anew, so the result does not depend on what either owner holds
    // in memory.
    PreferencesStore reread(storePath());
    EXPECT_EQ(reread.getString(QStringLiteral("gw_uid")), QStringLiteral("42"));
    EXPECT_EQ(reread.getInt(QStringLiteral("gw_is_guest")), 1);
    EXPECT_TRUE(run(settings->getConfigMap()).has_value());

    ASSERT_TRUE(gateway.remove(QStringLiteral("gw_uid")));
    // The settings object was already open while the key existed, so saving from an old copy of
    // the file would bring the key back.
    ASSERT_TRUE(run(settings->saveConfig(Config{})));
    EXPECT_FALSE(PreferencesStore(storePath()).contains(QStringLiteral("gw_uid")));
}
