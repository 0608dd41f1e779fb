#pragma once

// What the client keeps for its user in the home folder, removed whole (the
// developer page's "clear data") or for the account alone (signing out).

#include "common/result.h"

#include <QString>

// Everything in `home` but the running program's single-instance lock and its
// link socket: settings, database, profiles, scripts, the engine's
// configuration, the web views' storage and cache, logs, archives, crash
// records, scratch files. The first entry that could not be removed is named.
Result<void> removeUserFiles(const QString &home);

// What belongs to the signed-in account: the engine's configuration (built
// from the account's subscription, node passwords included) and the web
// views' cookies (the payment and chat sites' sign-ins).
Result<void> removeAccountFiles(const QString &home);
