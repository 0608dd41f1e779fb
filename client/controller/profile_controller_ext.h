#pragma once

// Adding, storing, refreshing, deleting and reordering proxy profiles, keeping
// the profile list, the current profile id and the files on disk in step.

#include "models/profile/profile.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

class AppController;
class FilePicker;
class PreferencesStore;

namespace ProfilesControllerExt {

// The store's "sub_auto_update" (absent: on) and "sub_update_interval_days"
// (absent: 3).
struct AutoUpdateSettings {
    bool enabled = true;
    int intervalDays = 3;
};

// Reads the two settings; run off the UI thread (the store reads its file).
[[nodiscard]] AutoUpdateSettings autoUpdateSettingsFrom(const PreferencesStore &store);

QCoro::Task<> addProfileFormURL(AppController &c, QString url);
QCoro::Task<> addProfileFormFile(AppController &c, FilePicker &picker);
QCoro::Task<> addProfileFormQrCode(AppController &c, FilePicker &picker);
// An address a link brought, confirmed by the user: the window may show any
// page, so the page stays and the status line says what was added.
QCoro::Task<> addProfileFromLink(AppController &c, QString url);

// Stores the profile; it becomes current only when none is.
void putProfile(AppController &c, const Profile &profile);
// Stores the profile, makes it current and applies it again, forced.
QCoro::Task<> putAndApplyProfile(AppController &c, Profile profile);
// Downloads and stores the profile again; errors are thrown after the
// profile's updating flag has been lowered.
QCoro::Task<> updateProfile(AppController &c, Profile profile, bool showLoading = false);

// A subscription with automatic update on is due when it was never updated
// or its last update plus the interval lies strictly before `now`.
[[nodiscard]] bool isDueForAutoUpdate(const Profile &profile, const AutoUpdateSettings &settings, const QDateTime &now);
// Updates every due profile, one after another; a failure is logged and the
// next profile goes on.
QCoro::Task<> autoUpdateProfiles(AppController &c, AutoUpdateSettings settings);

// Removes the profile; the first remaining one becomes current, or with none
// left there is no current profile and the proxy stops (`stop`).
QCoro::Task<> deleteProfile(AppController &c, qint64 id, std::function<QCoro::Task<>()> stop = {});
// Deletes the profile's file and its providers folder through the engine.
QCoro::Task<> clearEffect(AppController &c, qint64 id);

void reorder(AppController &c, const QList<Profile> &profiles);

}  // namespace ProfilesControllerExt
