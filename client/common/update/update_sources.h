#pragma once

// Where an installer may come from and the name it is saved under: the
// address of the signed version answer, then the same path on the operator's
// mirror; only http and https.

#include <QString>
#include <QStringList>

struct UpdateMirror {
    QString base;            // scheme and host of the mirror; empty: no mirror
    QString providerDomain;  // a domain suffix of the mirror's storage provider

    // The build's settings.
    [[nodiscard]] static UpdateMirror builtIn();
    // The build's settings with the run-time override file's "updateMirrorBase"
    // (common/network_overrides.h) over the base.
    [[nodiscard]] static UpdateMirror current();
};

// The addresses to try, in order (none for a blank address).
[[nodiscard]] QStringList downloadCandidates(const QString &url, const UpdateMirror &mirror);

// The last path segment reduced to [A-Za-z0-9._-]; the default name when
// nothing usable is left ("", "." or "..") or the address cannot be read.
[[nodiscard]] QString installerFileName(const QString &url);
inline constexpr const char *kDefaultInstallerName = "PelkoVPN-Setup.exe";

// Whether an address may be fetched at all (also each redirect's target).
[[nodiscard]] bool isFetchableScheme(const QString &scheme);
