#pragma once

// Other processes of the program that may have the shared web profile's
// storage open (the support chat's warm-up runs in one). Two web engines on
// one cookie database and disk cache spoil both, so this process ends them
// before it opens the storage itself.

class QProcess;

namespace WebStorageHolders {

// `process` holds the storage until it ends or is removed.
void add(QProcess &process);
void remove(QProcess &process);
// Kills every holder still running; called before this process makes its
// own profile. The holders' owners see them end as a crash.
void endAll();

}  // namespace WebStorageHolders
