#pragma once

// Downloads one installer straight to a file, hashing each piece as it is
// written, so neither the body nor a second read of the file is ever held in
// memory. Only http and https, also on every redirect (never from https down
// to http). The caller's token stops it; the caller's progress callback sees
// every piece, the total being 0 or less when the server gave none.

#include "common/cancel_token.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

struct InstallerDownloadLimits {
    std::chrono::milliseconds connect{30'000};  // until the answer's headers
    std::chrono::milliseconds receive{60'000};  // the longest wait for more of the body
    // The whole download: 300 MiB at about 170 KiB/s.
    std::chrono::milliseconds total{std::chrono::minutes(30)};
    qint64 maxBytes = 0;  // received or announced; 0: none
};

enum class InstallerDownloadFailure {
    none,
    cancelled,
    connectTimeout,
    receiveTimeout,
    totalTimeout,
    tooLarge,
    badStatus,
    refusedScheme,  // also a redirect to a less safe address or to the helper service
    file,
    network,
};

struct InstallerDownload {
    InstallerDownloadFailure failure = InstallerDownloadFailure::none;
    QString error;   // what went wrong; addresses without user info or query
    QString sha256;  // lower-case hexadecimal of what was written
    qint64 bytes = 0;

    [[nodiscard]] bool ok() const { return failure == InstallerDownloadFailure::none; }
};

// Writes to `path` (created or truncated, 0600). On failure the file is
// removed.
QCoro::Task<InstallerDownload> downloadInstaller(QNetworkAccessManager &nam, QUrl url, QString path,
                                                 InstallerDownloadLimits limits, std::shared_ptr<CancelToken> cancel,
                                                 std::function<void(qint64 received, qint64 total)> progress);
