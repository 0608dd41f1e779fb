#include "platform/services/linux/own_processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace OwnProcesses {

namespace {

QString procPath(qint64 pid, const QString &leaf) { return u"/proc/"_s + QString::number(pid) + u'/' + leaf; }

// The running program's file; the kernel marks a replaced one " (deleted)".
QString executableOf(qint64 pid) {
    QString target = QFile::symLinkTarget(procPath(pid, u"exe"_s));
    if (target.endsWith(u" (deleted)"_s)) target.chop(10);
    return target;
}

bool ownedByThisUser(qint64 pid) {
    struct stat st {};
    const QByteArray dir = procPath(pid, QString()).toLocal8Bit();
    return ::stat(dir.constData(), &st) == 0 && st.st_uid == ::geteuid();
}

// The parent's id from "pid (name) S ppid ..."; 0 when unreadable.
qint64 parentOf(qint64 pid) {
    QFile stat(procPath(pid, u"stat"_s));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

QSet<qint64> ancestorsOfThisProcess() {
    QSet<qint64> out;
    for (qint64 pid = parentOf(::getpid()); pid > 0 && !out.contains(pid); pid = parentOf(pid)) out.insert(pid);
    return out;
}

QString canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

bool belongsToHome(qint64 pid, const QString &home) {
    if (canonical(QFile::symLinkTarget(procPath(pid, u"cwd"_s))) == home) return true;
    QFile cmdline(procPath(pid, u"cmdline"_s));
    if (!cmdline.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> arguments = cmdline.readAll().split('\0');
    // The first is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (!arguments[i].isEmpty() && canonical(QString::fromLocal8Bit(arguments[i])) == home) return true;
    return false;
}

}  // namespace

QList<qint64> orphansOfHome(const QList<qint64> &pids, const QString &homeDir) {
    QList<qint64> out;
    const QString home = canonical(homeDir);
    if (home.isEmpty()) return out;
    // A process whose parent died is handed to init or to the nearest reaper
    // above that parent, which for a client of this user is an ancestor of
    // this process too; a live client holding its engine is neither.
    const QSet<qint64> ancestors = ancestorsOfThisProcess();
    for (const qint64 pid : pids) {
        if (!belongsToHome(pid, home)) continue;
        const qint64 parent = parentOf(pid);
        if (parent <= 1 || !alive(parent) || ancestors.contains(parent)) out.push_back(pid);
    }
    return out;
}

QList<qint64> runningProgram(const QString &programPath) {
    QList<qint64> out;
    const QString wanted = QFileInfo(programPath).canonicalFilePath();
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
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size()) return false;
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X';
}

}  // namespace OwnProcesses
