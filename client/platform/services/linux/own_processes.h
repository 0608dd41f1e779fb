#pragma once

// Processes of this user that run one given program, found by the program
// file each process executes (never by its name: another program of the same
// name elsewhere is not ours to end).

#include <QList>
#include <QString>

namespace OwnProcesses {

// The ids of the processes, other than this one, whose executable is
// `programPath` (after resolving links) and whose owner is this process's
// user. A program file replaced while it ran still counts as that path.
[[nodiscard]] QList<qint64> runningProgram(const QString &programPath);

// Of `pids`, those that belong to the client home `homeDir` (their working
// directory, or one of their arguments, is that folder) and whose parent is
// gone. Another client's engine, or one a running client of this home still
// holds, is left alone.
[[nodiscard]] QList<qint64> orphansOfHome(const QList<qint64> &pids, const QString &homeDir);

// Sends each process the kill signal; the count of those that took it.
int killAll(const QList<qint64> &pids);

// Whether a process with that id still runs (a finished process awaiting
// its parent counts as gone).
[[nodiscard]] bool alive(qint64 pid);

}  // namespace OwnProcesses
