/*
 * Holds the editable copies of a profile's fields next to the profile as given, and runs every
 * slow step as a detached coroutine. Edited text and uploads meet in pendingBytes, and their
 * content stays in memory until runSave writes it. Coroutines that use members take a lifetime
 * token before their first await and check it before touching members again, because the page can
 * be destroyed meanwhile. The store is asked again before each put, so a deleted profile stays
 * deleted.
 */
#include "views/profiles/profile_editor.h"

#include "common/detached_task.h"
#include "common/future_ext.h"
#include "l10n/app_localizations.h"
#include "models/common/display_texts.h"
#include "views/profiles/profile_editor_actions.h"
#include "views/profiles/profile_form.h"

#include <chrono>

// The interval is shown in whole minutes, rounded toward zero: a stored 90 seconds appears as "1".
// Reading the file's figures starts last, when all members are initialised.
ProfileEditor::ProfileEditor(Profile profile, ProfileEditorActions &actions, QObject *parent)
    : QObject(parent), _given(std::move(profile)), _actions(actions), _label(_given.label), _url(_given.url),
      _autoUpdate(_given.autoUpdate),
      _interval(QString::number(std::chrono::duration_cast<std::chrono::minutes>(_given.autoUpdateDuration).count())) {
    runDetached(readFileInfo());
}

// Marks the tokens as ended, so that suspended coroutines return instead of using a destroyed
// object.
ProfileEditor::~ProfileEditor() { _lifetime.end(); }

void ProfileEditor::finish() {
    if (_finished) return;
    _finished = true;
    _actions.applyLater();
}

QString ProfileEditor::fileText() const {
    if (!_fileSize) return {};
    return _actions.describe(FileInfo{*_fileSize, _fileTime});
}

QCoro::Task<> ProfileEditor::readFileInfo() {
    const Lifetime::Token life = _lifetime.token();
    const std::optional<FileInfo> info = co_await _actions.fileInfo(_given);
    // An edit or upload that came first has the newer figures.
    if (life.ended() || !info || _fileSize) co_return;
    _fileSize = info->size;
    _fileTime = info->lastModified;
    Q_EMIT fileChanged();
}

// Works out all three errors before answering, so the user sees them together. Errors of fields
// that do not apply are cleared: the address without a subscription, the interval also while auto
// update is off.
bool ProfileEditor::check() {
    _labelError = ProfileForm::nameError(_label);
    _urlError = subscription() ? ProfileForm::urlError(_url) : QString();
    _intervalError.clear();
    if (subscription() && _autoUpdate) {
        const auto read = ProfileForm::interval(_interval);
        if (!read) _intervalError = read.error();
    }
    Q_EMIT errorsChanged();
    return _labelError.isEmpty() && _urlError.isEmpty() && _intervalError.isEmpty();
}

Profile ProfileEditor::edited() const {
    Profile profile = _given;
    profile.label = _label;
    profile.url = subscription() ? _url : _given.url;
    // A hidden interval that does not read keeps the stored one.
    if (const auto read = ProfileForm::interval(_interval)) profile.autoUpdateDuration = *read;
    profile.autoUpdate = _autoUpdate;
    return profile;
}

void ProfileEditor::save() {
    // The flag is tested before the checks, so a second press during a save neither starts another
    // one nor changes the errors shown.
    if (_saving || !check()) return;
    _saving = true;
    runDetached(runSave());
}

QCoro::Task<> ProfileEditor::runSave() {
    const Lifetime::Token life = _lifetime.token();
    Profile profile = edited();
    const qint64 id = profile.id;
    if (!_pending) {
        if (profile.url == _given.url) {
            if (_actions.exists(id)) _actions.put(profile);
        } else {
            // The page closes now; the download runs on without it.
            Profile unchanged = profile;
            // Keeps the new name and interval but the old address; runUrlChange stores this
            // version if the download fails.
            unchanged.url = _given.url;
            runDetached(runUrlChange(_actions, std::move(profile), std::move(unchanged)));
        }
        Q_EMIT closeRequested();
        co_return;
    }
    if (!profile.url.isEmpty() && profile.autoUpdate) {
        const bool disable = co_await _actions.confirm(AppLocalizations().tip(), AppLocalizations().profileHasUpdate());
        if (life.ended()) co_return;
        if (disable) profile.autoUpdate = false;
    }
    // A copy, so _pending survives a refusal and the user can save again.
    const QByteArray bytes = *_pending;
    const Result<Profile> saved = co_await _actions.saveFile(std::move(profile), bytes);
    if (life.ended()) co_return;
    _saving = false;
    if (!saved) {
        // The engine refused the content: the page stays with every entry.
        _actions.tell(AppLocalizations().tip(), saved.error());
        co_return;
    }
    if (_actions.exists(id)) _actions.put(*saved);
    Q_EMIT closeRequested();
}

