#pragma once

// What the profile editor asks of the rest of the program: the store, the
// engine's check of a text, the profile's file, the open dialog, the message
// dialog and the notices. The program's answers go through the controller;
// tests answer with a fake.

#include "models/common/display_texts.h"
#include "models/profile/profile.h"
#include "common/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

class ProfileEditorActions {
public:
    virtual ~ProfileEditorActions() = default;

    // Whether the store still holds a profile of that id.
    [[nodiscard]] virtual bool exists(qint64 id) const = 0;
    // Stores the profile; it becomes current only when none is.
    virtual void put(Profile profile) = 0;
    // Downloads from the profile's URL, checks and stores it (applied again
    // when current); "" when it worked, else the error's text.
    virtual QCoro::Task<QString> update(Profile profile) = 0;
    // Writes bytes the engine accepts as the profile's file; the profile with
    // its update time, or the engine's refusal.
    virtual QCoro::Task<Result<Profile>> saveFile(Profile profile, QByteArray bytes) = 0;
    // The size and time of the profile's file (made empty when missing).
    virtual QCoro::Task<std::optional<FileInfo>> fileInfo(Profile profile) = 0;
    // The profile's file as text, none when it does not exist.
    virtual QCoro::Task<std::optional<QString>> readFile(Profile profile) = 0;
    // The engine's message about the text, "" when it takes it.
    virtual QCoro::Task<Result<QString>> validate(QString text) = 0;
    // The open dialog's file content: none when cancelled.
    virtual QCoro::Task<Result<std::optional<QByteArray>>> pickFile() = 0;
    // A message dialog with Cancel and Confirm: true on Confirm.
    virtual QCoro::Task<bool> confirm(QString title, QString text) = 0;
    // A message dialog with one button, not waited for.
    virtual void tell(QString title, QString text) = 0;
    // A transient notice.
    virtual void notify(QString text) = 0;
    // The current profile applied again after the next frame.
    virtual void applyLater() = 0;
    // The file size as a short text with the age of its last change.
    [[nodiscard]] virtual QString describe(const FileInfo &info) const = 0;
};
