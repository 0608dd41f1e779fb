#include "common/task/store/restore_task.h"

#include "common/app_path.h"
#include "common/file_ext.h"
#include "common/task/worker.h"
#include "database/profiles_dao.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"
#include "l10n/app_localizations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

QString invalidBackupFile() {
    if (const auto current = AppLocalizations::current()) return current->invalidBackupFile();
    return AppLocalizations().invalidBackupFile();
}

// config.json is small; a bigger one is no settings file of this client.
constexpr qint64 maxSettingsBytes = 16 << 20;

// The largest single value a row of the archive's database may hold (a
// profile's selections, a subscription's information): far beyond a real one.
constexpr int maxArchiveValueBytes = 16 << 20;

Result<std::optional<Json>> readSettings(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<std::optional<Json>>::error(u"cannot read config.json: "_s + file.errorString());
    if (file.size() > maxSettingsBytes) return Result<std::optional<Json>>::error(u"config.json is too large"_s);
    auto parsed = pelko::json::parse(file.readAll());
    if (!parsed.value) return Result<std::optional<Json>>::error(u"config.json is not JSON: "_s + parsed.error);
    Json value = std::move(*parsed.value);
    if (value.is_null()) return Result<std::optional<Json>>::success(std::nullopt);
    if (!value.is_object()) return Result<std::optional<Json>>::error(u"config.json holds no settings object"_s);
    return Result<std::optional<Json>>::success(std::move(value));
}

// The first part of `target` below the home that is a link, as the home shows it.
QString linkOutOfHome(const QString &home, const QString &target) {
    const QString relative = QDir(home).relativeFilePath(target);
    QString path = home;
    for (const QString &part : relative.split(u'/', Qt::SkipEmptyParts)) {
        path = QDir(path).filePath(part);
        if (QFileInfo(path).isSymLink()) break;
    }
    return path + u" is a link that leads out of the client's folder; nothing was restored"_s;
}

Result<qint64> versionOf(const std::optional<Json> &settings) {
    if (!settings) return Result<qint64>::success(0);
    const auto it = settings->find("version");
    if (it == settings->end() || it->is_null()) return Result<qint64>::success(0);
    if (!it->is_number_integer()) return Result<qint64>::error(u"the version in config.json is no integer"_s);
    return Result<qint64>::success(it->get<qint64>());
}

}  // namespace

QString _getProfilePath(const QString &root, const QString &id) {
    return QDir(root).filePath(u"profiles/"_s + id + u".yaml"_s);
}

QString _getScriptPath(const QString &root, const QString &id) {
    return QDir(root).filePath(u"scripts/"_s + id + u".js"_s);
}

Result<MigrationData> readArchiveDatabase(const QString &path) {
    try {
        // Immutable and read-only: the copy is never written, SQLite makes no
        // journal files beside it, and a database in WAL mode reads as its main file.
        const std::string uri = QByteArray(QUrl::fromLocalFile(path).toEncoded() + "?immutable=1").toStdString();
        SQLite::Database db(uri, SQLite::OPEN_READONLY | SQLite::OPEN_URI);
        sqlite3 *handle = db.getHandle();
        // A crafted file must not reach past its own pages through its schema.
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        db.exec("PRAGMA query_only = 1");
        // Whatever expression of the archive's schema the check or a read
        // evaluates, no value it makes may grow past what a real row holds.
        sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, maxArchiveValueBytes);

        // A generated column is computed at every read, by an expression the
        // archive chose; this client's tables have none, so a table that does
        // is refused before anything reads a row.
        SQLite::Statement generated(db, "SELECT count(*) FROM sqlite_master AS t, pragma_table_xinfo(t.name) AS c "
                                        "WHERE t.type = 'table' AND c.hidden IN (2, 3)");
        if (!generated.executeStep() || generated.getColumn(0).getInt() != 0)
            return Result<MigrationData>::error(u"the backup's database is not of this client's schema"_s);

        SQLite::Statement check(db, "PRAGMA quick_check");
        if (!check.executeStep() || check.getColumn(0).getString() != "ok")
            return Result<MigrationData>::error(u"the backup's database is damaged"_s);
        SQLite::Statement version(db, "PRAGMA user_version");
        if (!version.executeStep() || version.getColumn(0).getInt() != 1)
            return Result<MigrationData>::error(u"the backup's database has an unknown schema version"_s);
        SQLite::Statement tables(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                     "('profiles', 'scripts', 'rules', 'profile_rule_mapping')");
        if (!tables.executeStep() || tables.getColumn(0).getInt() != 4)
            return Result<MigrationData>::error(u"the backup's database lacks tables of this client"_s);

        MigrationData rows;
        rows.profiles = ProfilesDao::all(db);
        rows.scripts = ScriptsDao::all(db);
        rows.rules = RulesDao::allRules(db);
        rows.links = RulesDao::allLinks(db);
        return Result<MigrationData>::success(std::move(rows));
    } catch (const std::exception &e) {
        return Result<MigrationData>::error(u"cannot read the backup's database: "_s + QString::fromUtf8(e.what()));
    }
}

