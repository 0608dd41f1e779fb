#pragma once

// The devices page of one opening: the devices authorised on the account as
// the gateway lists them, and signing one out after the user confirmed; every
// sign-out is followed by a fresh list. Signing out this very device ends the
// session through the gateway client's own handling of a revoked device.

#include "common/json.h"
#include "common/lifetime.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class AccountBackend;
class AppLocalizations;

class DeviceListModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the account services")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // {title, current, platformLine, ipLine, placeLine} per device.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString failedText READ failedText NOTIFY changed)
    Q_PROPERTY(QString retryText READ retryText NOTIFY changed)
    Q_PROPERTY(QString thisDeviceText READ thisDeviceText NOTIFY changed)
    Q_PROPERTY(QString signOutText READ signOutText NOTIFY changed)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY changed)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY changed)

public:
    explicit DeviceListModel(AccountBackend &backend, QObject *parent = nullptr);
    ~DeviceListModel() override;

    [[nodiscard]] bool loading() const { return _loading; }
    [[nodiscard]] bool failed() const { return _failed; }
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString countText() const;
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] QString failedText() const;
    [[nodiscard]] QString retryText() const;
    [[nodiscard]] QString thisDeviceText() const;
    [[nodiscard]] QString signOutText() const;
    [[nodiscard]] QString cancelText() const;
    [[nodiscard]] QString dialogTitle() const;

    Q_INVOKABLE void load();
    // Whether the row can be signed out at all (it names its installation).
    Q_INVOKABLE bool canRevoke(int row) const;
    // The confirmation's text for the row: the re-login warning for this
    // device, else the quoted name.
    Q_INVOKABLE QString revokeText(int row) const;
    // After the user confirmed.
    Q_INVOKABLE void revoke(int row);

    QCoro::Task<> loadNow();
    QCoro::Task<> revokeNow(int row);

Q_SIGNALS:
    void changed();
    // A floating message of 2 s.
    void message(const QString &text);

private:
    AccountBackend &_backend;
    std::unique_ptr<AppLocalizations> _texts;
    bool _loading = true;
    bool _failed = false;
    std::vector<Json> _devices;
    Lifetime _lifetime;
};