// Static and without a token, since it has to go on after the editor is destroyed. The profile may
// be deleted during the delay or the download, hence a check after each.
QCoro::Task<> ProfileEditor::runUrlChange(ProfileEditorActions &actions, Profile edited, Profile unchanged) {
    co_await sleepFor(std::chrono::milliseconds(kUpdateDelayMs));
    if (!actions.exists(edited.id)) co_return;
    const QString error = co_await actions.update(std::move(edited));
    if (error.isEmpty()) co_return;
    // The address stays as it was; the other edits are kept.
    if (actions.exists(unchanged.id)) actions.put(std::move(unchanged));
    actions.tell(AppLocalizations().tip(), error);
}

void ProfileEditor::leave() { runDetached(runLeave()); }

QCoro::Task<> ProfileEditor::runLeave() {
    const Lifetime::Token life = _lifetime.token();
    if (!_pending) {
        Q_EMIT closeRequested();
        co_return;
    }
    const bool keep = co_await _actions.confirm(AppLocalizations().tip(), AppLocalizations().fileIsUpdate());
    if (life.ended()) co_return;
    if (keep) {
        // Goes through the normal save, so a failed field check keeps the page open with the
        // content still pending.
        save();
        co_return;
    }
    _pending.reset();
    Q_EMIT fileChanged();
    Q_EMIT closeRequested();
}

void ProfileEditor::editFile() { runDetached(runEditFile()); }

QCoro::Task<> ProfileEditor::runEditFile() {
    const Lifetime::Token life = _lifetime.token();
    if (!_cached) {
        const std::optional<QString> text = co_await _actions.readFile(_given);
        if (life.ended()) co_return;
        // Tested again because takeEditedText may have set a newer text while the file was being
        // read.
        if (!_cached) _cached = text.value_or(QString());
    }
    const QString trimmed = _given.label.trimmed();
    Q_EMIT editorRequested(trimmed.isEmpty() ? QString::number(_given.id) : trimmed, *_cached);
}

// The size is taken before the bytes are moved away. Setting it also makes a readFileInfo still
// under way drop its older figures.
void ProfileEditor::pendingBytes(QByteArray bytes) {
    _fileSize = bytes.size();
    _fileTime = QDateTime::currentDateTime();
    _pending = std::move(bytes);
    Q_EMIT fileChanged();
}

void ProfileEditor::takeEditedText(const QString &text) {
    _cached = text;
    pendingBytes(text.toUtf8());
}

void ProfileEditor::upload() { runDetached(runUpload()); }

QCoro::Task<> ProfileEditor::runUpload() {
    const Lifetime::Token life = _lifetime.token();
    const Result<std::optional<QByteArray>> picked = co_await _actions.pickFile();
    if (!picked) {
        _actions.notify(picked.error());
        co_return;
    }
    // An empty file is ignored like a cancelled dialog and does not replace content already
    // pending.
    if (life.ended() || !picked.value() || picked.value()->isEmpty()) co_return;
    pendingBytes(*picked.value());
}

void ProfileEditor::checkEditedText(const QString &text) { runDetached(runCheck(text)); }

QCoro::Task<> ProfileEditor::runCheck(QString text) {
    const Lifetime::Token life = _lifetime.token();
    const Result<QString> message = co_await _actions.validate(text);
    if (life.ended()) co_return;
    if (!message) {
        // The check itself failed: said in a dialog, and the text is taken as it is.
        _actions.tell(AppLocalizations().tip(), message.error());
    } else if (!message->isEmpty()) {
        _actions.tell(AppLocalizations().tip(), *message);
        co_return;
    }
    Q_EMIT editorAccepted(text);
}

void ProfileEditor::askLeaveEditor(const QString &title, const QString &text) { runDetached(runAskLeave(title, text)); }

QCoro::Task<> ProfileEditor::runAskLeave(QString title, QString text) {
    const Lifetime::Token life = _lifetime.token();
    // Compares with the text the editor was opened with or last closed with; when they are equal
    // it may close without a question.
    if (text == _cached.value_or(QString())) {
        Q_EMIT editorLeaveAnswered(true);
        co_return;
    }
    const bool keep = co_await _actions.confirm(std::move(title), AppLocalizations().hasCacheChange());
    if (life.ended()) co_return;
    if (!keep) {
        Q_EMIT editorLeaveAnswered(true);
        co_return;
    }
    // Saving closes the editor once the engine takes the text.
    Q_EMIT editorLeaveAnswered(false);
    checkEditedText(text);
}
