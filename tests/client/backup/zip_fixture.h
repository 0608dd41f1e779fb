#pragma once

// Archives made by hand for the tests, with any entry name, kind or size,
// and a reader that lists what an archive holds.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

struct ZipFixtureEntry {
    QByteArray name;
    QByteArray content;
    bool link = false;  // a Unix symbolic link whose target is the content
};

// False when the archive cannot be written.
bool writeZipFixture(const QString &path, const QList<ZipFixtureEntry> &entries);

// A zip bomb: every name holds `size` zero bytes, compressed once and stored
// raw under each name, so the archive stays about size / 1000 per entry.
// `extra` entries come first.
bool writeZeroBomb(const QString &path, const QList<ZipFixtureEntry> &extra, const QList<QByteArray> &names,
                   qint64 size);

// Makes every entry of the archive claim `size` bytes unpacked, in the local
// headers and in the central directory alike, whatever its data holds.
bool rewriteDeclaredSizes(const QString &path, quint32 size);

struct ZipListedEntry {
    QString name;
    QByteArray content;
    std::uint16_t method = 0;
    std::uint32_t unixMode = 0;
    qint64 mtime = 0;
};
QList<ZipListedEntry> listZip(const QString &path);