namespace {

// Below the restore folder: where the old layout's conversion writes its files.
QString convertedRoot(const QString &restoreDir) { return QDir(restoreDir).filePath(u"converted"_s); }

// Every profile and script file the conversion wrote, bound for the same place in the home.
void stageConverted(StagedFiles &files, const QString &root, const QString &home, const MigrationData &data) {
    for (const Profile &profile : data.profiles) {
        const QString name = QString::number(profile.id);
        if (QFileInfo(_getProfilePath(root, name)).isFile())
            files.add(_getProfilePath(root, name), _getProfilePath(home, name));
    }
    for (const Script &script : data.scripts) {
        const QString name = QString::number(script.id);
        if (QFileInfo(_getScriptPath(root, name)).isFile())
            files.add(_getScriptPath(root, name), _getScriptPath(home, name));
    }
}

Result<StagedRestore> readBackup(const QString &archive, const QString &restoreDir, const QString &home,
                                 const ExtractLimits &limits, std::shared_ptr<StagedFiles> files) {
    using Out = Result<StagedRestore>;
    const auto unpacked = extractBackupArchive(archive, restoreDir, limits);
    if (!unpacked && unpacked.error().kind == ExtractError::Kind::refused) return Out::error(invalidBackupFile());
    if (!unpacked) return Out::error(unpacked.error().message);

    const QString settingsPath = QDir(restoreDir).filePath(u"config.json"_s);
    if (!QFileInfo(settingsPath).isFile()) return Out::error(invalidBackupFile());
    auto settings = readSettings(settingsPath);
    if (settings.isError()) return Out::error(settings.message);
    const auto version = versionOf(*settings);
    if (version.isError()) return Out::error(version.message);

    if (*version == 0 && *settings) {
        const QString root = convertedRoot(restoreDir);
        auto converted = _oldToNowTask(**settings, restoreDir, root);
        if (converted.isError()) return Out::error(converted.message);
        stageConverted(*files, root, home, *converted);
        return Out::success({std::move(*converted.data), std::move(files)});
    }

    const QString databasePath = QDir(restoreDir).filePath(u"database.sqlite"_s);
    if (!QFileInfo(databasePath).isFile()) {
        MigrationData settingsOnly;
        settingsOnly.configMap = *settings;
        return Out::success({std::move(settingsOnly), std::move(files)});
    }
    auto rows = readArchiveDatabase(databasePath);
    if (rows.isError()) return Out::error(rows.message);
    MigrationData out = std::move(*rows.data);
    out.configMap = *settings;

    // A file the archive lacks is not staged: the target keeps what it had.
    auto stage = [&](const QString &from, const QString &to) -> Result<void> {
        if (!FileSystemEntityExt::isInside(restoreDir, from)) return Result<void>::error(invalidBackupFile());
        // The archive is fine; the home is not as this client made it.
        if (!FileSystemEntityExt::isInside(home, to)) return Result<void>::error(linkOutOfHome(home, to));
        if (QFileInfo(from).isFile()) files->add(from, to);
        return Result<void>::success();
    };
    for (const Profile &profile : std::as_const(out.profiles)) {
        const QString name = QString::number(profile.id);
        if (auto c = stage(_getProfilePath(restoreDir, name), _getProfilePath(home, name)); !c)
            return Out::error(c.message);
    }
    for (const Script &script : std::as_const(out.scripts)) {
        const QString name = QString::number(script.id);
        if (auto c = stage(_getScriptPath(restoreDir, name), _getScriptPath(home, name)); !c)
            return Out::error(c.message);
    }
    return Out::success({std::move(out), std::move(files)});
}

}  // namespace

Result<StagedRestore> _restoreTask(const QString &archive, const QString &restoreDir, const QString &home,
                                   const ExtractLimits &limits) {
    // The unpacked archive (settings, profiles, a database) must not stay in
    // the home, after a failure least of all: the staged files own the folder.
    auto files = std::make_shared<StagedFiles>(restoreDir);
    return readBackup(archive, restoreDir, home, limits, std::move(files));
}

QCoro::Task<Result<StagedRestore>> restoreTask() {
    const AppPath &paths = AppPath::instance();
    auto job =
        pelko::task::runInWorker([archive = paths.backupFilePath(), restoreDir = paths.restoreDirPath(),
                                  home = paths.homeDirPath()] { return _restoreTask(archive, restoreDir, home); });
    co_return co_await job;
}
