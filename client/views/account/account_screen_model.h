#pragma once

// The account page's figures and actions: the user information the state
// cell holds (refreshed from the panel, which writes it back for every screen
// that watches it), the plan's name, expiry and days left, the traffic used of
// the quota, and signing out. Texts follow the current language.

#include "common/json.h"
#include "common/lifetime.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AccountBackend;
class AppLocalizations;
class StateContainer;

class AccountScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the account services")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool guest READ guest NOTIFY changed)
    Q_PROPERTY(bool hasInfo READ hasInfo NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString planText READ planText NOTIFY changed)
    Q_PROPERTY(QString expireText READ expireText NOTIFY changed)
    Q_PROPERTY(QString daysText READ daysText NOTIFY changed)
    Q_PROPERTY(bool daysAlert READ daysAlert NOTIFY changed)
    Q_PROPERTY(QString usageText READ usageText NOTIFY changed)
    Q_PROPERTY(double ratio READ ratio NOTIFY changed)
    Q_PROPERTY(QString ratioText READ ratioText NOTIFY changed)
    Q_PROPERTY(bool warning READ warning NOTIFY changed)
    Q_PROPERTY(QString uploadText READ uploadText NOTIFY changed)
    Q_PROPERTY(QString downloadText READ downloadText NOTIFY changed)

public:
    AccountScreenModel(AccountBackend &backend, StateContainer &container, QObject *parent = nullptr);
    ~AccountScreenModel() override;

    [[nodiscard]] bool loading() const { return _loading > 0; }
    [[nodiscard]] bool guest() const { return _guest; }
    [[nodiscard]] bool hasInfo() const;
    [[nodiscard]] QString email() const;
    [[nodiscard]] QString planText() const;
    [[nodiscard]] QString expireText() const;
    [[nodiscard]] QString daysText() const;
    [[nodiscard]] bool daysAlert() const;
    [[nodiscard]] QString usageText() const;
    [[nodiscard]] double ratio() const;
    [[nodiscard]] QString ratioText() const;
    [[nodiscard]] bool warning() const { return ratio() >= 0.8; }
    [[nodiscard]] QString uploadText() const;
    [[nodiscard]] QString downloadText() const;
    [[nodiscard]] std::optional<QString> planName() const { return _planName; }

    // The page opened: the refresh and the guest flag.
    Q_INVOKABLE void open();
    Q_INVOKABLE void refresh();
    // After the user confirmed: the session ends and the login screen follows.
    Q_INVOKABLE void logout();
    // A guest session: ends it without asking, for the login screen.
    Q_INVOKABLE void loginOrRegister();
    Q_INVOKABLE void toStore();

    QCoro::Task<> refreshNow();
    QCoro::Task<> signOutNow();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] std::optional<Json> info() const;
    void setLoading(bool on);
    QCoro::Task<> lookUpPlan(Json planId);

    AccountBackend &_backend;
    StateContainer &_container;
    std::unique_ptr<AppLocalizations> _texts;
    int _loading = 0;
    bool _guest = false;
    std::optional<QString> _planName;
    Lifetime _lifetime;
};
