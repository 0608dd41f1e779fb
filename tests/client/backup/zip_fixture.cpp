/*
 * Builds zip archives through libzip, changes their declared sizes by patching header bytes, and
 * reads archives back as plain entries. writeZeroBomb uses writeZipFixture for a one-entry seed
 * archive and then copies that entry's compressed data under many names. rewriteDeclaredSizes
 * needs a finished archive on disk, since it finds its way from the end record back to each
 * header.
 */
#include "zip_fixture.h"

#include <QFile>

#include <zip.h>

#include <sys/stat.h>

bool writeZipFixture(const QString &path, const QList<ZipFixtureEntry> &entries) {
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (z == nullptr) return false;
    for (const ZipFixtureEntry &e : entries) {
        // libzip copies nothing: `entries` keeps the bytes alive until zip_close.
        zip_source_t *src = zip_source_buffer(z, e.content.constData(), zip_uint64_t(e.content.size()), 0);
        // Without ZIP_FL_OVERWRITE a name that is already in the archive is refused, so a
        // duplicate in `entries` makes the whole call answer false.
        const zip_int64_t i = zip_file_add(z, e.name.constData(), src, ZIP_FL_ENC_RAW);
        if (i < 0) {
            zip_discard(z);
            return false;
        }
        // The Unix mode, file type included, goes in the upper 16 bits of the attributes: a link
        // is 0xA1FF, stored as 0xA1FF0000. listZip shifts it back down.
        const mode_t mode = e.link ? (S_IFLNK | 0777) : (S_IFREG | 0644);
        zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
    }
    // libzip reads the sources and writes the file only here, so a write error shows up in this
    // result.
    return zip_close(z) == 0;
}

bool writeZeroBomb(const QString &path, const QList<ZipFixtureEntry> &extra, const QList<QByteArray> &names,
                   qint64 size) {
    const QString seedPath = path + QStringLiteral(".seed");
    const QByteArray zeros(size, '\0');
    if (!writeZipFixture(seedPath, {{"zeros", zeros}})) return false;
    int code = 0;
    zip_t *seed = zip_open(QFile::encodeName(seedPath).constData(), ZIP_RDONLY, &code);
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    bool ok = seed != nullptr && z != nullptr;
    for (const ZipFixtureEntry &e : extra) {
        if (!ok) break;
        zip_source_t *src = zip_source_buffer(z, e.content.constData(), zip_uint64_t(e.content.size()), 0);
        ok = zip_file_add(z, e.name.constData(), src, ZIP_FL_ENC_RAW) >= 0;
    }
    for (const QByteArray &name : names) {
        if (!ok) break;
        // Start 0 and length -1: the compressed data is copied as it is.
        zip_source_t *src = zip_source_zip(z, seed, 0, 0, 0, -1);
        ok = src != nullptr && zip_file_add(z, name.constData(), src, ZIP_FL_ENC_RAW) >= 0;
    }
    // The copied entries are read from `seed` during zip_close, so `seed` must stay open until
    // then. A successful close frees `z`; a failed one leaves it to be discarded below.
    ok = ok && zip_close(z) == 0;
    if (!ok && z != nullptr) zip_discard(z);
    if (seed != nullptr) zip_discard(seed);
    QFile::remove(seedPath);
    return ok;
}

namespace {
// The casts through quint8 stop a byte of 0x80 or more from being sign-extended where char is
// signed. Bytes 10 27 00 00 give 0x2710, which is 10000.
quint32 le32(const QByteArray &b, qsizetype at) {
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}
quint16 le16(const QByteArray &b, qsizetype at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }
void put32(QByteArray &b, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}
}  // namespace

bool rewriteDeclaredSizes(const QString &path, quint32 size) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray b = f.readAll();
    f.close();
    // The end record (no archive comment) gives the central directory.
    const qsizetype end = b.size() - 22;
    // The end record is 22 bytes long without a comment. A shorter file gives a negative `end`,
    // and an archive comment moves the signature away from it; both answer false.
    if (end < 0 || !b.mid(end).startsWith("PK\x05\x06")) return false;
    const int count = le16(b, end + 10);
    qsizetype at = le32(b, end + 16);
    for (int i = 0; i < count; ++i) {
        if (!b.mid(at).startsWith("PK\x01\x02")) return false;
        // Offset 24 of a central record is the unpacked size and offset 42 the place of its local
        // header, which has the same size at offset 22. Compressed sizes and checksums stay as
        // they were.
        put32(b, at + 24, size);
        const qsizetype local = le32(b, at + 42);
        if (!b.mid(local).startsWith("PK\x03\x04")) return false;
        put32(b, local + 22, size);
        // A central record is 46 fixed bytes plus its name, extra field and comment, so a 5-byte
        // name with neither of the others moves on by 51.
        at += 46 + le16(b, at + 28) + le16(b, at + 30) + le16(b, at + 32);
    }
    // The file is reopened for writing only after every header has matched, so a wrong signature
    // leaves it untouched.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(b) == b.size();
}

QList<ZipListedEntry> listZip(const QString &path) {
    QList<ZipListedEntry> out;
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (z == nullptr) return out;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        ZipListedEntry e;
        e.name = QString::fromUtf8(st.name);
        e.method = st.comp_method;
        e.mtime = st.mtime;
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        zip_file_get_external_attributes(z, zip_uint64_t(i), 0, &opsys, &attr);
        e.unixMode = attr >> 16;
        e.content.resize(qsizetype(st.size));
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (f != nullptr) {
            zip_fread(f, e.content.data(), st.size);
            zip_fclose(f);
        }
        out.append(e);
    }
    // Nothing was changed, so the archive is dropped without a write.
    zip_discard(z);
    return out;
}
