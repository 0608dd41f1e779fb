/*
 * Packs files into a ZIP through libzip and unpacks such a ZIP into an emptied folder. Writing
 * takes a list of entry names and file paths, which collectAllowedFiles can supply for one folder.
 * Reading runs in two passes over one open handle: the first judges names, links and declared
 * sizes and builds a plan, the second writes just what the plan holds. That order lets a bad entry
 * late in the archive refuse it before a byte is unpacked. The handles sit in unique_ptrs, so an
 * early return also releases them.
 */
#include "common/task/store/backup_archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <zip.h>

#include <sys/stat.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct ZipCloser {
    // zip_discard drops pending changes, whereas zip_close would write them out. A writeZipArchive
    // that gives up halfway therefore puts no half-filled archive on the disk.
    void operator()(zip_t *z) const {
        if (z != nullptr) zip_discard(z);
    }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t *f) const {
        if (f != nullptr) zip_fclose(f);
    }
};

QString zipError(zip_t *z) { return QString::fromUtf8(zip_strerror(z)); }

// When zip_open fails there is no handle to ask for a message, only the code. The text is copied
// before zip_error_fini, which may free it.
QString openError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// When stat fails, `mtime` keeps the caller's value. writeZipArchive passes 0 and then sets no
// time on the entry.
mode_t fileMode(const QString &path, time_t *mtime) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return S_IFREG | 0644;
    *mtime = st.st_mtime;
    return st.st_mode;
}

}  // namespace

Result<void> writeZipArchive(const QString &archivePath, const QList<ArchiveEntrySource> &entries) {
    int code = 0;
    ZipHandle zip(zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!zip) return Result<void>::error(u"cannot create the archive: "_s + openError(code));
    for (const ArchiveEntrySource &entry : entries) {
        const QByteArray file = QFile::encodeName(entry.filePath);
        // libzip reads the source only in zip_close, so a missing file is caught here, where the
        // message can still name its entry.
        if (!QFileInfo(entry.filePath).isFile())
            return Result<void>::error(u"cannot add "_s + entry.entryName + u": the file "_s + entry.filePath +
                                       u" does not exist"_s);
        zip_source_t *source = zip_source_file(zip.get(), file.constData(), 0, -1);
        if (source == nullptr)
            return Result<void>::error(u"cannot read "_s + entry.filePath + u": "_s + zipError(zip.get()));
        // On success the archive owns `source`; on failure it still belongs to this function and
        // has to be freed. With ZIP_FL_OVERWRITE a repeated entry name replaces the earlier entry
        // instead of failing.
        const zip_int64_t index =
            zip_file_add(zip.get(), entry.entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return Result<void>::error(u"cannot add "_s + entry.entryName + u": "_s + zipError(zip.get()));
        }
        time_t mtime = 0;
        const mode_t mode = fileMode(entry.filePath, &mtime);
        const auto i = zip_uint64_t(index);
        // Unix permissions and file type live in the upper 16 bits of the attributes: mode 0100600
        // is 0x8180 and is stored as 0x81800000. extractBackupArchive shifts them back to
        // recognise links.
        if (zip_set_file_compression(zip.get(), i, ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_external_attributes(zip.get(), i, 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode & 0xffff) << 16) != 0 ||
            (mtime != 0 && zip_file_set_mtime(zip.get(), i, mtime, 0) != 0))
            return Result<void>::error(u"cannot describe "_s + entry.entryName + u": "_s + zipError(zip.get()));
    }
    // The files are read, compressed and written here. A failed zip_close leaves the handle open,
    // so its error text can still be fetched and ZipCloser discards it; a successful one frees the
    // handle, which is why it must be released afterwards and not closed twice.
    if (zip_close(zip.get()) != 0) {
        const QString why = zipError(zip.get());
        QFile::remove(archivePath);
        return Result<void>::error(u"cannot write the archive: "_s + why);
    }
    (void)zip.release();  // closed
    // The archive holds the settings and the whole database.
    if (!QFile::setPermissions(archivePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        QFile::remove(archivePath);
        return Result<void>::error(u"cannot protect the archive "_s + archivePath);
    }
    return Result<void>::success();
}

// Only the base name is compared with `allowedNames`, while the entry name keeps the path below
// `root`: with prefix "profiles/", the file root/12.yaml becomes "profiles/12.yaml". A missing
// folder gives an empty list, not an error.
QList<ArchiveEntrySource> collectAllowedFiles(const QString &root, const QString &prefix,
                                              const QSet<QString> &allowedNames) {
    QList<ArchiveEntrySource> out;
    const QDir base(root);
    if (!base.exists()) return out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!allowedNames.contains(it.fileName())) continue;
        out.append({prefix + base.relativeFilePath(path), path});
    }
    return out;
}

