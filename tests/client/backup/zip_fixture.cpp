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
        const zip_int64_t i = zip_file_add(z, e.name.constData(), src, ZIP_FL_ENC_RAW);
        if (i < 0) {
            zip_discard(z);
            return false;
        }
        const mode_t mode = e.link ? (S_IFLNK | 0777) : (S_IFREG | 0644);
        zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16);
    }
    return zip_close(z) == 0;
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
    zip_discard(z);
    return out;
}
