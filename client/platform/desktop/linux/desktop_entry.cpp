/*
 * Writes, reads and removes the desktop entry files that tie a URL scheme to the program and start
 * it at login. An executable path goes through quotedProgram() and execLine() to become an Exec
 * value; writeSchemeHandler() does this itself, while writeAutostart() takes a value that is
 * already finished. The autostart functions share one file name and keep no state, so a caller
 * must give writing, reading and removing the same directory.
 */
#include "platform/desktop/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace DesktopEntry {

// A line break cannot stand in a one-line entry value, so such a path gives none. Otherwise
// `/opt/a$b` first becomes `/opt/a\$b`, then `"/opt/a\\$b"` with the entry file's own escaping,
// and `50%` becomes `"50%%"`.
std::optional<QString> quotedProgram(const QString &executablePath) {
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
    return QString(u'"' + quoted + u'"');
}

// The field code is added after quoting, so its % is not doubled, and it stays outside the quotes,
// where the launcher replaces it with the link.
std::optional<QString> execLine(const QString &executablePath) {
    const auto program = quotedProgram(executablePath);
    if (!program) return std::nullopt;
    return QString(*program + u" %u"_s);
}

Result<void> writeSchemeHandler(const QString &dir, const QString &scheme, const QString &executablePath) {
    const auto exec = execLine(executablePath);
    if (!exec) return Result<void>::error(u"executable path cannot be written into a desktop entry"_s);
    if (!QDir().mkpath(dir)) return Result<void>::error(u"cannot create "_s + dir);
    const QString text = u"[Desktop Entry]\n"_s + u"Type=Application\n"_s + u"Name=Pelko VPN\n"_s + u"Exec="_s + *exec +
                         u"\n"_s + u"NoDisplay=true\n"_s + u"MimeType=x-scheme-handler/"_s + scheme + u";\n"_s;
    QSaveFile file(QDir(dir).filePath(u"pelkoclient-"_s + scheme + u".desktop"_s));
    if (!file.open(QIODevice::WriteOnly)) return Result<void>::error(file.errorString());
    // The result of write() need not be checked here: QSaveFile remembers a failed write and
    // commit() then returns false, leaving an earlier entry untouched.
    file.write(text.toUtf8());
    if (!file.commit()) return Result<void>::error(file.errorString());
    return Result<void>::success();
}

QString applicationsDir() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::home().filePath(u".local/share"_s);
    return QDir(base).filePath(u"applications"_s);
}

namespace {
constexpr qint64 kMaxEntryBytes = 64 * 1024;  // an entry is a few lines
const QString kAutostartFile = u"pelkoclient.desktop"_s;
}  // namespace

QString autostartDir() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) base = QDir::home().filePath(u".config"_s);
    return QDir(base).filePath(u"autostart"_s);
}

// `exec` is written as given, without quoting. A line break in it would end the value and let the
// rest be read as further keys.
Result<void> writeAutostart(const QString &dir, const QString &exec) {
    if (exec.contains(u'\n') || exec.contains(u'\r')) return Result<void>::error(u"exec value spans lines"_s);
    if (!QDir().mkpath(dir)) return Result<void>::error(u"cannot create "_s + dir);
    const QString text = u"[Desktop Entry]\n"_s + u"Type=Application\n"_s + u"Name=Pelko VPN\n"_s + u"Exec="_s + exec +
                         u"\n"_s + u"NoDisplay=true\n"_s + u"X-GNOME-Autostart-enabled=true\n"_s;
    QSaveFile file(QDir(dir).filePath(kAutostartFile));
    if (!file.open(QIODevice::WriteOnly)) return Result<void>::error(file.errorString());
    file.write(text.toUtf8());
    if (!file.commit()) return Result<void>::error(file.errorString());
    return Result<void>::success();
}

// Gives the Exec value as it stands in the file, escapes included, so it compares with what
// writeAutostart() was given, apart from outer spaces. Only the main group counts, and the last
// Exec in it wins.
std::optional<QString> autostartExec(const QString &dir) {
    QFile file(QDir(dir).filePath(kAutostartFile));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntryBytes) return std::nullopt;
    std::optional<QString> exec;
    bool inMain = false;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            inMain = line == u"[Desktop Entry]"_s;
            continue;
        }
        if (!inMain) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // A disabled entry counts as no autostart, even when its Exec line was read before.
        if (key == u"Hidden"_s && value == u"true"_s) return std::nullopt;
        if (key == u"X-GNOME-Autostart-enabled"_s && value == u"false"_s) return std::nullopt;
        if (key == u"Exec"_s) exec = value;
    }
    return exec;
}

Result<void> removeAutostart(const QString &dir) {
    QFile file(QDir(dir).filePath(kAutostartFile));
    // A file that is already absent is a success, so removing twice is harmless.
    if (!file.exists() || file.remove()) return Result<void>::success();
    return Result<void>::error(file.errorString());
}

}  // namespace DesktopEntry
