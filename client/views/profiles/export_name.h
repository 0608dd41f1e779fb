#pragma once

// The name the save dialog suggests for an exported profile file. The label
// may come from a server's header, so it must not name a folder, climb out of
// the chosen one, hide the file or carry control characters.

#include "models/profile/profile.h"

#include <QString>

namespace ExportName {
// The label without "/", "\", control characters and leading dots; the id in
// decimal when nothing is left.
QString forProfile(const Profile &profile);
}  // namespace ExportName
