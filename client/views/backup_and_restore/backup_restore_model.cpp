/*
 * Turns the backup page's calls into detached coroutines and reports their progress through change
 * signals. Target, loading and page changes all lead to rebuild, which replaces or drops the
 * WebDAV client and starts a check tagged with the current epoch. A job takes _busy before it
 * starts, goes through run, or through pickAndRestore and then run, and gives _busy back there.
 * After a suspension these coroutines test a Lifetime token before touching members again, because
 * the model may be destroyed meanwhile.
 */
#include "views/backup_and_restore/backup_restore_model.h"

#include "common/common_print.h"
#include "common/dav_client/dav_client.h"
#include "common/detached_task.h"
#include "controller/app_controller.h"
#include "controller/common_controller_ext.h"
#include "controller/file_picker.h"
#include "l10n/app_localizations.h"
#include "l10n/intl/intl_lookup.h"
#include "providers/state_container.h"
#include "state/global_state.h"
#include "views/backup_and_restore/backup_jobs.h"
#include "views/backup_and_restore/webdav_form.h"

using namespace Qt::StringLiterals;

namespace {

QString strategyName(RestoreStrategy strategy) {
    const QString name = pelko::enumName(strategy);
    return l10n::messageForKey(strategy == RestoreStrategy::override ? u"Override"_s : u"Compatible"_s,
                               u"restoreStrategy_"_s + name);
}

}  // namespace

BackupRestoreModel::BackupRestoreModel(Deps deps, QObject *parent) : QObject(parent), _deps(deps) {
    ConfigCells &config = _deps.controller.ref().config;
    // A change of the stored target, the file name included, ends in a rebuild here, so the
    // methods that write the target need not call it.
    config.davSettingProvider.listen(this, [this](const std::optional<DAVProps> &, const std::optional<DAVProps> &) {
        Q_EMIT targetChanged();
        rebuild();
    });
    config.appSettingProvider.listen(this, [this](const AppSettingProps &before, const AppSettingProps &after) {
        if (before.restoreStrategy != after.restoreStrategy) Q_EMIT strategyChanged();
    });
    _deps.controller.ref().view.loadingProvider(LoadingTag::backup_restore).listen(this, [this](bool, bool) {
        Q_EMIT loadingChanged();
        // A job flips this flag at its start and end, so _client is replaced while the job runs;
        // the job keeps the client it captured.
        rebuild();
    });
}

BackupRestoreModel::~BackupRestoreModel() = default;

bool BackupRestoreModel::bound() const { return _deps.controller.ref().config.davSettingProvider.value().has_value(); }

QString BackupRestoreModel::user() const {
    const auto dav = _deps.controller.ref().config.davSettingProvider.value();
    return dav ? dav->user : QString();
}

QString BackupRestoreModel::fileName() const {
    const auto dav = _deps.controller.ref().config.davSettingProvider.value();
    return dav ? dav->fileName : QString();
}

bool BackupRestoreModel::loading() const {
    return _deps.controller.ref().view.loadingProvider(LoadingTag::backup_restore).value();
}

int BackupRestoreModel::strategy() const {
    return int(_deps.controller.ref().config.appSettingProvider.value().restoreStrategy);
}

QString BackupRestoreModel::strategyText() const { return strategyName(static_cast<RestoreStrategy>(strategy())); }

QStringList BackupRestoreModel::strategyTexts() {
    return {strategyName(RestoreStrategy::compatible), strategyName(RestoreStrategy::override)};
}

void BackupRestoreModel::pageShown() {
    // A count, not a flag: when a new page opens before the old one closes, it goes 1, 2, 1 and
    // the checks stay on.
    ++_pages;
    rebuild();
}

void BackupRestoreModel::pageHidden() {
    // A surplus hide must not reach -1, or the next show would bring the count to 0 and leave the
    // page without a client.
    if (_pages > 0) --_pages;
    rebuild();
}

