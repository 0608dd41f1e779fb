#pragma once

// The hidden gate's pass phrase is never kept, only the SHA-256 digest of its
// UTF-8 bytes as 64 lower-case hexadecimal digits (a build setting).

#include <QString>

// The digest of `entry` exactly as typed: no trimming, no change of case.
[[nodiscard]] QString passPhraseDigest(const QString &entry);

// Whether `entry` hashes to `expectedDigest` (taken in lower case). An empty
// entry never matches and is not hashed. The digests are compared over their
// whole length, so the time taken does not tell where they first differ.
[[nodiscard]] bool passPhraseMatches(const QString &entry, const QString &expectedDigest);

// The digest this build accepts (PELKO_GATE_DIGEST).
[[nodiscard]] QString builtInGateDigest();
