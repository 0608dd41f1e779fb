#pragma once

// The four jobs of the backup page, each run under the page's guarded runner:
// true when the user should hear of success, false when the user backed out
// (a cancelled save dialog, an empty archive path, a WebDAV transfer the user
// cancelled); a failure is thrown with the text the user sees.
//
// Every restore reads the home's "backup.zip". A local restore first removes
// whatever an earlier one left there, so a failed copy can never restore an
// old archive in its place; a WebDAV download replaces it only with an
// archive that arrived whole and reads as one, and fails otherwise. After
// the rows are restored, the current profile is settled as a deletion would:
// a current profile the restore removed gives way to the first one left, or
// to none with the proxy stopped.

#include "enum/enums.h"

#include <QString>

#include <memory>

#include <QCoroTask>

class AppController;
class DAVClient;
class Database;
class FilePicker;
class Preferences;

namespace backup_jobs {

// What every job works on; all outlive the jobs (they live as long as the
// application).
struct Stores {
    AppController &controller;
    Database &database;
    Preferences &preferences;
};

// Builds the archive and lets the user save it; the scratch archive is gone
// afterwards, also when the dialog was cancelled.
QCoro::Task<bool> backupOnLocal(Stores stores, FilePicker &picker);
// Builds the archive and replaces the server's copy with it.
QCoro::Task<bool> backupOnWebDAV(Stores stores, std::shared_ptr<DAVClient> client);
// Copies the chosen file into place and restores it; a source that is gone
// fails before anything is replaced.
QCoro::Task<bool> restoreOnLocal(Stores stores, QString source, RestoreOption option);
// Downloads the server's archive into place and restores it; a download that
// fails, is empty or is no archive keeps the archive in place.
QCoro::Task<bool> restoreOnWebDAV(Stores stores, std::shared_ptr<DAVClient> client, RestoreOption option);

}  // namespace backup_jobs
