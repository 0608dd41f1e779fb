#pragma once

// The labels rescue bundles are sealed with have lengths fixed by the bundle
// format: 14 printable ASCII characters of HKDF info, 6 of associated data. A
// label of another length could never open a bundle sealed to the format, so
// a build setting or a run-time override that names one is refused.

#include "common/result.h"

#include <QString>

// The first label that breaks the format, named with what it must be.
[[nodiscard]] Result<void> checkRescueLabels(const QString &hkdfInfo, const QString &aad);
