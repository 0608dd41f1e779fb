#pragma once

// The program's update host: the gateway's version question, the update and
// progress dialogs that the home page shows for it (UpdateDialogsLayer.qml),
// notices through the controller, a private folder per attempt under the
// client's own scratch folder, and the installer's start with the exit that
// follows. Without a page attached no dialog opens: a question is answered
// "dismissed" and no progress dialog shows.

#include "common/update/update_host.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>

class GatewayClient;

class UpdateDialogs final : public QObject, public UpdateHost {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(double progressValue READ progressValue NOTIFY progressValueChanged)
    // "…" while no total is known, else the share as a whole percentage.
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressValueChanged)

public:
    struct Deps {
        std::function<QCoro::Task<GwOutcome<GwResult>>(QString locale)> checkVersion;
        std::function<void(const QString &)> notify;
        std::function<void()> exitApplication;
        QString scratchDir;  // where each attempt's folder is made
    };
    explicit UpdateDialogs(Deps deps, QObject *parent = nullptr);
    ~UpdateDialogs() override;

    [[nodiscard]] static Deps forGateway(GatewayClient &gateway, std::function<void(const QString &)> notify,
                                         std::function<void()> exitApplication);

    [[nodiscard]] double progressValue() const { return _progressValue; }
    [[nodiscard]] QString progressText() const;

    // From the page: whether it can show the dialogs.
    Q_INVOKABLE void attachView(bool attached);
    // The update dialog `id` closed: 1 confirmed, 0 cancelled, -1 dismissed.
    Q_INVOKABLE void answer(int id, int result);
    Q_INVOKABLE void cancelProgress(int id);

    QCoro::Task<GwOutcome<GwResult>> checkVersion(QString locale) override;
    [[nodiscard]] QString localeName() const override;
    QCoro::Task<std::optional<bool>> ask(UpdateQuestion question) override;
    void notify(const QString &text) override;
    [[nodiscard]] std::unique_ptr<UpdateProgressView> showProgress(const QString &title, const QString &cancelText,
                                                                   std::function<void()> onCancel) override;
    [[nodiscard]] QString newScratchFolder() override;
    [[nodiscard]] bool startDetached(const QString &program) override;
    void exitApplication() override;

Q_SIGNALS:
    void questionRequested(int id, const QString &title, const QString &body, const QString &confirmText,
                           const QString &cancelText, bool hasCancel, bool dismissible);
    void progressOpened(int id, const QString &title, const QString &cancelText);
    // Closes exactly the progress dialog `id`, whatever else is open.
    void progressClosed(int id);
    void progressValueChanged();

private:
    class Progress;
    void setProgressValue(int id, double value);
    void closeProgress(int id);

    Deps _deps;
    bool _attached = false;
    int _nextId = 1;
    double _progressValue = 0;
    int _progressId = 0;
    // The questions still open, by number.
    struct Questions;
    std::unique_ptr<Questions> _questions;
    std::map<int, std::function<void()>> _cancels;
};
