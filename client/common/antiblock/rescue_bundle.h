#pragma once

#include "common/antiblock/gateway_parts.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// Rescue bundles: the operator's endpoint list sealed with AES-256-GCM under a
// key derived from the app secret, downloaded from object storage or pasted by
// the user. A bundle that opens replaces the endpoint table.

// Bundles and manifests larger than this are refused unread.
inline constexpr qsizetype kMaxRescueBytes = 1024 * 1024;

// Opens the bundle and installs its table; false on any failure, and the
// table is then unchanged.
[[nodiscard]] bool importEncrypted(EndpointPool &pool, const QString &text);
// Tries the configured sources in order; true once one bundle was installed.
QCoro::Task<bool> autoRescue(GatewayParts parts);
// Whether any rescue source URL is configured.
[[nodiscard]] bool hasRescueSource();
[[nodiscard]] QStringList rescueSources();
// A pasted bundle: installed, then an endpoint refresh starts in the background.
QCoro::Task<bool> importRescue(GatewayParts parts, QString text);
