#pragma once

// The web engine's processes below this one, read from /proc: what a web
// page leaves running after it is gone.

#include <QDir>
#include <QFile>
#include <QStringList>

#include <unistd.h>

namespace pelko::testing {

inline int parentOf(const QString &pid) {
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold blanks; the fields after it do not.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields[1].toInt() : -1;
}

inline bool descendsFromUs(const QString &pid) {
    for (int at = pid.toInt(), hops = 0; at > 1 && hops < 64; ++hops) {
        at = parentOf(QString::number(at));
        if (at == ::getpid()) return true;
    }
    return false;
}

// Command lines of this process's descendants that hold `word`.
inline QStringList descendantsWith(const QByteArray &word) {
    QStringList found;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        (void)pid.toInt(&number);
        if (!number || !descendsFromUs(pid)) continue;
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = cmdline.readAll().replace('\0', ' ');
        if (line.contains(word)) found << QString::fromUtf8(line.left(160));
    }
    return found;
}

}  // namespace pelko::testing
