#pragma once

// Whether a program may be run with administrator rights on our behalf: the
// file and every folder above it belong to root and nobody else may write
// them, so nobody but the administrator can swap it between this check and
// the elevated start; and its content is the build's own (SHA-256).

#include "models/result.h"

#include <QString>

// An error with the reason when the program may not be run.
[[nodiscard]] Result<void> checkRootOwnedLocation(const QString &path);
[[nodiscard]] Result<void> verifyTrustedProgram(const QString &path, const QString &expectedSha256);
