#pragma once

// The WebDAV backup's upload step. The archive it sends is a temporary file
// holding the user's profiles and settings; it must not stay behind in the
// temporary folder once sent, nor when the upload failed.

#include "common/result.h"

#include <QString>

#include <QCoroTask>

class DAVClient;

// Uploads the archive at `archivePath` and deletes it on every path
// (success, failure, or the task being dropped half-way).
QCoro::Task<Result<bool>> uploadTemporaryBackup(DAVClient &client, QString archivePath);
