#pragma once

// Finds the files of the profile, provider and script folders that belong to
// no current profile or script. It deletes nothing: the caller has the engine
// delete what it found.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

// Runs in a background worker; the paths come in the order found.
QCoro::Task<QStringList> shakingProfileTask(QList<qint64> profileIds, QList<qint64> scriptIds);

// The worker's body, on the application's folders.
QStringList _shakingProfileTask(const QSet<qint64> &profileIds, const QSet<qint64> &scriptIds);

// Appends the direct files of `dir` whose name without its last extension is
// no id of `ids`. Folders and links to folders are neither reported nor entered.
void scanDirectory(const QString &dir, const QSet<qint64> &ids, QStringList &result);
