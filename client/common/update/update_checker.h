#pragma once

// Asks the gateway whether a newer client exists, offers it, downloads the
// installer (the answer's address, then the mirror's), verifies its SHA-256
// against the signed answer and starts it, after which the client exits.
// One update flow runs at a time: a manual check while one is open is
// refused. Nothing that did not verify is ever started, and every failed or
// cancelled attempt leaves no file behind.

#include "common/lifetime.h"
#include "common/cancel_token.h"
#include "common/update/installer_download.h"
#include "common/update/update_sources.h"
#include "common/update/version_answer.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class UpdateHost;

enum class UpdateResult { success, downloadFailed, checksumFailed };
[[nodiscard]] QString updateResultName(UpdateResult result);

class UpdateChecker {
public:
    struct Options {
        UpdateMirror mirror;
        InstallerDownloadLimits limits;
        qint64 maxBytes = 314'572'800;  // 300 MiB, received or announced
        std::chrono::milliseconds forcedPause{5000};
    };

    UpdateChecker(UpdateHost &host, Options options);
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker &) = delete;
    UpdateChecker &operator=(const UpdateChecker &) = delete;

    // Once per process; every error is only logged.
    QCoro::Task<> maybeCheckOnStartup();
    // Each time; an error shows the check-failed text.
    QCoro::Task<> checkManually();

    [[nodiscard]] bool flowOpen() const { return _flowOpen; }
    [[nodiscard]] const Options &options() const { return _options; }

    // The checker's own texts in the current locale.
    [[nodiscard]] QString checkFailedText() const;
    [[nodiscard]] QString progressTitle() const;
    [[nodiscard]] QString progressCancel() const;

private:
    QCoro::Task<> check(bool manual);
    QCoro::Task<> runUpdateFlow(VersionOffer offer);
    QCoro::Task<std::optional<bool>> showDialog(const VersionOffer &offer);
    QCoro::Task<UpdateResult> downloadVerifyLaunch(QStringList candidates, QString sha256);

    UpdateHost &_host;
    Options _options;
    std::unique_ptr<QNetworkAccessManager> _nam;
    bool _startupDone = false;
    bool _flowOpen = false;
    Lifetime _lifetime;
};
