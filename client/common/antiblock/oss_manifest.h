#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The emergency manifest in object storage: fresh gateway hosts and their
// addresses. It can only name hosts: a manifest that tries to carry
// credentials or nodes is refused whole.
struct OssManifest {
    qint64 version = 0;
    QStringList gateways;
    QHash<QString, QStringList> gatewayIps;

    [[nodiscard]] static std::optional<OssManifest> tryParse(const QString &text);
    // An IPv4 dotted quad, or a text of hexadecimal digits and at least two colons.
    [[nodiscard]] static bool isIpLiteral(const QString &text);
};
