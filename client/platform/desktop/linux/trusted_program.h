#pragma once

// Whether a program may be run with administrator rights on our behalf: the
// file and every folder above it belong to root and nobody else may write
// them, so nobody but the administrator can swap it between this check and
// the elevated start; and its content is the build's own (SHA-256).

#include "common/result.h"

#include <QString>

// The program's real path (links resolved: that is what must be run), or
// the reason it may not be run.
[[nodiscard]] Result<QString> checkRootOwnedLocation(const QString &path);
[[nodiscard]] Result<QString> verifyTrustedProgram(const QString &path, const QString &expectedSha256);
