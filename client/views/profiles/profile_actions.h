#pragma once

// What the profiles page asks of the rest of the program: the controller's
// profile operations, the message dialog, the save dialog, the notices and
// the clipboard. The program's answers go through the controller; tests
// answer with a fake.

#include "models/profile/profile.h"
#include "common/result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

class ProfileActions {
public:
    virtual ~ProfileActions() = default;

    // Downloads, checks and stores the subscription again with its busy
    // marker raised; "" when it worked, else the error's text.
    virtual QCoro::Task<QString> update(Profile profile) = 0;
    // The same under the page's busy indicator; a failure shows in a message
    // dialog.
    virtual QCoro::Task<> sync(Profile profile) = 0;
    // Makes the list the profiles' order (keys 0 to n-1).
    virtual void reorder(QList<Profile> profiles) = 0;
    // Removes the profile and its files; the first remaining one becomes
    // current, or with none left the connection stops.
    virtual QCoro::Task<> remove(qint64 id) = 0;
    // A message dialog with Cancel and Confirm: true on Confirm.
    virtual QCoro::Task<bool> confirm(QString title, QString text) = 0;
    // The save dialog for a copy of the profile's file under `name`: the
    // chosen path, or none when the dialog was cancelled.
    virtual QCoro::Task<Result<std::optional<QString>>> exportFile(Profile profile, QString name) = 0;
    // The profile's final engine configuration as YAML text, made off the UI
    // thread; empty (after a notice) when it cannot be built.
    virtual QCoro::Task<QString> previewText(qint64 id) = 0;
    // A transient notice.
    virtual void notify(QString text) = 0;
    virtual void copyText(QString text) = 0;

    // The three ways of adding a profile; each closes the sheets, turns to
    // the profiles page and shows its own failures.
    virtual QCoro::Task<> addFromUrl(QString url) = 0;
    virtual QCoro::Task<> addFromFile() = 0;
    virtual QCoro::Task<> addFromQrCode() = 0;
};
