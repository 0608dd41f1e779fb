#include "web_storage_holders.h"

#include <QList>
#include <QPointer>
#include <QProcess>

namespace {

// UI thread only, like the profile.
QList<QPointer<QProcess>> &holders() {
    static QList<QPointer<QProcess>> list;
    return list;
}

}  // namespace

namespace WebStorageHolders {

void add(QProcess &process) { holders().append(QPointer<QProcess>(&process)); }

void remove(QProcess &process) {
    holders().removeIf([&process](const QPointer<QProcess> &held) { return held.isNull() || held == &process; });
}

void endAll() {
    // No wait for the end: a killed process lets go of its files as it goes,
    // long before the new profile's first write, and a wait would hold the
    // page that asked for the profile.
    for (const QPointer<QProcess> &held : std::as_const(holders()))
        if (held && held->state() != QProcess::NotRunning) held->kill();
    holders().clear();
}

}  // namespace WebStorageHolders
