/*
 * Takes an update from the version question to the started installer through nested coroutines.
 * Both public checks end up in check, which asks the host, filters the answer and hands a usable
 * offer to runUpdateFlow; that repeats dialog and attempt, and downloadVerifyLaunch tries the
 * addresses in turn. The flow flag covers all of it, from the question to the last notice. Since
 * the checker may be destroyed while a coroutine is suspended, these take a Lifetime token
 * beforehand and return early after resuming if it has ended.
 */
#include "common/update/update_checker.h"

#include "common/caught.h"
#include "common/common_print.h"
#include "common/update/update_host.h"
#include "l10n/intl/inline_texts.h"
#include "l10n/intl/intl_lookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <qcoro/qcorotimer.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

void log(const QString &text, LogLevel level = LogLevel::info) { CommonPrint::instance().log(text, level); }

// Clears the flag however the flow ends.
struct FlowOpen {
    // Sets the flag without looking at it, so the caller must test it first. In check nothing
    // suspends between the test and this object, so no second flow can start in between on the
    // same thread.
    explicit FlowOpen(bool &flag) : _flag(flag) { _flag = true; }
    ~FlowOpen() { _flag = false; }
    FlowOpen(const FlowOpen &) = delete;
    FlowOpen &operator=(const FlowOpen &) = delete;
    bool &_flag;
};

}  // namespace

QString updateResultName(UpdateResult result) {
    switch (result) {
    case UpdateResult::success:
        return u"_UpdateResult.success"_s;
    case UpdateResult::downloadFailed:
        return u"_UpdateResult.downloadFailed"_s;
    case UpdateResult::checksumFailed:
        return u"_UpdateResult.checksumFailed"_s;
    }
    // Kept after the switch instead of in a default case, so that the compiler can still warn when
    // a new enumerator has no name here.
    return {};
}

UpdateChecker::UpdateChecker(UpdateHost &host, Options options)
    : _host(host), _options(std::move(options)), _nam(std::make_unique<QNetworkAccessManager>()) {
    // The installer comes straight from its address, never through the
    // proxy this client may have set for the system.
    _nam->setProxy(QNetworkProxy::NoProxy);
}

UpdateChecker::~UpdateChecker() { _lifetime.end(); }

QString UpdateChecker::checkFailedText() const {
    return inlineText(_host.localeName(), u"Update check failed, please try again later"_s,
                      u"更新の確認に失敗しました。後でもう一度お試しください"_s,
                      u"Не удалось проверить обновления, повторите позже"_s, u"检查更新失败, 请稍后重试"_s);
}

QString UpdateChecker::progressTitle() const {
    return inlineText(_host.localeName(), u"Downloading update…"_s, u"更新をダウンロード中…"_s,
                      u"Загрузка обновления…"_s, u"正在下载更新…"_s);
}

QString UpdateChecker::progressCancel() const {
    return inlineText(_host.localeName(), u"Cancel"_s, u"キャンセル"_s, u"Отмена"_s, u"取消"_s);
}

QCoro::Task<> UpdateChecker::maybeCheckOnStartup() {
    if (_startupDone) co_return;
    // Set before the await: a second call made while the first check still runs returns at once,
    // and a failed startup check is not repeated.
    _startupDone = true;
    try {
        auto run = check(false);
        co_await std::move(run);
    } catch (const std::exception &e) {
        // Neither handler touches a member, so no Lifetime token is needed here, unlike in
        // checkManually.
        log(u"update check failed: "_s + QString::fromUtf8(e.what()), LogLevel::warning);
    } catch (...) {
        logCaught(u"update check failed"_s);
    }
}

QCoro::Task<> UpdateChecker::checkManually() {
    if (_flowOpen) {
        // One flow at a time: the open one already holds the dialog.
        log(u"manual update check: an update is already in progress"_s);
        co_return;
    }
    // Taken before the await because the handlers below use _host. The token lives in the
    // coroutine's frame and can still be asked once the checker is gone.
    const Lifetime::Token life = _lifetime.token();
    try {
        auto run = check(true);
        co_await std::move(run);
    } catch (const std::exception &e) {
        log(u"manual update check failed: "_s + QString::fromUtf8(e.what()), LogLevel::warning);
        if (!life.ended()) _host.notify(checkFailedText());
    } catch (...) {
        logCaught(u"manual update check failed"_s);
        if (!life.ended()) _host.notify(checkFailedText());
    }
}

