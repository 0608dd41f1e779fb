/*
 * Runs the two ways of recovery, by a code or by the built-in sources, and keeps the outcome and
 * its text for the page. Both run as detached coroutines and share _busy, so a request of either
 * kind is dropped while another is waiting. Each clears the old result, waits for the backend and
 * ends in setResult().
 */
#include "views/rescue_import/rescue_import_model.h"

#include "common/detached_task.h"
#include "l10n/intl/intl_lookup.h"
#include "views/rescue_import/rescue_backend.h"

using namespace Qt::StringLiterals;

RescueImportModel::RescueImportModel(RescueBackend &backend, std::function<QString()> clipboardText, QObject *parent)
    : QObject(parent), _backend(backend), _clipboardText(std::move(clipboardText)) {}

RescueImportModel::~RescueImportModel() = default;

void RescueImportModel::setCode(const QString &code) {
    if (code == _code) return;
    _code = code;
    Q_EMIT codeChanged();
}

void RescueImportModel::paste() {
    // Without a clipboard function, or with only blanks in the clipboard, the code entered so far
    // stays as it is.
    const QString text = _clipboardText ? _clipboardText().trimmed() : QString();
    if (!text.isEmpty()) setCode(text);
}

void RescueImportModel::importCode() { runDetached(runImport()); }

void RescueImportModel::autoRescue() { runDetached(runAutoRescue()); }

void RescueImportModel::setResult(Outcome outcome, QString text) {
    _outcome = outcome;
    _resultText = std::move(text);
    Q_EMIT changed();
}

// Used only after a successful recovery, so the version it reads is that of the table just
// installed.
QString RescueImportModel::versionLine() const {
    return u"\n("_s + l10n::messageForKey(u"version"_s, u"versionLabel"_s) + u" "_s + _backend.listVersion() + u")"_s;
}

QCoro::Task<> RescueImportModel::runImport() {
    if (_busy) co_return;
    // With an empty field, one tap both pastes and imports. The code is read again below because
    // paste() may have filled it.
    if (_code.trimmed().isEmpty()) paste();
    const QString text = _code.trimmed();
    if (text.isEmpty()) {
        setResult(Failure, l10n::messageForKey(u"Empty. Copy the recovery code from support first, then tap here."_s,
                                               u"rescueEmpty"_s));
        co_return;
    }
    const Lifetime::Token life = _lifetime.token();
    // Set before setResult(), whose changed() signal is the only one sent here; a page reading on
    // that signal then sees the new busy state and the cleared result together.
    _busy = true;
    setResult(NoOutcome, {});
    auto import = _backend.importCode(text);
    const bool accepted = co_await std::move(import);
    // The model may have ended during the wait, so this comes before any member is used.
    if (life.ended()) co_return;
    _busy = false;
    if (accepted) {
        // The field is emptied only on success; a refused code stays, so the user can correct it.
        setCode({});
        setResult(Success, l10n::messageForKey(u"Recovered! Endpoints updated.\nPlease log out and log in again."_s,
                                               u"rescueOk"_s) +
                               versionLine());
    } else {
        setResult(Failure,
                  l10n::messageForKey(u"Invalid or expired recovery code.\nMake sure you copied the entire string."_s,
                                      u"rescueBad"_s));
    }
}

QCoro::Task<> RescueImportModel::runAutoRescue() {
    if (_busy) co_return;
    const Lifetime::Token life = _lifetime.token();
    _busy = true;
    setResult(NoOutcome, {});
    auto fetch = _backend.autoRescue();
    const bool ok = co_await std::move(fetch);
    if (life.ended()) co_return;
    // As in runImport(), cleared before setResult() so that its signal finds the model idle again.
    _busy = false;
    if (ok)
        setResult(Success, l10n::messageForKey(u"Auto-recovered from cloud.\nPlease log out and log in again."_s,
                                               u"rescueAutoOk"_s) +
                               versionLine());
    else
        setResult(Failure,
                  l10n::messageForKey(u"Auto-fetch failed: recovery source unreachable, please paste a code below."_s,
                                      u"rescueAutoFail"_s));
}
