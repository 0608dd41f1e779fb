/*
 * Turns addresses, files and QR codes into stored profiles, and refreshes and deletes them later.
 * The adds share one path: addGuarded runs a coroutine that makes the profile under the busy flag,
 * and putMade stores the outcome through putProfile. Updates and deletes may overlap, since an
 * update waits for its download, so the update looks at the list again before it stores anything.
 * The current profile id is kept in step with the list at each of these steps.
 */
#include "controller/profile_controller_ext.h"

#include "common/app_path.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/detached_task.h"
#include "controller/file_picker.h"
#include "controller/app_controller.h"
#include "controller/common_controller_ext.h"
#include "controller/engine_file_delete.h"
#include "controller/setup_controller_ext.h"
#include "l10n/app_localizations.h"
#include "models/profile/profile_files.h"
#include "platform/preferences_store.h"
#include "providers/state_container.h"
#include "state/global_state.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Before any localization is loaded, a default-constructed one supplies the title.
QString addProfileTitle() {
    if (const auto current = AppLocalizations::current()) return current->addProfile();
    return AppLocalizations().addProfile();
}

// Turns an error Result into an exception, the form in which addGuarded's runner and
// updateProfile's catch take failures.
Profile valueOrThrow(const Result<Profile> &r) {
    if (!r.ok()) throw std::runtime_error(r.error().toStdString());
    return r.value();
}

// The coroutines below take everything by value and the lambdas that start
// them capture nothing a coroutine refers to: a capturing coroutine lambda
// reads its captures from the closure, which may be gone by then. Tasks whose
// arguments are temporaries are stored before they are awaited (GCC 12
// destroyed such a temporary function object twice: the add crashed).
QCoro::Task<> putMade(AppController *ctl, std::function<QCoro::Task<Profile>()> make,
                      std::shared_ptr<std::optional<Profile>> stored) {
    // When making the profile throws, neither the list nor `stored` is touched, and addGuarded
    // then yields none.
    const Profile profile = co_await make();
    ProfilesControllerExt::putProfile(*ctl, profile);
    *stored = profile;
}

QCoro::Task<Profile> downloaded(QString url, ProfileFileIo io) {
    co_return valueOrThrow(co_await ProfileExtension::update(Profile::normal({}, url), io));
}

// The file must carry its bytes, as they are dereferenced unchecked; addProfileFormFile returns
// early without them.
QCoro::Task<Profile> saved(PickedFile file, ProfileFileIo io) {
    co_return valueOrThrow(co_await ProfileExtension::saveFile(Profile::normal(file.name), *file.bytes, io));
}

// Runs the add under the profiles busy flag; the failure becomes the dialog
// titled "Add Profile" and nothing is stored. Yields the stored profile.
QCoro::Task<std::optional<Profile>> addGuarded(AppController &c, std::function<QCoro::Task<Profile>()> make) {
    AppController *ctl = &c;
    // The runner reports only a bool, so the profile travels back through this shared slot, which
    // the running coroutine co-owns.
    auto stored = std::make_shared<std::optional<Profile>>();
    // Stored before it is awaited: its arguments are temporaries.
    QCoro::Task<bool> running = CommonControllerExt::loadingRun(
        c, [ctl, make, stored]() { return putMade(ctl, make, stored); }, LoadingTag::profiles, false,
        addProfileTitle());
    (void)co_await std::move(running);
    co_return *stored;
}

}  // namespace

