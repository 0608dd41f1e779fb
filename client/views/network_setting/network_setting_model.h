#pragma once

// The network settings the dashboard's quick-option sheets edit: the TUN
// adapter and its stack (the engine patch), the system proxy and the domains
// that bypass it, and the two VPN switches. Each setter replaces its record
// with a copy in which one field differs; the application core reacts to the
// change (the engine update, the system proxy) and saves the settings.

#include <QObject>
#include <QProperty>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class StateContainer;

class NetworkSettingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings services")
    Q_DISABLE_COPY_MOVE(NetworkSettingModel)
    Q_PROPERTY(bool tunEnabled READ tunEnabled NOTIFY changed)
    // The current stack's name, one of `stacks`.
    Q_PROPERTY(QString stack READ stack NOTIFY changed)
    Q_PROPERTY(QStringList stacks READ stacks CONSTANT)
    Q_PROPERTY(bool systemProxy READ systemProxy NOTIFY changed)
    Q_PROPERTY(QStringList bypassDomain READ bypassDomain NOTIFY changed)
    Q_PROPERTY(bool vpnEnabled READ vpnEnabled NOTIFY changed)
    Q_PROPERTY(bool vpnSystemProxy READ vpnSystemProxy NOTIFY changed)

public:
    explicit NetworkSettingModel(StateContainer &container, QObject *parent = nullptr);
    ~NetworkSettingModel() override;

    [[nodiscard]] bool tunEnabled() const;
    [[nodiscard]] QString stack() const;
    [[nodiscard]] static QStringList stacks();
    [[nodiscard]] bool systemProxy() const;
    [[nodiscard]] QStringList bypassDomain() const;
    [[nodiscard]] bool vpnEnabled() const;
    [[nodiscard]] bool vpnSystemProxy() const;

    Q_INVOKABLE void setTunEnabled(bool on);
    // An unknown name changes nothing.
    Q_INVOKABLE void setStack(const QString &name);
    Q_INVOKABLE void setSystemProxy(bool on);
    // `list` is what the list page handed back: a list of texts (an empty one
    // stays empty), or nothing when the page returned none.
    Q_INVOKABLE void setBypassDomain(const QVariant &list);
    Q_INVOKABLE void setVpnEnabled(bool on);
    Q_INVOKABLE void setVpnSystemProxy(bool on);

Q_SIGNALS:
    void changed();

private:
    StateContainer &_container;
    QPropertyNotifier _patch;
    QPropertyNotifier _network;
    QPropertyNotifier _vpn;
};
