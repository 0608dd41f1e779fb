#include "controller/engine_file_delete.h"

#include "common/app_path.h"
#include "common/common_print.h"
#include "controller/app_controller.h"
#include "core/core_controller.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// The folder's real path, or empty when it does not exist.
QString realFolder(const QString &folder) {
    const QFileInfo info(folder);
    return info.isDir() ? info.canonicalFilePath() : QString();
}

// True when `absolute` lies strictly below `root` and every component between
// them is a real entry, no link: its real path is the root's real path
// followed by the same relative part.
bool insideWithoutLinks(const QString &absolute, const QString &root) {
    const QString realRoot = realFolder(root);
    if (realRoot.isEmpty()) return false;
    const QString relative = QDir(QDir::cleanPath(root)).relativeFilePath(absolute);
    if (relative.isEmpty() || relative == u"."_s || relative.startsWith(u".."_s) || QDir::isAbsolutePath(relative))
        return false;
    // Each step below the root must be a real entry: a link anywhere on the way
    // would make the engine act on what the link points at.
    QString walked = QDir::cleanPath(root);
    for (const QString &part : relative.split(u'/', Qt::SkipEmptyParts)) {
        walked += u'/' + part;
        if (QFileInfo(walked).isSymLink()) return false;
    }
    const QString real = QFileInfo(absolute).canonicalFilePath();
    return !real.isEmpty() && real == realRoot + u'/' + relative;
}

}  // namespace

std::optional<QString> EngineFileDelete::refusal(const QString &path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return u"not an absolute path"_s;
    const QString absolute = QDir::cleanPath(path);
    const AppPath &paths = AppPath::instance();
    for (const QString &root : {paths.profilesPath(), paths.getProvidersRootPath(), paths.scriptsDirPath()})
        if (insideWithoutLinks(absolute, root)) return std::nullopt;
    return u"outside the profile, provider and script folders, or reached through a link"_s;
}

QCoro::Task<QString> EngineFileDelete::deleteFile(AppController &c, QString path) {
    const QFileInfo info(path);
    if (QDir::isAbsolutePath(path) && !info.isSymLink() && !info.exists()) co_return QString();  // nothing there
    if (const auto refused = refusal(path)) {
        CommonPrint::instance().log(u"delete refused: "_s + *refused, LogLevel::warning);
        co_return *refused;
    }
    co_return co_await c.core().deleteFile(path);
}