namespace ProfilesControllerExt {

void putProfile(AppController &c, const Profile &profile) {
    c.ref().profiles.put(profile);
    // With no current profile, adding 7 makes 7 current; adding 9 afterwards leaves 7 in place.
    if (!c.ref().config.currentProfileIdProvider.value()) c.ref().config.currentProfileIdProvider.set(profile.id);
}

QCoro::Task<> putAndApplyProfile(AppController &c, Profile profile) {
    c.ref().profiles.put(profile);
    // Set before the apply, which is handed no profile and so depends on the current id.
    c.ref().config.currentProfileIdProvider.set(profile.id);
    co_await SetupControllerExt::applyProfile(c, true);
}

QCoro::Task<> addProfileFormURL(AppController &c, QString url) {
    CommonControllerExt::toProfiles(c);
    const ProfileFileIo io = c.options().profileFiles;
    QCoro::Task<std::optional<Profile>> adding = addGuarded(c, [url, io]() { return downloaded(url, io); });
    (void)co_await std::move(adding);
}

QCoro::Task<> addProfileFromLink(AppController &c, QString url) {
    const ProfileFileIo io = c.options().profileFiles;
    QCoro::Task<std::optional<Profile>> adding = addGuarded(c, [url, io]() { return downloaded(url, io); });
    const std::optional<Profile> added = co_await std::move(adding);
    // Nothing is announced after a failure, which the dialog has already shown.
    if (added) c.global().showNotifier(AppLocalizations().addProfileFromLinkDone(ProfileExtension::addedName(*added)));
}

QCoro::Task<> addProfileFormFile(AppController &c, FilePicker &picker) {
    FilePicker *p = &picker;
    auto picking = CommonControllerExt::safeRun<std::optional<PickedFile>>(
        c, [p]() { return p->pickerFile(maxProfileFileBytes); });
    const std::optional<std::optional<PickedFile>> picked = co_await picking;
    // Three ways to have nothing to add: the guarded run gave no result, the dialog was cancelled,
    // or the file came without bytes. Each ends here, before the page changes.
    if (!picked || !*picked || !(*picked)->bytes) co_return;
    const PickedFile file = **picked;
    CommonControllerExt::toProfiles(c);
    const ProfileFileIo io = c.options().profileFiles;
    QCoro::Task<std::optional<Profile>> adding = addGuarded(c, [file, io]() { return saved(file, io); });
    (void)co_await std::move(adding);
}

QCoro::Task<> addProfileFormQrCode(AppController &c, FilePicker &picker) {
    FilePicker *p = &picker;
    auto reading = CommonControllerExt::safeRun<std::optional<QString>>(c, [p]() { return p->pickerConfigQRCode(); });
    const std::optional<std::optional<QString>> url = co_await reading;
    if (!url || !*url) co_return;
    // From here a scanned address is treated like a typed one, page change and error dialog
    // included.
    co_await addProfileFormURL(c, **url);
}

QCoro::Task<> updateProfile(AppController &c, Profile profile, bool showLoading) {
    const QString key = ProfileExtension::updatingKey(profile);
    if (showLoading) c.ref().view.isUpdatingProvider(key).set(true);
    // The exception is held rather than left to propagate, so that one line below lowers the flag
    // on success and failure alike.
    std::exception_ptr failure;
    try {
        const Profile updated = valueOrThrow(co_await ProfileExtension::update(profile, c.options().profileFiles));
        // A profile deleted while its download ran stays deleted.
        const QList<Profile> stored = c.ref().profiles.value();
        const bool kept =
            std::any_of(stored.cbegin(), stored.cend(), [&](const Profile &p) { return p.id == updated.id; });
        // put also stores profiles that are new to the list, so without this check it would bring
        // a deleted one back.
        if (kept) c.ref().profiles.put(updated);
        if (kept && updated.id == c.ref().config.currentProfileIdProvider.value())
            SetupControllerExt::applyProfileDebounce(c);
    } catch (...) {
        failure = std::current_exception();
    }
    c.ref().view.isUpdatingProvider(key).set(false);
    if (failure) std::rethrow_exception(failure);
}

AutoUpdateSettings autoUpdateSettingsFrom(const PreferencesStore &store) {
    AutoUpdateSettings settings;
    settings.enabled = store.getBool(u"sub_auto_update"_s).value_or(true);
    // The fallbacks apply only to an absent key; a stored false or 0 is kept as it is.
    settings.intervalDays = static_cast<int>(store.getInt(u"sub_update_interval_days"_s).value_or(3));
    return settings;
}

bool isDueForAutoUpdate(const Profile &profile, const AutoUpdateSettings &settings, const QDateTime &now) {
    // A profile without an address has nowhere to download from, whatever its own flag says.
    if (!profile.autoUpdate || profile.url.isEmpty()) return false;
    if (!profile.lastUpdateDate) return true;
    // With an interval of 3, a profile updated Monday at 10:00 is not yet due on Thursday at
    // exactly 10:00, but is a moment later.
    return profile.lastUpdateDate->addDays(settings.intervalDays) < now;
}

QCoro::Task<> autoUpdateProfiles(AppController &c, AutoUpdateSettings settings) {
    if (!settings.enabled) co_return;
    for (const Profile &profile : c.ref().profiles.value()) {
        // The clock is read anew for each profile, since the downloads before it may have taken a
        // while.
        if (!isDueForAutoUpdate(profile, settings, Clock::instance().now())) continue;
        QString error;
        try {
            co_await updateProfile(c, profile);
        } catch (const std::exception &e) {
            // The message is carried out of the handler and logged below; an exception with an
            // empty text leaves no line in the log.
            error = QString::fromStdString(e.what());
        } catch (...) {
            logCaught(u"profile auto-update"_s);
        }
        if (!error.isEmpty()) CommonPrint::instance().log(error, LogLevel::warning);
    }
}

QCoro::Task<> deleteProfile(AppController &c, qint64 id, std::function<QCoro::Task<>()> stop) {
    // Removed from the list first, so an update still downloading this profile finds it missing
    // and drops its result.
    c.ref().profiles.del(id);
    // Detached, so the deletion does not wait for the files; `c` has to outlive that task.
    runDetached(clearEffect(c, id));
    // Deleting a profile that is not current changes neither the selection nor the running proxy.
    if (c.ref().config.currentProfileIdProvider.value() != id) co_return;
    const QList<Profile> remaining = c.ref().profiles.value();
    if (!remaining.isEmpty()) {
        c.ref().config.currentProfileIdProvider.set(remaining.first().id);
        co_return;
    }
    // The id is cleared before the stop is awaited, so nothing that runs meanwhile sees the
    // deleted profile as current.
    c.ref().config.currentProfileIdProvider.set(std::nullopt);
    if (stop) co_await stop();
}

QCoro::Task<> clearEffect(AppController &c, qint64 id) {
    // Both paths derive from the decimal id alone, so this works after the profile has left the
    // list.
    const QString idText = QString::number(id);
    (void)co_await EngineFileDelete::deleteFile(c, AppPath::instance().getProfilePath(idText));
    (void)co_await EngineFileDelete::deleteFile(c, AppPath::instance().getProvidersDirPath(idText));
}

void reorder(AppController &c, const QList<Profile> &profiles) { c.ref().profiles.reorder(profiles); }

}  // namespace ProfilesControllerExt