void BackupRestoreModel::rebuild() {
    // Raised before the early return, so hiding the page or deleting the target also makes a
    // running check's answer stale.
    const quint64 epoch = ++_epoch;
    const auto dav = _deps.controller.ref().config.davSettingProvider.value();
    if (!dav || _pages == 0) {
        _client.reset();
        setConnectivity(Connectivity::None);
        return;
    }
    _client = std::make_shared<DAVClient>(*dav, _deps.timings);
    // Set before the check starts, since a QCoro task runs at once up to its first suspension and
    // a quick answer would be overwritten by Checking.
    setConnectivity(Connectivity::Checking);
    runDetached(check(_client, epoch));
}

QCoro::Task<> BackupRestoreModel::check(std::shared_ptr<DAVClient> client, quint64 epoch) {
    const Lifetime::Token life = _lifetime.token();
    const bool reachable = co_await client->pingCompleter();
    // The token comes first, as _epoch can be read only while the model lives. A check started as
    // epoch 4 finds 5 after another rebuild and drops its answer.
    if (life.ended() || epoch != _epoch) co_return;
    setConnectivity(reachable ? Connectivity::Reachable : Connectivity::Unreachable);
}

void BackupRestoreModel::setConnectivity(Connectivity value) {
    if (_connectivity == value) return;
    _connectivity = value;
    Q_EMIT connectivityChanged();
}

QVariantMap BackupRestoreModel::formTarget() const {
    const auto dav = _deps.controller.ref().config.davSettingProvider.value();
    if (!dav) return {};
    return {{u"uri"_s, dav->uri}, {u"user"_s, dav->user}, {u"password"_s, dav->password}};
}

QStringList BackupRestoreModel::check(const QString &address, const QString &account, const QString &password) {
    const webdav_form::Errors errors = webdav_form::check(address, account, password);
    return {errors.address, errors.account, errors.password};
}

bool BackupRestoreModel::saveTarget(const QString &address, const QString &account, const QString &password) {
    if (!webdav_form::check(address, account, password).ok()) return false;
    DAVProps dav;
    dav.uri = address;
    dav.user = account;
    dav.password = password;
    // A saved form starts over with the default file name.
    dav.fileName = u"backup.zip"_s;
    _deps.controller.ref().config.davSettingProvider.set(dav);
    return true;
}

void BackupRestoreModel::deleteTarget() { _deps.controller.ref().config.davSettingProvider.set(std::nullopt); }

void BackupRestoreModel::setFileName(const QString &name) {
    auto dav = _deps.controller.ref().config.davSettingProvider.value();
    if (!dav) return;
    dav->fileName = name;
    _deps.controller.ref().config.davSettingProvider.set(dav);
}

void BackupRestoreModel::setStrategy(int value) {
    // The upper bound counts on override having the highest value in the enum.
    if (value < 0 || value > int(RestoreStrategy::override)) return;
    _deps.controller.ref().config.appSettingProvider.update([value](AppSettingProps p) {
        p.restoreStrategy = static_cast<RestoreStrategy>(value);
        return p;
    });
}

bool BackupRestoreModel::backupOnLocal() {
    if (_busy) return false;
    // Taken before the task starts, so a second press is refused even before the loading flag
    // shows.
    _busy = true;
    const backup_jobs::Stores stores{_deps.controller, _deps.database, _deps.preferences};
    FilePicker *picker = &_deps.picker;
    // The job captures the stores and the picker, not the model, so it does not depend on this
    // object staying alive.
    runDetached(run(false, [stores, picker] { return backup_jobs::backupOnLocal(stores, *picker); }));
    return true;
}

bool BackupRestoreModel::backupOnWebDAV() {
    // _client is empty without a target or while no page is shown, so the job is refused then too.
    if (_busy || !_client) return false;
    _busy = true;
    // Kept apart from _client, which the rebuild at the job's start replaces; cancel has to reach
    // the client that does the transfer.
    setJobClient(_client);
    const backup_jobs::Stores stores{_deps.controller, _deps.database, _deps.preferences};
    runDetached(run(false, [stores, client = _client] { return backup_jobs::backupOnWebDAV(stores, client); }));
    return true;
}

