#pragma once

// The profile editor's state and its saves: the name, for a subscription its
// address, auto update and interval, and the content pending for the file
// (from the text editor or an uploaded file) written only on save. Saving
// goes one of three ways: the edits stored as they are; a changed address
// downloaded first (a failure stores the other edits and says why); pending
// content checked by the engine and written, then stored. A profile deleted
// meanwhile is not brought back by any of them.

#include "common/lifetime.h"
#include "models/profile/profile.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ProfileEditorActions;

class ProfileEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the profiles services")
    Q_PROPERTY(bool subscription READ subscription CONSTANT)
    Q_PROPERTY(QString label MEMBER _label NOTIFY fieldsChanged)
    Q_PROPERTY(QString url MEMBER _url NOTIFY fieldsChanged)
    Q_PROPERTY(bool autoUpdate MEMBER _autoUpdate NOTIFY fieldsChanged)
    Q_PROPERTY(QString interval MEMBER _interval NOTIFY fieldsChanged)
    Q_PROPERTY(QString labelError READ labelError NOTIFY errorsChanged)
    Q_PROPERTY(QString urlError READ urlError NOTIFY errorsChanged)
    Q_PROPERTY(QString intervalError READ intervalError NOTIFY errorsChanged)
    // "" until the file is known.
    Q_PROPERTY(QString fileText READ fileText NOTIFY fileChanged)
    Q_PROPERTY(bool pending READ pending NOTIFY fileChanged)

public:
    // How long a changed address waits before its download starts: the
    // page closes first.
    static constexpr int kUpdateDelayMs = 300;

    ProfileEditor(Profile profile, ProfileEditorActions &actions, QObject *parent = nullptr);
    ~ProfileEditor() override;

    [[nodiscard]] bool subscription() const { return !_given.url.isEmpty(); }
    [[nodiscard]] const QString &labelError() const { return _labelError; }
    [[nodiscard]] const QString &urlError() const { return _urlError; }
    [[nodiscard]] const QString &intervalError() const { return _intervalError; }
    [[nodiscard]] QString fileText() const;
    [[nodiscard]] bool pending() const { return _pending.has_value(); }

    // The save button: checks, then one of the three ways; `closeRequested`
    // once it is done (not after a failed check).
    Q_INVOKABLE void save();
    // Back or the sheet's close: at once without pending content, else asks
    // whether to save it.
    Q_INVOKABLE void leave();
    // The edit chip: `editorRequested` with the title and the text to edit.
    Q_INVOKABLE void editFile();
    // The upload chip: the chosen file becomes the pending content.
    Q_INVOKABLE void upload();
    // The text editor's save button: `editorAccepted` with the text once the
    // engine takes it, else its message in a dialog.
    Q_INVOKABLE void checkEditedText(const QString &text);
    // The text editor is about to close: `editorLeaveAnswered` says whether it may.
    Q_INVOKABLE void askLeaveEditor(const QString &title, const QString &text);
    // The text the text editor closed with.
    Q_INVOKABLE void takeEditedText(const QString &text);
    // The page goes away: the current profile is applied again after the
    // next frame (once). Called by the page rather than the destructor, which
    // the script engine may run after the actions are gone.
    Q_INVOKABLE void finish();

Q_SIGNALS:
    void fieldsChanged();
    void errorsChanged();
    void fileChanged();
    void closeRequested();
    void editorRequested(const QString &title, const QString &text);
    void editorAccepted(const QString &text);
    void editorLeaveAnswered(bool mayClose);

private:
    [[nodiscard]] bool check();
    [[nodiscard]] Profile edited() const;
    QCoro::Task<> runSave();
    // Runs on after the page has gone: it holds only the actions, which outlive pages.
    static QCoro::Task<> runUrlChange(ProfileEditorActions &actions, Profile edited, Profile unchanged);
    QCoro::Task<> runLeave();
    QCoro::Task<> runEditFile();
    QCoro::Task<> runUpload();
    QCoro::Task<> runCheck(QString text);
    QCoro::Task<> runAskLeave(QString title, QString text);
    QCoro::Task<> readFileInfo();
    void pendingBytes(QByteArray bytes);

    Profile _given;
    ProfileEditorActions &_actions;
    QString _label;
    QString _url;
    bool _autoUpdate = true;
    QString _interval;
    QString _labelError;
    QString _urlError;
    QString _intervalError;
    std::optional<qint64> _fileSize;
    QDateTime _fileTime;
    std::optional<QString> _cached;
    std::optional<QByteArray> _pending;
    bool _saving = false;
    bool _finished = false;
    Lifetime _lifetime;
};
