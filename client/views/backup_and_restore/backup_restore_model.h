#pragma once

// What the backup page shows and starts: the WebDAV target with a check of
// its server, the restore strategy, and the four jobs.
//
// Each build of the page (its opening, a change of the target, the start and
// end of a job) makes a new WebDAV client from the target, whose check
// paints the connectivity mark; an answer of an older client's check comes
// late and is dropped, so it cannot paint the mark of the current one. The
// WebDAV jobs use the client of the build they were started from.
//
// One job at a time: two restores would share the home's archive and restore
// folder, and a backup taken during a restore would archive half of it. A
// press while a job (or the file dialog that starts one) is open is refused.

#include "common/dav_client/webdav_client.h"
#include "common/lifetime.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>

class AppController;
class DAVClient;
class Database;
class FilePicker;
class Preferences;

class BackupRestoreModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings services")
    Q_DISABLE_COPY_MOVE(BackupRestoreModel)
    Q_PROPERTY(bool bound READ bound NOTIFY targetChanged)
    Q_PROPERTY(QString user READ user NOTIFY targetChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY targetChanged)
    Q_PROPERTY(Connectivity connectivity READ connectivity NOTIFY connectivityChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool cancellable READ cancellable NOTIFY cancellableChanged)
    Q_PROPERTY(int strategy READ strategy NOTIFY strategyChanged)
    Q_PROPERTY(QString strategyText READ strategyText NOTIFY strategyChanged)
    Q_PROPERTY(QStringList strategyTexts READ strategyTexts NOTIFY strategyChanged)

public:
    enum class Connectivity {
        None,         // no target, or the page is not shown
        Checking,     // the current client's check runs
        Reachable,    // the server answered the check with 200
        Unreachable,  // any other outcome
    };
    Q_ENUM(Connectivity)

    struct Deps {
        AppController &controller;
        Database &database;
        Preferences &preferences;
        // Where local backups are saved and restores picked from.
        FilePicker &picker;
        WebDavTimings timings{};
    };
    explicit BackupRestoreModel(Deps deps, QObject *parent = nullptr);
    ~BackupRestoreModel() override;

    [[nodiscard]] bool bound() const;
    [[nodiscard]] QString user() const;
    [[nodiscard]] QString fileName() const;
    [[nodiscard]] Connectivity connectivity() const { return _connectivity; }
    [[nodiscard]] bool loading() const;
    [[nodiscard]] int strategy() const;
    [[nodiscard]] QString strategyText() const;
    [[nodiscard]] static QStringList strategyTexts();

    // The page counts its openings: checks run only while one is shown.
    Q_INVOKABLE void pageShown();
    Q_INVOKABLE void pageHidden();

    // A copy of the target for the form: {uri, user, password}, or an empty
    // map without a target. The password only fills the form's hidden field.
    Q_INVOKABLE QVariantMap formTarget() const;
    // The form's messages for address, account and password, in this order;
    // empty where the field is fine.
    Q_INVOKABLE static QStringList check(const QString &address, const QString &account, const QString &password);
    // Stores the target as typed with the file name "backup.zip"; false, and
    // nothing stored, when a field is refused.
    Q_INVOKABLE bool saveTarget(const QString &address, const QString &account, const QString &password);
    Q_INVOKABLE void deleteTarget();
    // Taken unchanged, an empty name too.
    Q_INVOKABLE void setFileName(const QString &name);
    Q_INVOKABLE void setStrategy(int strategy);

    // Each false when refused because another job runs.
    Q_INVOKABLE bool backupOnLocal();
    Q_INVOKABLE bool backupOnWebDAV();
    // `option`: a RestoreOption value.
    Q_INVOKABLE bool restoreOnLocal(int option);
    Q_INVOKABLE bool restoreOnWebDAV(int option);

    // A WebDAV job can be stopped while it runs: its transfer ends, the
    // archive in place stays, and no message follows.
    [[nodiscard]] bool cancellable() const { return _jobClient != nullptr; }
    Q_INVOKABLE void cancel();

    // Whether a job (or the dialog that starts one) is open.
    [[nodiscard]] bool busy() const { return _busy; }

Q_SIGNALS:
    void targetChanged();
    void connectivityChanged();
    void loadingChanged();
    void cancellableChanged();
    void strategyChanged();

private:
    void rebuild();
    QCoro::Task<> check(std::shared_ptr<DAVClient> client, quint64 epoch);
    void setConnectivity(Connectivity value);
    // Runs the job under the guarded runner with the title of a backup or a
    // restore, then the success message when the job says so.
    QCoro::Task<> run(bool restore, std::function<QCoro::Task<bool>()> job);
    void setJobClient(std::shared_ptr<DAVClient> client);
    QCoro::Task<> pickAndRestore(RestoreOption option);

    Deps _deps;
    int _pages = 0;
    quint64 _epoch = 0;
    std::shared_ptr<DAVClient> _client;
    std::shared_ptr<DAVClient> _jobClient;  // the running WebDAV job's
    Connectivity _connectivity = Connectivity::None;
    bool _busy = false;
    Lifetime _lifetime;
};