// `manual` only decides what the user hears of an uneventful or failed check; a usable offer leads
// to the same dialog either way.
QCoro::Task<> UpdateChecker::check(bool manual) {
    // Reached by a startup check while a manual flow is open. It ends without a word, and as
    // _startupDone is already set it is not tried again later.
    if (_flowOpen) co_return;
    FlowOpen open(_flowOpen);
    const Lifetime::Token life = _lifetime.token();
    auto ask = _host.checkVersion(_host.localeName());
    const GwOutcome<GwResult> answer = co_await std::move(ask);
    if (life.ended()) co_return;
    if (!answer) {
        log((manual ? u"manual update check failed: "_s : u"update check failed: "_s) + answer.error().toString(),
            LogLevel::warning);
        if (manual) _host.notify(checkFailedText());
        co_return;
    }
    // An offer needs code 0, data that is present, and an object in it. Code 0 with an array as
    // data, for example, gives none and ends like a failed check.
    const std::optional<VersionOffer> offer =
        answer.value().code == 0 && answer.value().data ? VersionOffer::fromData(*answer.value().data) : std::nullopt;
    if (!offer) {
        if (manual) _host.notify(checkFailedText());
        co_return;
    }
    if (!offer->hasUpdate) {
        if (manual)
            _host.notify(
                l10n::messageForKey(u"The current application is already the latest version"_s, u"checkUpdateError"_s));
        co_return;
    }
    if (offer->url.isEmpty()) {
        log(u"update check: has_update but missing url, skip"_s);
        // A manual check still says that nothing came of it.
        if (manual) _host.notify(checkFailedText());
        co_return;
    }
    // Awaited while `open` is in scope, so the flag stays set through the dialogs, the downloads
    // and the forced pauses.
    auto flow = runUpdateFlow(*offer);
    co_await std::move(flow);
}

// The offer is taken by reference across an await. That holds because runUpdateFlow keeps its own
// copy in its frame and stays suspended until this task is done.
QCoro::Task<std::optional<bool>> UpdateChecker::showDialog(const VersionOffer &offer) {
    QString body = l10n::messageForKey(u"Version "_s + offer.version + u" is available."_s, u"updateAvailableBody"_s,
                                       {offer.version});
    if (const QString notes = offer.changelog.trimmed(); !notes.isEmpty()) body += u"\n\n"_s + notes;
    if (offer.force)
        body +=
            u"\n\n"_s + l10n::messageForKey(u"This update is required to keep using the app."_s, u"updateForcedNote"_s);
    UpdateQuestion q;
    q.title = l10n::messageForKey(u"Update available"_s, u"updateAvailableTitle"_s);
    q.body = body;
    q.confirm = l10n::messageForKey(u"Update now"_s, u"updateNow"_s);
    // A forced offer leaves `cancel` unset and `dismissible` false, so the question offers nothing
    // but the confirm button.
    if (!offer.force) q.cancel = l10n::messageForKey(u"Later"_s, u"updateLater"_s);
    q.dismissible = !offer.force;
    auto asked = _host.ask(std::move(q));
    co_return co_await std::move(asked);
}

QCoro::Task<> UpdateChecker::runUpdateFlow(VersionOffer offer) {
    const Lifetime::Token life = _lifetime.token();
    for (;;) {
        auto dialog = showDialog(offer);
        const std::optional<bool> go = co_await std::move(dialog);
        // The comparison with true stops on false (cancel) as well as on none (dismissed).
        if (life.ended() || go != true) co_return;
        auto attempt = downloadVerifyLaunch(downloadCandidates(offer.url, _options.mirror), offer.sha256);
        const UpdateResult result = co_await std::move(attempt);
        if (life.ended() || result == UpdateResult::success) co_return;
        _host.notify(
            result == UpdateResult::checksumFailed
                ? l10n::messageForKey(
                      u"Update verification failed. The file may be corrupted; please try again later."_s,
                      u"updateChecksumFailed"_s)
                : l10n::messageForKey(u"Update download failed. Please try again later."_s, u"updateDownloadFailed"_s));
        // An optional update gets one attempt per check. A forced one waits (5 seconds by default)
        // and asks again, with no limit on the rounds.
        if (!offer.force) co_return;
        co_await QCoro::sleepFor(_options.forcedPause);
        if (life.ended()) co_return;
    }
}

