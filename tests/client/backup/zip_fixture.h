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

struct ZipListedEntry {
    QString name;
    QByteArray content;
    std::uint16_t method = 0;
    std::uint32_t unixMode = 0;
    qint64 mtime = 0;
};
QList<ZipListedEntry> listZip(const QString &path);
