/*
 * Finds this user's other processes that run a given program, and can kill them, all through /proc
 * and signals. runningProgram filters the numeric entries by owner, executable and state; killAll
 * signals the pids it is given without looking at them again.
 */
#include "platform/linux/own_processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace OwnProcesses {

namespace {

QString procPath(qint64 pid, const QString &leaf) { return u"/proc/"_s + QString::number(pid) + u'/' + leaf; }

// The running program's file; the kernel marks a replaced one " (deleted)".
QString executableOf(qint64 pid) {
    // The chopped 10 characters are the length of " (deleted)", so a process started before its
    // file was replaced still matches the program's path.
    QString target = QFile::symLinkTarget(procPath(pid, u"exe"_s));
    if (target.endsWith(u" (deleted)"_s)) target.chop(10);
    return target;
}

bool ownedByThisUser(qint64 pid) {
    struct stat st {};
    const QByteArray dir = procPath(pid, QString()).toLocal8Bit();
    return ::stat(dir.constData(), &st) == 0 && st.st_uid == ::geteuid();
}

}  // namespace

QList<qint64> runningProgram(const QString &programPath) {
    QList<qint64> out;
    const QString wanted = QFileInfo(programPath).canonicalFilePath();
    // An empty path must stop here, or it would equal the empty link target of a process whose
    // executable cannot be read.
    if (wanted.isEmpty()) return out;
    const qint64 self = ::getpid();
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == self || !ownedByThisUser(pid)) continue;
        if (executableOf(pid) == wanted && alive(pid)) out.push_back(pid);
    }
    return out;
}

// Counts the signals that were delivered, not processes that have ended; a pid already gone adds
// nothing.
int killAll(const QList<qint64> &pids) {
    int killed = 0;
    for (const qint64 pid : pids)
        if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0) ++killed;
    return killed;
}

bool alive(qint64 pid) {
    QFile stat(procPath(pid, u"stat"_s));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    // "pid (name) S ...": the state follows the last closing parenthesis.
    const QByteArray line = stat.readAll();
    // The name may itself hold parentheses: in "42 (a) b) S 1" the last one is found, and the
    // state S sits two characters after it.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size()) return false;
    const char state = line.at(close + 2);
    // A zombie still has a /proc entry but no longer runs, so it counts as ended.
    return state != 'Z' && state != 'X';
}

}  // namespace OwnProcesses