QCoro::Task<UpdateResult> UpdateChecker::downloadVerifyLaunch(QStringList candidates, QString sha256) {
    if (candidates.isEmpty()) co_return UpdateResult::downloadFailed;
    const Lifetime::Token life = _lifetime.token();
    // A new token for each attempt, so a cancelled round does not stop the next one of a forced
    // update. The callback shares ownership of token and reason and does not depend on this frame.
    const std::shared_ptr<CancelToken> cancel = CancelToken::create();
    auto reason = std::make_shared<QString>();
    const auto cancelWith = [cancel, reason](const QString &why) {
        if (cancel->isCancelled()) return;
        *reason = why;
        // The reason is stored first, so that whatever the cancelling sets off finds it in place.
        // The test above keeps the first reason when the button is pressed twice.
        cancel->cancel();
    };
    std::unique_ptr<UpdateProgressView> progress =
        _host.showProgress(progressTitle(), progressCancel(), [cancelWith] { cancelWith(u"user cancelled"_s); });

    const QString folder = _host.newScratchFolder();
    if (folder.isEmpty()) {
        log(u"update download/launch failed: no private folder for the download"_s, LogLevel::warning);
        co_return UpdateResult::downloadFailed;
    }
    // The folder is this attempt's alone; whatever fails leaves nothing in it.
    struct Cleanup {
        QString folder;
        bool keep = false;
        ~Cleanup() {
            if (!keep) QDir(folder).removeRecursively();
        }
    } cleanup{folder};
    // One name serves all candidates, as the mirror's address has the same path. A fallback
    // therefore writes over the same file, which downloadInstaller truncates.
    const QString target = QDir(folder).filePath(installerFileName(candidates.first()));

    UpdateResult outcome = UpdateResult::downloadFailed;
    bool verified = false;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QString &candidate = candidates.at(i);
        // Catches a press that came too late to fail the previous download, before the next
        // address is dialled.
        if (cancel->isCancelled()) co_return UpdateResult::downloadFailed;
        if (i > 0) {
            log(u"update: primary source failed ("_s + updateResultName(outcome) + u"), falling back to "_s +
                candidate);
            if (progress) progress->setValue(0);
        }
        // A plain pointer is enough: `progress` is released only after the loop, when no download
        // is running. It is null when the host could show no dialog.
        UpdateProgressView *view = progress.get();
        auto onProgress = [view](qint64 received, qint64 total) {
            // 50 of 200 bytes gives 0.25; a total of 0 or -1 gives -1, which the view takes as no
            // total known.
            if (view) view->setValue(total < 1 ? -1.0 : double(received) / double(total));
        };
        InstallerDownloadLimits limits = _options.limits;
        limits.maxBytes = _options.maxBytes;
        auto download = downloadInstaller(*_nam, QUrl(candidate), target, limits, cancel, std::move(onProgress));
        const InstallerDownload got = co_await std::move(download);
        if (life.ended()) co_return UpdateResult::downloadFailed;
        if (!got.ok()) {
            const QString why = got.failure == InstallerDownloadFailure::cancelled ? *reason : got.error;
            log(u"update download failed from "_s + candidate + u": "_s + why, LogLevel::warning);
            // Set again because an earlier candidate may have left checksumFailed here. The result
            // speaks for the last address tried: a mismatch followed by a timeout at the mirror is
            // downloadFailed.
            outcome = UpdateResult::downloadFailed;
            // A package over the cap would be as large from the mirror.
            if (cancel->isCancelled() || got.failure == InstallerDownloadFailure::tooLarge)
                co_return UpdateResult::downloadFailed;
            continue;
        }
        // An empty expected digest never verifies: nothing is started
        // without a digest from the signed answer.
        if (!sha256.isEmpty() && got.sha256.compare(sha256, Qt::CaseInsensitive) == 0) {
            verified = true;
            break;
        }
        log(u"update verify failed from "_s + candidate + u": expected="_s + sha256 + u" actual="_s + got.sha256,
            LogLevel::warning);
        // A mismatch is not final; the next address may still serve the right file. Removing this
        // one first means an unverified file is not left lying under the target name.
        QFile::remove(target);
        outcome = UpdateResult::checksumFailed;
    }
    if (!verified) co_return outcome;

    if (!_host.startDetached(target)) {
        log(u"launch installer failed: could not start "_s + QFileInfo(target).fileName(), LogLevel::warning);
        co_return UpdateResult::downloadFailed;
    }
    // The installer reads its own file from here on.
    cleanup.keep = true;
    // Releasing the handle closes the dialog before the exit sequence begins.
    progress.reset();
    _host.exitApplication();
    co_return UpdateResult::success;
}