bool BackupRestoreModel::restoreOnLocal(int option) {
    if (_busy || option < 0 || option > int(RestoreOption::onlyProfiles)) return false;
    _busy = true;
    runDetached(pickAndRestore(static_cast<RestoreOption>(option)));
    return true;
}

bool BackupRestoreModel::restoreOnWebDAV(int option) {
    if (_busy || !_client || option < 0 || option > int(RestoreOption::onlyProfiles)) return false;
    _busy = true;
    setJobClient(_client);
    const backup_jobs::Stores stores{_deps.controller, _deps.database, _deps.preferences};
    const auto chosen = static_cast<RestoreOption>(option);
    runDetached(
        run(true, [stores, client = _client, chosen] { return backup_jobs::restoreOnWebDAV(stores, client, chosen); }));
    return true;
}

void BackupRestoreModel::cancel() {
    // Only asks the transfer to stop; _busy and _jobClient stay set until run sees the job end.
    if (_jobClient) _jobClient->cancel();
}

void BackupRestoreModel::setJobClient(std::shared_ptr<DAVClient> client) {
    // Local jobs also end with a call for nullptr, which stops here without a signal.
    if (_jobClient == client) return;
    _jobClient = std::move(client);
    Q_EMIT cancellableChanged();
}

QCoro::Task<> BackupRestoreModel::pickAndRestore(RestoreOption option) {
    const Lifetime::Token life = _lifetime.token();
    std::optional<PickedFile> picked;
    QString failure;
    try {
        picked = co_await _deps.picker.pickerFile(std::nullopt);
    } catch (const std::exception &e) {
        // The dialog itself failed: nothing was chosen, nothing is restored,
        // and the user is told why nothing opened.
        failure = QString::fromUtf8(e.what());
        CommonPrint::instance().log(u"restore: file dialog failed: "_s + failure, LogLevel::warning);
        picked.reset();
    }
    if (life.ended()) co_return;
    if (!failure.isEmpty()) {
        MessageRequest message;
        message.title = AppLocalizations().restore();
        message.message = failure;
        // Detached, so an open message does not hold back the release of _busy below.
        runDetached(_deps.controller.global().showMessage(std::move(message)));
    }
    if (!picked || picked->path.isEmpty()) {
        // run, which otherwise clears _busy, is never reached on this path.
        _busy = false;
        co_return;
    }
    const backup_jobs::Stores stores{_deps.controller, _deps.database, _deps.preferences};
    auto restoring = run(
        true, [stores, source = picked->path, option] { return backup_jobs::restoreOnLocal(stores, source, option); });
    co_await std::move(restoring);
}

QCoro::Task<> BackupRestoreModel::run(bool restore, std::function<QCoro::Task<bool>()> job) {
    const Lifetime::Token life = _lifetime.token();
    AppController &c = _deps.controller;
    const AppLocalizations texts;
    const QString title = restore ? texts.restore() : texts.backup();
    // Carries the job's own answer past loadingRun, whose result is kept separately in ran.
    auto succeeded = std::make_shared<bool>(false);
    // This lambda is a coroutine that reads job and succeeded from its closure, so the function
    // object moved into loadingRun must live until it finishes.
    std::function<QCoro::Task<>()> operation = [job, succeeded]() -> QCoro::Task<> {
        auto running = job();
        *succeeded = co_await std::move(running);
    };
    auto guarded = CommonControllerExt::loadingRun(c, std::move(operation), LoadingTag::backup_restore, false, title);
    const bool ran = co_await std::move(guarded);
    if (life.ended()) co_return;
    // Released before the outcome is looked at, so a failed or cancelled job frees the page as
    // well.
    _busy = false;
    setJobClient(nullptr);
    if (!ran || !*succeeded) co_return;
    MessageRequest message;
    message.title = title;
    message.message = restore ? texts.restoreSuccess() : texts.backupSuccess();
    runDetached(c.global().showMessage(std::move(message)));
}

#include "moc_backup_restore_model.cpp"
