// Start-up of the global state on a real store file and database: the
// migration of every stored data version, the first-run defaults, and the
// order of the writes when a migration cannot finish.

#include "common/app_path.h"
#include "common/debouncer.h"
#include "models/preferences.h"
#include "common/task/store/old_to_now_task.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "state/global_state.h"
#include "state/startup_error.h"
#include "support/memory_secure_storage.h"
#include "support/recording_languages.h"
#include "support/recording_messages.h"
#include "support/task_await.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qt::StringLiterals;
using pelko::testing::TempHome;

namespace {

const char *kOldLayout = R"({
  "proxiesStyle": {"type": "list"},
  "appSetting": {"locale": "zh_CN"},
  "profiles": [{"id": "1001", "label": "Home", "autoUpdateDuration": 86400000000}],
  "currentProfileId": "1001"
})";

struct Start {
    TempHome home;
    QString storePath = QString::fromStdString((home.path() / "store" / "shared_preferences.json").string());
    QString dbPath = QString::fromStdString((home.path() / "database.sqlite").string());
    RecordingLanguages languages = [] {
        RecordingLanguages japanese;
        japanese.system = {Locale{u"ja"_s, std::nullopt, std::nullopt}};
        return japanese;
    }();
    QList<Locale> &loaded = languages.loaded;

