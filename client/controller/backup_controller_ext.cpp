#include "controller/backup_controller_ext.h"

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/future_ext.h"
#include "models/preferences.h"
#include "common/task/store/backup_task.h"
#include "common/task/store/restore_task.h"
#include "common/task/store/shaking_profile_task.h"
#include "common/task/worker.h"
#include "controller/app_controller.h"
#include "controller/engine_file_delete.h"
#include "database/database.h"
#include "l10n/app_localizations.h"
#include "models/profile/profile_files.h"
#include "models/script.h"
#include "providers/state_container.h"

#include <QDir>
#include <QFuture>

#include <qcoro/qcorofuture.h>

#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The scripts as the store has them once its first read has finished; a
// failed read counts as none. Waits at most 10 s for that read.
QCoro::Task<QList<Script>> loadedScripts(AppController &c) {
    for (int i = 0; i < 500 && c.ref().scripts.state().isLoading; ++i) co_await sleepFor(std::chrono::milliseconds(20));
    const auto state = c.ref().scripts.state();
    co_return state.value.value_or(QList<Script>{});
}

QString localized(QString (AppLocalizations::*text)() const) {
    if (const auto current = AppLocalizations::current()) return (current.get()->*text)();
    return (AppLocalizations().*text)();
}

void throwIfFailed(const Result<void> &r) {
    if (!r.ok()) throw std::runtime_error(r.error().toStdString());
}

// An archive carries no password (an old one may, in clear; storing it moves
// it to secure storage): a target that is the one in force keeps its password.
std::optional<DAVProps> withPasswordInForce(std::optional<DAVProps> restored, const std::optional<DAVProps> &current) {
    if (restored && restored->password.isEmpty() && current && current->uri == restored->uri &&
        current->user == restored->user)
        restored->password = current->password;
    return restored;
}

// Every settings cell from the restored document, in a fixed order: the
// engine patch first, so the live update that the later cells trigger already
// sees the restored engine settings.
void replaceSettings(StateContainer &s, const Config &config) {
    s.config.patchClashConfigProvider.set(config.patchClashConfig);
    s.config.appSettingProvider.set(config.appSettingProps);
    s.config.currentProfileIdProvider.set(config.currentProfileId);
    s.config.davSettingProvider.set(withPasswordInForce(config.davProps, s.config.davSettingProvider.value()));
    s.config.themeSettingProvider.set(config.themeProps);
    s.config.windowSettingProvider.set(config.windowProps);
    s.config.vpnSettingProvider.set(config.vpnProps);
    s.config.proxiesStyleSettingProvider.set(config.proxiesStyleProps);
    s.config.overrideDnsProvider.set(config.overrideDns);
    s.config.networkSettingProvider.set(config.networkProps);
    s.config.hotKeyActionsProvider.set(makeShared<QList<HotKeyAction>>(config.hotKeyActions));
}

// Nothing of the home changes until every check has passed: the settings are
// read first, the staged files are placed with the old ones kept aside, and
// only a committed row set lets the old files go. A failed commit puts them back.
QCoro::Task<> restoreInto(AppController &c, Database &database, RestoreOption option) {
    const bool isOverride = c.ref().config.appSettingProvider.value().restoreStrategy == RestoreStrategy::override;
    const Result<StagedRestore> restored = co_await restoreTask();
    // The task says through its outcome how the unpacking went; a failure
    // without a text of its own is the general one.
    if (!restored.ok())
        throw std::runtime_error(
            (restored.error().isEmpty() ? localized(&AppLocalizations::restoreException) : restored.error())
                .toStdString());
    const MigrationData &data = restored->data;
    std::shared_ptr<StagedFiles> files = restored->files;
    std::optional<Config> settings;
    if (option != RestoreOption::onlyProfiles && data.configMap) {
        ConfigReadOutcome config = Config::fromJson(*data.configMap);
        if (!config.ok()) throw std::runtime_error(config.error.toStdString());
        settings = std::move(*config.value);
    }
    auto placing = pelko::task::runInWorker([files] { return files->place(); });
    throwIfFailed(co_await placing);
    const Result<void> committed =
        co_await database.restore(data.profiles, data.scripts, data.rules, data.links, isOverride);
    if (!committed.ok()) {
        auto undoing = pelko::task::runInWorker([files] { return files->putBack(); });
        if (const Result<void> undone = co_await undoing; !undone.ok())
            CommonPrint::instance().log(u"restore: the old profile files did not all come back: "_s + undone.error());
        throw std::runtime_error(committed.error().toStdString());
    }
    if (settings) replaceSettings(c.ref(), *settings);
}

}  // namespace

QCoro::Task<QString> BackupControllerExt::backup(AppController &c, Preferences &preferences, Database &database) {
    QStringList names;
    for (const Profile &profile : c.ref().profiles.value()) names << ProfileExtension::fileName(profile);
    for (const Script &script : co_await loadedScripts(c)) names << QString::number(script.id) + u".js"_s;
    Json settings = c.ref().currentConfig().toJson();
    settings["version"] = co_await preferences.getVersion();
    Database *db = &database;
    auto archiving = backupTask(std::move(settings), names, [db](QString target) { return db->backupTo(target); });
    const Result<QString> archive = co_await archiving;
    if (!archive.ok()) throw std::runtime_error(archive.error().toStdString());
    co_return archive.value();
}

QCoro::Task<> BackupControllerExt::restore(AppController &c, Database &database, RestoreOption option) {
    std::exception_ptr failure;
    try {
        co_await restoreInto(c, database, option);
    } catch (...) {
        failure = std::current_exception();
    }
    QDir(AppPath::instance().restoreDirPath()).removeRecursively();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> BackupControllerExt::shakingStore(AppController &c) {
    QList<qint64> profileIds;
    for (const Profile &profile : c.ref().profiles.value()) profileIds << profile.id;
    QList<qint64> scriptIds;
    for (const Script &script : co_await loadedScripts(c)) scriptIds << script.id;
    const QStringList stray = co_await shakingProfileTask(profileIds, scriptIds);
    if (stray.isEmpty()) co_return;
    std::vector<QCoro::Task<QString>> deletions;
    for (const QString &path : stray) deletions.push_back(EngineFileDelete::deleteFile(c, path));
    QString firstMessage;
    for (auto &deletion : deletions) {
        const QString message = co_await std::move(deletion);
        if (firstMessage.isEmpty()) firstMessage = message;
    }
    if (!firstMessage.isEmpty()) throw std::runtime_error(firstMessage.toStdString());
}
