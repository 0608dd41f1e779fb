/*
 * Decides whether a program file may be run, and answers with its resolved path or a reason
 * against it. verifyTrustedProgram first has checkRootOwnedLocation resolve the path and check
 * ownership and write bits up to the root folder, and only then hashes the file at that resolved
 * path. The first failing step ends the check and its message is passed on.
 */
#include "platform/desktop/linux/trusted_program.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

Result<void> fail(QString why) { return Result<void>::error(std::move(why)); }

Result<void> checkOwner(const QString &path, bool mustBeFile) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // lstat does not follow links, so a link found here fails the type tests below.
    if (::lstat(native.constData(), &st) != 0) return fail(u"cannot read "_s + path);
    if (mustBeFile && !S_ISREG(st.st_mode)) return fail(path + u" is not a regular file"_s);
    if (!mustBeFile && !S_ISDIR(st.st_mode)) return fail(path + u" is not a folder"_s);
    if (st.st_uid != 0) return fail(path + u" does not belong to root"_s);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return fail(path + u" may be changed by others than root"_s);
    return Result<void>::success();
}

}  // namespace

Result<QString> checkRootOwnedLocation(const QString &path) {
    // Links resolved first: what is checked is what will run.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty()) return Result<QString>::error(path + u" does not exist"_s);
    if (auto file = checkOwner(real, true); file.isError()) return Result<QString>::error(file.message);
    QDir dir = QFileInfo(real).absoluteDir();
    // The root folder is checked as well before the loop ends: for /usr/lib/app/tool it visits
    // /usr/lib/app, /usr/lib, /usr and /.
    for (;;) {
        if (auto folder = checkOwner(dir.absolutePath(), false); folder.isError())
            return Result<QString>::error(folder.message);
        if (dir.isRoot()) break;
        dir.cdUp();
    }
    return Result<QString>::success(real);
}

Result<QString> verifyTrustedProgram(const QString &path, const QString &expectedSha256) {
    const Result<QString> real = checkRootOwnedLocation(path);
    if (real.isError()) return real;
    QFile file(*real);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QString>::error(u"cannot read "_s + path + u": "_s + file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return Result<QString>::error(u"cannot read "_s + path);
    const QString digest = QString::fromLatin1(hash.result().toHex());
    // toHex writes lower-case digits, so the expected value is lowered to match.
    if (digest != expectedSha256.toLower())
        return Result<QString>::error(path + u" is not the program of this build (SHA-256 "_s + digest + u')');
    return real;
}
