/*
 * Writes a desktop entry that registers an executable as the handler of a URL scheme.
 * writeSchemeHandler gets the escaped command from execLine before it touches the disk, so a path
 * that cannot be expressed leaves no folder or file behind.
 */
#include "platform/desktop_entry.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace DesktopEntry {

// Escapes in two passes whose order matters: quoting first, then doubling every backslash,
// including those just added. For example, /opt/a$b becomes /opt/a\$b and then /opt/a\\$b, while
// 50% becomes 50%%.
std::optional<QString> execLine(const QString &executablePath) {
    // A line break would end the Exec line early and turn the rest of the path into another line
    // of the entry.
    if (executablePath.contains(u'\n') || executablePath.contains(u'\r')) return std::nullopt;
    // Inside the quotes, ", `, $ and \ take a backslash; % is doubled as a
    // field code would be read otherwise.
    QString quoted;
    for (const QChar c : executablePath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    // The entry file itself reads a backslash as an escape: write each twice.
    quoted.replace(u"\\"_s, u"\\\\"_s);
    // The %u stays outside the quotes so that the launcher replaces it with the URL.
    return u'"' + quoted + u"\" %u"_s;
}

Result<void> writeSchemeHandler(const QString &dir, const QString &scheme, const QString &executablePath) {
    const auto exec = execLine(executablePath);
    if (!exec) return Result<void>::error(u"executable path cannot be written into a desktop entry"_s);
    if (!QDir().mkpath(dir)) return Result<void>::error(u"cannot create "_s + dir);
    const QString text = u"[Desktop Entry]\n"_s + u"Type=Application\n"_s + u"Name=Pelko VPN\n"_s + u"Exec="_s + *exec +
                         u"\n"_s + u"NoDisplay=true\n"_s + u"MimeType=x-scheme-handler/"_s + scheme + u";\n"_s;
    // The scheme is part of the file name, so each scheme has its own entry and a repeated call
    // replaces it.
    QSaveFile file(QDir(dir).filePath(u"pelkoclient-"_s + scheme + u".desktop"_s));
    if (!file.open(QIODevice::WriteOnly)) return Result<void>::error(file.errorString());
    file.write(text.toUtf8());
    if (!file.commit()) return Result<void>::error(file.errorString());
    return Result<void>::success();
}

QString applicationsDir() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::home().filePath(u".local/share"_s);
    return QDir(base).filePath(u"applications"_s);
}

}  // namespace DesktopEntry