    // The store file as a JSON object of the given keys (texts as they are).
    void store(const QJsonObject &keys) const {
        std::filesystem::create_directories(home.path() / "store");
        QFile f(storePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(keys).toJson());
    }
    [[nodiscard]] QJsonObject stored() const {
        QFile f(storePath);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    struct Outcome {
        std::unique_ptr<StateContainer> container;
        QString error;
    };
    Outcome run(const QString &databasePath) {
        Preferences prefs(storePath, std::make_shared<pelko::testing::MemorySecureStorage>());
        Database db(databasePath);
        written = {};
        QObject::connect(&db, &Database::tablesChanged, [this](DbTables tables) { written |= tables; });
        Debouncer debouncer;
        GlobalState::Deps deps;
        deps.preferences = &prefs;
        deps.database = &db;
        deps.debouncer = &debouncer;
        deps.oldToNow = [](Json settings) { return oldToNowTask(std::move(settings)); };
        RecordingMessages messages;
        GlobalState global(std::move(deps), messages, languages);
        auto task = global.init(10, QString(64, u'0'));
        Outcome out;
        try {
            out.container = awaitTask(task);
            profiles = out.container->profiles.cell().value();
            config = out.container->currentConfig();
        } catch (const StartupError &e) {
            out.error = QString::fromUtf8(e.what());
        }
        // A read queues behind every write the start made; their news follows.
        db.read<int>([](SQLite::Database &) { return 0; }).waitForFinished();
        QCoreApplication::processEvents();
        // The container and the database go before the store and the database
        // they hold.
        out.container.reset();
        return out;
    }
    Outcome run() { return run(dbPath); }

    QList<Profile> profiles;
    Config config;
    DbTables written;  // by the last run
};

QString text(const char *json) { return QString::fromUtf8(json); }

void writeProfileFile(const QString &home, const QString &id, const QByteArray &content) {
    QDir().mkpath(home + u"/profiles"_s);
    QFile f(home + u"/profiles/"_s + id + u".yaml"_s);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

TEST(GlobalStateInit, EachStoredDataVersion) {
    struct Row {
        const char *name;
        QJsonObject store;
        QString error;
        bool configRewritten;
        int profiles;
        std::optional<QString> locale;  // of the language loaded
    };
    const QString validV1 = u"{\"currentProfileId\": 4, \"sentinel\": 1}"_s;
    const Row rows[] = {
        {"first start", {}, {}, true, 0, u"ja"_s},
        {"version 1",
         {{u"version"_s, 1}, {u"config"_s, validV1}, {u"boot_defaults_applied_v2"_s, true}},
         {},
         false,
         0,
         u"ja"_s},
        {"version 1 of the oldest layout",
         {{u"version"_s, 1}, {u"config"_s, text(R"({"proxiesStyle": {"type": "list"}, "appSettingProps": 5})")}},
         {},
         true,
         0,
         u"ja"_s},
        {"version 1, damaged",
         {{u"version"_s, 1}, {u"config"_s, text(R"({"hotKeyActions": 5})")}},
         u"Local data is damaged. A reset is required to fix this issue."_s,
         false,
         0,
         std::nullopt},
        {"no version: the oldest layout",
         {{u"config"_s, text(kOldLayout)}, {u"clash_config"_s, text(R"({"mixed-port": 7899})")}},
         {},
         true,
         1,
         u"zh_CN"_s},
        {"version 7", {{u"version"_s, 7}, {u"config"_s, text(R"({"overrideDns": true})")}}, {}, true, 0, u"ja"_s},
        // What a start left that stopped after saving the converted document
        // (which holds these engine settings) and before removing them.
        {"version 1 and the old engine settings left behind",
         {{u"version"_s, 1},
          {u"config"_s, validV1},
          {u"boot_defaults_applied_v2"_s, true},
          {u"clash_config"_s, text(R"({"mixed-port": 7899})")}},
         {},
         false,
         0,
         u"ja"_s},
        // What an earlier client left when it stopped between saving the
        // converted document and its version: read as it is, not converted.
        {"no version: the current layout",
         {{u"config"_s, validV1}, {u"boot_defaults_applied_v2"_s, true}},
         {},
         false,
         0,
         u"ja"_s},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Start s;
        s.store(r.store);
        const auto outcome = s.run();
        const QJsonObject after = s.stored();
        EXPECT_EQ(outcome.error, r.error);
        if (!r.error.isEmpty()) {
            EXPECT_EQ(after.value(u"version"_s).toInt(), 1);  // nothing written
            EXPECT_EQ(after.value(u"config"_s), r.store.value(u"config"_s));
            continue;
        }
        EXPECT_EQ(after.value(u"version"_s).toInt(), 1);
        EXPECT_FALSE(after.contains(u"clash_config"_s));
        EXPECT_TRUE(after.value(u"boot_defaults_applied_v2"_s).toBool());
        EXPECT_EQ(after.value(u"config"_s).toString().contains(u"sentinel"_s), !r.configRewritten);
        EXPECT_EQ(s.profiles.size(), r.profiles);
        ASSERT_EQ(s.loaded.size(), 1);
        EXPECT_EQ(s.loaded[0].name(), r.locale);
        if (QString(QLatin1String(r.name)) == u"no version: the oldest layout"_s) {
            EXPECT_EQ(s.config.patchClashConfig.mixedPort, 7899);
            EXPECT_EQ(s.profiles.value(0).label, u"Home"_s);
            EXPECT_EQ(s.config.currentProfileId, s.profiles.value(0).id);
        }
        if (QString(QLatin1String(r.name)) == u"version 7"_s) {
            EXPECT_TRUE(s.config.overrideDns);
        }
    }
}

TEST(GlobalStateInit, AChosenLanguageLoadsAtOnceAndNoneFollowsTheSystemAgain) {
    Start s;
    Preferences prefs(s.storePath, std::make_shared<pelko::testing::MemorySecureStorage>());
    Database db(s.dbPath);
    Debouncer debouncer;
    GlobalState::Deps deps;
    deps.preferences = &prefs;
    deps.database = &db;
    deps.debouncer = &debouncer;
    deps.oldToNow = [](Json settings) { return oldToNowTask(std::move(settings)); };
    RecordingMessages messages;
    GlobalState global(std::move(deps), messages, s.languages);
    auto task = global.init(10, QString(64, u'0'));
    std::unique_ptr<StateContainer> container = awaitTask(task);
    ASSERT_EQ(s.loaded.size(), 1);
    // Listeners hear a change on the next turn of the event loop.
    const auto drain = [] {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    const auto choose = [&container, &drain](std::optional<QString> locale) {
        container->config.appSettingProvider.update([locale](AppSettingProps p) {
            p.locale = locale;
            return p;
        });
        drain();
    };
    choose(u"ru"_s);
    ASSERT_EQ(s.loaded.size(), 2);
    EXPECT_EQ(s.loaded.back().name(), u"ru"_s);
    // Another setting changing loads nothing.
    container->config.appSettingProvider.update([](AppSettingProps p) {
        p.autoRun = !p.autoRun;
        return p;
    });
    drain();
    EXPECT_EQ(s.loaded.size(), 2);
    choose(std::nullopt);
    ASSERT_EQ(s.loaded.size(), 3);
    EXPECT_EQ(s.loaded.back().name(), u"ja"_s);
    container.reset();
}

// Every start reads the profiles; writing them all back held a start with
// many profiles up. Only rows out of place are written.
TEST(GlobalStateInit, AStartWritesBackOnlyProfilesOutOfPlace) {
    struct Row {
        const char *name;
        QList<std::optional<qint64>> orders;  // as stored, in id order
        bool written;
    };
    const Row rows[] = {
        {"in place", {0, 1, 2}, false},
        {"a gap", {0, 4, 9}, true},
        {"no order", {0, std::nullopt, 1}, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Start s;
        s.store(
            {{u"version"_s, 1}, {u"config"_s, u"{\"currentProfileId\": 1}"_s}, {u"boot_defaults_applied_v2"_s, true}});
        {
            Database db(s.dbPath);
            QList<Profile> stored;
            for (qsizetype i = 0; i < r.orders.size(); ++i) {
                Profile p = Profile::normal(u"P%1"_s.arg(i), u"https://sub.example/%1"_s.arg(i));
                p.id = i + 1;
                p.order = r.orders[i];
                stored.push_back(p);
            }
            ASSERT_TRUE(db.restore(stored, {}, {}, {}).result().isSuccess());
            db.close();
        }
        ASSERT_TRUE(s.run().error.isEmpty());
        EXPECT_EQ(s.written.testFlag(DbTable::profiles), r.written);
        Database db(s.dbPath);
        const auto after = db.profilesDao().all().result();
        ASSERT_TRUE(after.isSuccess());
        ASSERT_EQ(after.data->size(), r.orders.size());
        for (qsizetype i = 0; i < after.data->size(); ++i) EXPECT_EQ(after.data->at(i).order, i);
        db.close();
    }
}

TEST(GlobalStateInit, FirstRunDefaultsApplyOncePerStore) {
    Start s;
    s.run();
    EXPECT_TRUE(s.config.appSettingProps.autoLaunch);
    EXPECT_TRUE(s.config.appSettingProps.silentLaunch);
    EXPECT_TRUE(s.config.appSettingProps.autoRun);

    // The user turns run-at-login off; the next start leaves it off.
    Config changed = s.config;
    changed.appSettingProps.autoLaunch = false;
    QJsonObject keys = s.stored();
    keys[u"config"_s] = QString::fromStdString(pelko::json::dump(changed.toJson()).toStdString());
    s.store(keys);
    s.run();
    EXPECT_FALSE(s.config.appSettingProps.autoLaunch);
    EXPECT_TRUE(s.config.appSettingProps.autoRun);
}

TEST(GlobalStateInit, AMigrationThatCannotRestoreTheDatabaseWritesNoSettingsAndKeepsTheOldEngineSettings) {
    Start s;
    const QJsonObject before{{u"config"_s, text(kOldLayout)}, {u"clash_config"_s, text(R"({"mixed-port": 7899})")}};
    s.store(before);
    pelko::testing::TempDir dir;
    dir.write("blocker", "not a folder");
    const auto outcome = s.run(QString::fromStdString((dir.path() / "blocker" / "database.sqlite").string()));
    EXPECT_FALSE(outcome.error.isEmpty());
    const QJsonObject after = s.stored();
    EXPECT_FALSE(after.contains(u"version"_s));
    EXPECT_EQ(after.value(u"config"_s), before.value(u"config"_s));
    EXPECT_EQ(after.value(u"clash_config"_s), before.value(u"clash_config"_s));

    // The next start, with a working database, migrates the same data.
    s.run();
    EXPECT_EQ(s.config.patchClashConfig.mixedPort, 7899);
    EXPECT_FALSE(s.stored().contains(u"clash_config"_s));
}

TEST(GlobalStateOps, PendingTelemetryKeepsTheNewest200AndStartIsAPastStartTime) {
    Start s;
    Preferences prefs(s.storePath, std::make_shared<pelko::testing::MemorySecureStorage>());
    GlobalState::Deps deps;
    deps.preferences = &prefs;
    RecordingMessages messages;
    RecordingLanguages languages;
    GlobalState global(std::move(deps), messages, languages);
    for (int i = 0; i < 205; ++i) global.queueTelemetryEvent(Json{{"n", i}});
    ASSERT_EQ(global.pendingTelemetry().size(), 200);
    EXPECT_EQ(global.pendingTelemetry().first()["n"], 5);
    EXPECT_EQ(global.pendingTelemetry().last()["n"], 204);

    EXPECT_FALSE(global.isStart());
    global.startTime = QDateTime::currentDateTimeUtc().addSecs(-1);
    EXPECT_TRUE(global.isStart());
    global.startTime = QDateTime::currentDateTimeUtc().addSecs(60);
    EXPECT_FALSE(global.isStart());
}

// The writes of a migration, in order: the handler's rows, then the document
// and "version" in one write, and "clash_config" removed only once they are
// saved. A save that fails leaves neither, and the old engine settings stay.
TEST(MigrationOrder, TheDocumentAndTheVersionLandTogetherBeforeTheOldEngineSettingsGo) {
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved" : "save failed");
        Start s;
        s.store({{u"config"_s, text(kOldLayout)}, {u"clash_config"_s, text(R"({"mixed-port": 7899})")}});
        Preferences prefs(s.storePath, std::make_shared<pelko::testing::MemorySecureStorage>());
        Migration migration(prefs, [](Json settings) { return oldToNowTask(std::move(settings)); });
        QJsonObject duringHandler;
        auto task =
            migration.migrationIfNeeded(Json::parse(kOldLayout), [&](MigrationData data) -> QCoro::Task<Config> {
                duringHandler = s.stored();
                EXPECT_EQ(data.configMap->at("patchClashConfig").at("mixed-port"), 7899);
                // A folder where the store file goes: its next write cannot land.
                if (!saved) {
                    EXPECT_TRUE(QFile::remove(s.storePath));
                    EXPECT_TRUE(QDir().mkpath(s.storePath));
                }
                Config config;
                config.overrideDns = true;
                co_return config;
            });
        const Config config = awaitTask(task);
        EXPECT_TRUE(config.overrideDns);
        EXPECT_EQ(duringHandler.value(u"config"_s).toString(), text(kOldLayout));
        EXPECT_FALSE(duringHandler.contains(u"version"_s));
        EXPECT_TRUE(duringHandler.contains(u"clash_config"_s));
        EXPECT_EQ(migration.storedVersion(), 0);
        if (saved) {
            const QJsonObject after = s.stored();
            EXPECT_EQ(after.value(u"version"_s).toInt(), 1);
            EXPECT_TRUE(after.value(u"config"_s).toString().contains(u"\"overrideDns\":true"_s));
            EXPECT_FALSE(after.contains(u"clash_config"_s));
        } else {
            auto version = prefs.getVersion();
            EXPECT_EQ(awaitTask(version), 0);
            auto engine = prefs.getClashConfigMap();
            EXPECT_TRUE(awaitTask(engine).has_value());
            auto reading = prefs.getConfigMap();
            const auto document = awaitTask(reading);
            ASSERT_TRUE(document.has_value());
            EXPECT_TRUE(document->contains("proxiesStyle")) << "the old document stays whole";
            QDir(s.storePath).removeRecursively();
        }
    }
}

// Old data of two profiles, each with its file, and a script.
const char *kTwoProfiles = R"({
  "proxiesStyle": {"type": "list"},
  "scripts": [{"id": "s1", "label": "rewrite", "content": "function main(c) { return c }"}],
  "profiles": [{"id": "1001", "label": "Home", "autoUpdateDuration": 86400000000},
               {"id": "1002", "label": "Work", "autoUpdateDuration": 86400000000}],
  "currentProfileId": "1002"
})";

struct Killed {};

// What a home holds after the start: profile labels, the file of each profile,
// every file of the profiles and scripts folders, the current profile's label.
struct Migrated {
    QStringList labels;
    QStringList ownFiles;
    QStringList profileFiles;
    QStringList scriptFiles;
    QString current;
};

Migrated startOnOldData(bool killedAfterTheRows) {
    Start s;
    s.store({{u"config"_s, text(kTwoProfiles)}, {u"clash_config"_s, text(R"({"mixed-port": 7899})")}});
    const QString home = AppPath::instance().homeDirPath();
    writeProfileFile(home, u"1001"_s, "proxies: [home]\n");
    writeProfileFile(home, u"1002"_s, "proxies: [work]\n");
    if (killedAfterTheRows) {
        // The first start ends right after the rows are committed.
        Preferences prefs(s.storePath, std::make_shared<pelko::testing::MemorySecureStorage>());
        Database db(s.dbPath);
        Migration migration(prefs, [](Json settings) { return oldToNowTask(std::move(settings)); });
        auto configMap = prefs.getConfigMap();
        auto task = migration.migrationIfNeeded(awaitTask(configMap), [&db](MigrationData data) -> QCoro::Task<Config> {
            auto restoring = db.restore(data.profiles, data.scripts, data.rules, data.links);
            const Result<void> restored = co_await restoring;
            EXPECT_TRUE(restored.isSuccess()) << restored.message.toStdString();
            throw Killed{};
        });
        EXPECT_THROW(awaitTask(task), Killed);
        EXPECT_FALSE(s.stored().contains(u"version"_s));
    }
    const auto outcome = s.run();
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(s.config.patchClashConfig.mixedPort, 7899);
    EXPECT_FALSE(s.stored().contains(u"clash_config"_s));
    Migrated out;
    for (const Profile &p : s.profiles) {
        out.labels << p.label;
        QFile own(AppPath::instance().getProfilePath(QString::number(p.id)));
        out.ownFiles << (own.open(QIODevice::ReadOnly) ? QString::fromUtf8(own.readAll()) : u"<none>"_s);
        if (s.config.currentProfileId == p.id) out.current = p.label;
    }
    out.profileFiles = QDir(home + u"/profiles"_s).entryList(QDir::Files, QDir::Name);
    out.scriptFiles = QDir(home + u"/scripts"_s).entryList(QDir::Files, QDir::Name);
    return out;
}

// A start killed after the migration committed its rows and before it saved
// the settings that say so converts the same data again at the next start:
// what that start leaves is what one uninterrupted migration leaves, down to
// the ids and the files, not a second copy of every profile beside the first.
TEST(MigrationOrder, AMigrationKilledAfterItsRowsLeavesWhatOneRunLeaves) {
    const Migrated once = startOnOldData(false);
    EXPECT_EQ(once.labels, (QStringList{u"Home"_s, u"Work"_s}));
    EXPECT_EQ(once.ownFiles, (QStringList{u"proxies: [home]\n"_s, u"proxies: [work]\n"_s}));
    EXPECT_EQ(once.current, u"Work"_s);
    EXPECT_EQ(once.profileFiles.size(), 4);  // the old names stay beside the new ones
    EXPECT_EQ(once.scriptFiles.size(), 1);

    const Migrated again = startOnOldData(true);
    EXPECT_EQ(again.labels, once.labels);
    EXPECT_EQ(again.ownFiles, once.ownFiles);
    EXPECT_EQ(again.current, once.current);
    EXPECT_EQ(again.profileFiles, once.profileFiles);
    EXPECT_EQ(again.scriptFiles, once.scriptFiles);
}

}  // namespace
