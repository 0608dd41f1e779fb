/*
 * Shows three stored settings records to QML as flat properties. The getters read the container on
 * each call and keep no copy. The setters hand the container a function that changes one field,
 * and the change comes back through the notifiers as a signal. The container must therefore
 * outlive the model.
 */
#include "views/network_setting/network_setting_model.h"

#include "providers/state_container.h"

NetworkSettingModel::NetworkSettingModel(StateContainer &container, QObject *parent)
    : QObject(parent), _container(container) {
    // One signal serves all three records, so a change in one makes QML read the properties of the
    // others again too.
    auto changedNow = [this] { Q_EMIT changed(); };
    // The notifier members hold the subscriptions: destroying one removes its callback, so the
    // callbacks end with the model.
    _patch = container.config.patchClashConfigProvider.bindable().addNotifier(changedNow);
    _network = container.config.networkSettingProvider.bindable().addNotifier(changedNow);
    _vpn = container.config.vpnSettingProvider.bindable().addNotifier(changedNow);
}

NetworkSettingModel::~NetworkSettingModel() = default;

bool NetworkSettingModel::tunEnabled() const { return _container.config.patchClashConfigProvider.value().tun.enable; }

QString NetworkSettingModel::stack() const {
    return pelko::enumName(_container.config.patchClashConfigProvider.value().tun.stack);
}

QStringList NetworkSettingModel::stacks() { return pelko::metaOf<TunStack>().names(); }

bool NetworkSettingModel::systemProxy() const { return _container.config.networkSettingProvider.value().systemProxy; }

QStringList NetworkSettingModel::bypassDomain() const {
    return _container.config.networkSettingProvider.value().bypassDomain;
}

bool NetworkSettingModel::vpnEnabled() const { return _container.config.vpnSettingProvider.value().enable; }

bool NetworkSettingModel::vpnSystemProxy() const { return _container.config.vpnSettingProvider.value().systemProxy; }

void NetworkSettingModel::setTunEnabled(bool on) {
    // The field is set on the record passed in, not on one read earlier, so the other fields keep
    // their current values.
    _container.config.patchClashConfigProvider.update([on](ClashConfig config) {
        config.tun.enable = on;
        return config;
    });
}

void NetworkSettingModel::setStack(const QString &name) {
    const std::optional<TunStack> stack = pelko::enumFromName<TunStack>(name);
    if (!stack) return;
    _container.config.patchClashConfigProvider.update([stack](ClashConfig config) {
        config.tun.stack = *stack;
        return config;
    });
}

void NetworkSettingModel::setSystemProxy(bool on) {
    _container.config.networkSettingProvider.update([on](NetworkProps props) {
        props.systemProxy = on;
        return props;
    });
}

void NetworkSettingModel::setBypassDomain(const QVariant &list) {
    // Checked first because toStringList() turns an unsuitable value, such as an undefined result,
    // into an empty list, which would erase the stored domains. An empty list of either accepted
    // type does pass and clears them.
    const int type = list.metaType().id();
    if (type != QMetaType::QVariantList && type != QMetaType::QStringList) return;
    const QStringList domains = list.toStringList();
    _container.config.networkSettingProvider.update([domains](NetworkProps props) {
        props.bypassDomain = domains;
        return props;
    });
}

void NetworkSettingModel::setVpnEnabled(bool on) {
    _container.config.vpnSettingProvider.update([on](VpnProps props) {
        props.enable = on;
        return props;
    });
}

void NetworkSettingModel::setVpnSystemProxy(bool on) {
    _container.config.vpnSettingProvider.update([on](VpnProps props) {
        props.systemProxy = on;
        return props;
    });
}
