/*
 * Builds file paths by joining fixed names onto a per-user home folder, which is looked up afresh
 * on each request and not cached. Paths inside the home go through inHome and so through
 * homeDirPath, which means that merely asking for one, such as the database path, creates the home
 * folder. The home and its tmp folder are created here; the other subfolders are only named. The
 * executables' paths start from the running program's own folder and leave the home untouched.
 */
#include "common/app_path.h"

#include "common/utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

const QString appFolderName = u"PelkoClient"_s;

QString join(const QString &a, const QString &b) { return QDir(a).filePath(b); }

// Owner-only: the home holds tokens, node credentials and the engine configuration.
// Paths are also asked for inside background workers, hence the lock.
void ensurePrivateDir(const QString &path) {
    // Held through both mkpath and setPermissions, so a second thread asking for the same folder
    // waits until the mode has been applied.
    static QMutex mutex;
    static QStringList ensured;  // the standard folders move only in tests
    QMutexLocker lock(&mutex);
    // Both tests matter: a folder left by an earlier run still gets its permissions set once in
    // this process, and one deleted while the client runs is made again.
    if (ensured.contains(path) && QFileInfo::exists(path)) return;
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!ensured.contains(path)) ensured.append(path);
}

}  // namespace

AppPath &AppPath::instance() {
    static AppPath paths;
    return paths;
}

QString AppPath::homeDirPath() const {
    // Resolved on each call (a cheap environment read) so a test's temporary
    // home takes effect; the folder name does not depend on the binary name.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With no data location reported, the home becomes .local/share/PelkoClient under the user's
    // home directory.
    if (base.isEmpty()) base = join(QDir::homePath(), u".local/share"_s);
    const QString home = join(base, appFolderName);
    ensurePrivateDir(home);
    return home;
}

QString AppPath::inHome(const QString &name) const { return join(homeDirPath(), name); }

QString AppPath::databasePath() const { return inHome(u"database.sqlite"_s); }
QString AppPath::configFilePath() const { return inHome(u"config.yaml"_s); }
QString AppPath::profilesPath() const { return inHome(u"profiles"_s); }
QString AppPath::getProfilePath(const QString &id) const { return join(profilesPath(), id + u".yaml"_s); }
QString AppPath::getProvidersRootPath() const { return join(profilesPath(), u"providers"_s); }
QString AppPath::getProvidersDirPath(const QString &id) const { return join(getProvidersRootPath(), id); }
QString AppPath::scriptsDirPath() const { return inHome(u"scripts"_s); }
QString AppPath::getScriptPath(const QString &id) const { return join(scriptsDirPath(), id + u".js"_s); }
QString AppPath::backupFilePath() const { return inHome(u"backup.zip"_s); }
QString AppPath::restoreDirPath() const { return inHome(u"restore"_s); }
QString AppPath::sharedPreferencesPath() const { return inHome(u"shared_preferences.json"_s); }
QString AppPath::lockFilePath() const { return inHome(u"PelkoClient.lock"_s); }
QString AppPath::logsDirPath() const { return inHome(u"logs"_s); }

QString AppPath::tempDirPath() const {
    const QString dir = inHome(u"tmp"_s);
    ensurePrivateDir(dir);
    return dir;
}

QString AppPath::tempFilePath() const { return join(tempDirPath(), u"temp"_s + Utils::id()); }

QString AppPath::downloadDirPath() const {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return dir.isEmpty() ? QDir::homePath() : dir;
}

QString AppPath::executableDirPath() const {
    if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath();
    // Without an application object Qt cannot tell the program's folder, so the Linux link to the
    // running binary is resolved instead. The section call drops the last component:
    // /opt/x/bin/app gives /opt/x/bin.
    return QFileInfo(u"/proc/self/exe"_s).canonicalFilePath().section(u'/', 0, -2);
}

QString AppPath::executableExtension() const {
#if defined(Q_OS_WIN)
    return u".exe"_s;
#else
    return QString();
#endif
}

QString AppPath::corePath() const { return join(executableDirPath(), u"PelkoClientCore"_s + executableExtension()); }

QString AppPath::helperPath() const {
    return join(executableDirPath(), u"PelkoClientHelperService"_s + executableExtension());
}
