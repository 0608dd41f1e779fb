/*
 * Mirrors two fields of the stored engine settings for the views and hands change requests out
 * through ports. A request alters nothing here: the row moves only when the settings cell changes
 * and its notifier runs read().
 */
#include "views/dashboard/hints/secondary_controls_model.h"

#include "common/desktop/system_operations.h"
#include "controller/app_controller.h"
#include "controller/setup_controller_ext.h"
#include "providers/state_container.h"

SecondaryControlsModel::SecondaryControlsModel(StateContainer &container, Ports ports, QObject *parent)
    : QObject(parent), _container(container), _ports(std::move(ports)) {
    // Both fields are filled before the notifier is added, so the first read() compares against
    // the stored settings and not the defaults.
    const ClashConfig config = container.config.patchClashConfigProvider.value();
    _mode = config.mode;
    _tun = config.tun.enable;
    _notifiers.push_back(container.config.patchClashConfigProvider.bindable().addNotifier([this] { read(); }));
}

SecondaryControlsModel::~SecondaryControlsModel() = default;

std::unique_ptr<SecondaryControlsModel> SecondaryControlsModel::forServices(AppController &c, SystemOperations &system,
                                                                            QObject *parent) {
    Ports ports;
    // The ports hold references, so the controller and the system operations must outlive the
    // model.
    ports.changeMode = [&c](Mode mode) { SetupControllerExt::changeMode(c, mode); };
    ports.setTakeoverMode = [&system](bool tun) { system.setTakeoverMode(tun); };
    return std::make_unique<SecondaryControlsModel>(c.ref(), std::move(ports), parent);
}

void SecondaryControlsModel::read() {
    // The engine settings change for many reasons; the row follows two fields.
    const ClashConfig config = _container.config.patchClashConfigProvider.value();
    if (config.mode != _mode) {
        // Stored before the signal, so a handler that calls mode() gets the new value.
        _mode = config.mode;
        Q_EMIT modeChanged();
    }
    if (config.tun.enable != _tun) {
        _tun = config.tun.enable;
        Q_EMIT tunOnChanged();
    }
}

void SecondaryControlsModel::changeMode(int mode) {
    const std::optional<Mode> next = OutboundMode::modeOf(mode);
    // A number outside 0 to 2, such as 3, comes back as none and ends here, as does an unset port.
    if (!next || !_ports.changeMode) return;
    _ports.changeMode(*next);
}

void SecondaryControlsModel::setTakeoverMode(bool tun) {
    if (_ports.setTakeoverMode) _ports.setTakeoverMode(tun);
}

#include "moc_secondary_controls_model.cpp"