namespace {

// The one place that decides which names an archive from outside may write.
const QRegularExpression &allowedEntry() {
    // Matched against the normalised name, so "profiles/12.yaml" passes while "profiles/x.yaml"
    // and "profiles/a/12.yaml" do not. A new kind of backup file needs its pattern added here, or
    // it is skipped on unpacking.
    static const QRegularExpression re(
        uR"(^(config\.json|database\.sqlite|profiles/[0-9]{1,20}\.yaml|scripts/[0-9]{1,20}\.js)$)"_s);
    return re;
}

// Normalises "." and ".." parts; none when the name is absolute or climbs out.
std::optional<QString> normalisedName(QString name) {
    // Backslashes are turned first so that the checks below see a single separator.
    // "scripts\.\7.js" becomes "scripts/7.js", "a/../config.json" becomes "config.json", and
    // "../x" or "C:/x" gives none.
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/') || (name.size() >= 2 && name[1] == u':')) return std::nullopt;
    QStringList parts;
    for (const QString &part : name.split(u'/')) {
        if (part.isEmpty() || part == u"."_s) continue;
        if (part == u".."_s) {
            if (parts.isEmpty()) return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return parts.join(u'/');
}

ExtractError refused(const QString &why) { return {ExtractError::Kind::refused, why}; }
ExtractError failed(const QString &why) { return {ExtractError::Kind::failed, why}; }

}  // namespace

Result<void> checkArchiveReadable(const QString &archivePath) {
    // QFileInfo reports size 0 for a missing file too, so that case also ends here.
    if (QFileInfo(archivePath).size() == 0) return Result<void>::error(u"the archive is empty"_s);
    int code = 0;
    ZipHandle zip(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!zip) return Result<void>::error(u"the archive cannot be read: "_s + openError(code));
    if (zip_get_num_entries(zip.get(), 0) <= 0) return Result<void>::error(u"the archive holds nothing"_s);
    return Result<void>::success();
}

Result<void, ExtractError> extractBackupArchive(const QString &archivePath, const QString &restoreDir,
                                                const ExtractLimits &limits) {
    int code = 0;
    // Opened before the restore folder is touched: an archive that cannot be opened leaves the
    // folder as it was.
    ZipHandle zip(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!zip) return failed(u"cannot open the archive: "_s + openError(code));

    // A restore folder left by an earlier run must not lend this archive files
    // it does not have.
    QDir dir(restoreDir);
    if (dir.exists() && !dir.removeRecursively()) return failed(u"cannot clear "_s + restoreDir);
    if (!QDir().mkpath(restoreDir)) return failed(u"cannot create "_s + restoreDir);
    // Taken after mkpath, because the canonical path of a missing folder is empty. Links in it are
    // resolved, as they are in `realParent` below, so the two can be compared.
    const QString root = QFileInfo(restoreDir).canonicalFilePath();

    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0) return failed(u"cannot read the archive: "_s + zipError(zip.get()));
    if (count > limits.maxEntries) return refused(u"too many entries"_s);

    // First pass: judge every name and size before anything is written.
    struct Planned {
        // Reading goes back to the entry by index, so two entries with the same name are not
        // confused.
        zip_uint64_t index;
        QString name;
        qint64 size;  // as the archive declares it
    };
    QList<Planned> planned;
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0)
            return failed(u"cannot read the archive: "_s + zipError(zip.get()));
        const QString raw = QString::fromUtf8(st.name);
        const auto name = normalisedName(raw);
        if (!name) return refused(u"entry leaves the restore folder: "_s + raw);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // The upper bits are a Unix mode only when the entry says it was made on Unix.
        if (zip_file_get_external_attributes(zip.get(), zip_uint64_t(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16))
            return refused(u"entry is a link: "_s + raw);
        // Placed after the checks above, so a link or a climbing name refuses the archive even if
        // its entry would be skipped. The raw name is tested for a trailing separator because
        // normalising drops it: a folder "config.json/" would otherwise pass as the file.
        if (raw.endsWith(u'/') || raw.endsWith(u'\\') || !allowedEntry().match(*name).hasMatch()) continue;
        if ((st.valid & ZIP_STAT_SIZE) == 0) return refused(u"entry without a size: "_s + raw);
        // The declared size is unsigned 64-bit and could turn negative in a qint64. Capping it at
        // one byte over the limit keeps it too large and the sum from overflowing: with a limit of
        // 536870912, a size of 2^63 counts as 536870913 and is refused.
        const qint64 size = qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(limits.maxTotalBytes) + 1));
        declared += size;
        if (declared > limits.maxTotalBytes) return refused(u"archive too large when unpacked"_s);
        planned.append({zip_uint64_t(i), *name, size});
    }

    const QStorageInfo disk(restoreDir);
    // An unknown amount of free space skips the check. With 100 MB declared and 64 MB to keep, 164
    // MB free is enough and 163 MB is not. The message rounds the need up and the free space down.
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() - declared < limits.keepFreeBytes)
        return failed(u"not enough free disk space to unpack the backup: %1 MB needed, %2 MB free"_s
                          .arg((declared + limits.keepFreeBytes + (1 << 20) - 1) >> 20)
                          .arg(disk.bytesAvailable() >> 20));

    // Second pass: write, counting the bytes that really come out, since the
    // sizes in the directory are the archive's own claim.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (const Planned &entry : planned) {
        const QString target = restoreDir + u'/' + entry.name;
        const QString parent = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(parent)) return failed(u"cannot create "_s + parent);
        // Resolved after mkpath, when the folder exists. The added "/" in the comparison keeps a
        // sibling such as "restore2" from passing as part of "restore".
        const QString realParent = QFileInfo(parent).canonicalFilePath();
        if (realParent != root && !realParent.startsWith(root + u'/'))
            return refused(u"entry leaves the restore folder: "_s + entry.name);
        // NewOnly below fails on an existing file, so this also lets a later entry with the same
        // normalised name replace the earlier one.
        QFile::remove(target);  // never write through a link left in place

        std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(zip.get(), entry.index, 0));
        if (!in) return failed(u"cannot read "_s + entry.name + u": "_s + zipError(zip.get()));
        QFile out(target);
        // Owner-only from its first moment, as every file of the client's.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return failed(u"cannot write "_s + target + u": "_s + out.errorString());
        qint64 written = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(in.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0)
                return failed(u"cannot read "_s + entry.name + u": "_s +
                              QString::fromUtf8(zip_file_strerror(in.get())));
            if (n == 0) break;
            // Counted before the write, so the block that exceeds the declared size does not reach
            // the file.
            written += n;
            // Within its declared size each entry stays within the totals checked above.
            if (written > entry.size) return refused(u"entry larger than it declares: "_s + entry.name);
            if (out.write(buffer.constData(), n) != n)
                return failed(u"cannot write "_s + target + u": "_s + out.errorString());
        }
        // Forces buffered bytes out while an error, such as a full disk, can still be reported;
        // the destructor would lose it.
        if (!out.flush()) return failed(u"cannot write "_s + target + u": "_s + out.errorString());
    }
    // Success does not mean that config.json was present: an archive holding only skipped entries
    // leaves the folder empty.
    return Result<void, ExtractError>::success();
}
