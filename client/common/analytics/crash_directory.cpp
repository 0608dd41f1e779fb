/*
 * Builds the crash folder's path without checking for or creating it.
 */
#include "common/analytics/crash_directory.h"

#include "common/app_path.h"

#include <QDir>

QString crashDirectoryPath() { return QDir(AppPath::instance().homeDirPath()).filePath(QStringLiteral("crashes")); }
