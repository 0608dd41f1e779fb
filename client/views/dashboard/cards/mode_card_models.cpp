/*
 * Mirrors single settings from the state container into card models and carries taps back. The
 * providers hold whole records, so each notifier compares its own field with a kept copy and
 * signals only a real change. Writes leave that copy alone: they go through the changeMode port or
 * the provider's update(), and the card learns of the result from its notifier.
 */
#include "views/dashboard/cards/mode_card_models.h"

#include "controller/app_controller.h"
#include "controller/setup_controller_ext.h"
#include "l10n/intl/intl_lookup.h"
#include "providers/state_container.h"

OutboundModeModel::OutboundModeModel(StateContainer &container, Ports ports, QObject *parent)
    : QObject(parent), _container(container), _ports(std::move(ports)),
      _mode(container.config.patchClashConfigProvider.value().mode) {
    connect(&_texts, &AppLocalizations::languageChanged, this, &OutboundModeModel::labelsChanged);
    // The notifier must be kept in a member, because its registration ends when it is destroyed.
    _notifier = container.config.patchClashConfigProvider.bindable().addNotifier([this] {
        const Mode next = _container.config.patchClashConfigProvider.value().mode;
        // The tun switch lives in the same record: turning it on notifies here with the mode
        // unchanged, and nothing is emitted.
        if (next == _mode) return;
        _mode = next;
        Q_EMIT modeChanged();
    });
}

OutboundModeModel::~OutboundModeModel() = default;

std::unique_ptr<OutboundModeModel> OutboundModeModel::forController(AppController &c, QObject *parent) {
    Ports ports;
    ports.changeMode = [&c](Mode mode) { SetupControllerExt::changeMode(c, mode); };
    return std::make_unique<OutboundModeModel>(c.ref(), std::move(ports), parent);
}

// Must keep the order of labels(): entry 0 is rule and entry 1 is global in both lists.
QVariantList OutboundModeModel::offered() const { return {int(OutboundMode::Rule), int(OutboundMode::Global)}; }

// A mode's label is the catalogue's text for its name.
QStringList OutboundModeModel::labels() const {
    return {l10n::messageForText(pelko::enumName(Mode::rule)), l10n::messageForText(pelko::enumName(Mode::global))};
}

// A number that modeOf() maps to no mode is ignored here and in pick().
void OutboundModeModel::tapRow(int mode) {
    const auto m = OutboundMode::modeOf(mode);
    if (m && _ports.changeMode) _ports.changeMode(*m);
}

void OutboundModeModel::pick(int mode) {
    const auto m = OutboundMode::modeOf(mode);
    if (m && *m != _mode && _ports.changeMode) _ports.changeMode(*m);
}

// Takes the first value before registering, so the first notification has something to compare
// with. The kind is fixed for life and decides which provider is followed; read() and setValue()
// must choose the same provider and field for it.
QuickOptionModel::QuickOptionModel(StateContainer &container, Kind kind, QObject *parent)
    : QObject(parent), _container(container), _kind(kind) {
    _value = read();
    auto changed = [this] {
        const bool next = read();
        if (next == _value) return;
        _value = next;
        Q_EMIT valueChanged();
    };
    switch (_kind) {
    case Kind::tun:
        _notifier = container.config.patchClashConfigProvider.bindable().addNotifier(changed);
        break;
    case Kind::systemProxy:
        _notifier = container.config.networkSettingProvider.bindable().addNotifier(changed);
        break;
    case Kind::vpn:
        _notifier = container.config.vpnSettingProvider.bindable().addNotifier(changed);
        break;
    }
}

QuickOptionModel::~QuickOptionModel() = default;

bool QuickOptionModel::read() const {
    switch (_kind) {
    case Kind::tun:
        return _container.config.patchClashConfigProvider.value().tun.enable;
    case Kind::systemProxy:
        return _container.config.networkSettingProvider.value().systemProxy;
    case Kind::vpn:
        return _container.config.vpnSettingProvider.value().enable;
    }
    // Reached only by a value outside the three kinds. With no default case above, a compiler can
    // warn when a new kind is added without its own case.
    return false;
}

// The function given to update() receives a record, sets one field and returns the rest as it
// came. _value is not set here, so value() follows only through the notifier.
void QuickOptionModel::setValue(bool on) {
    switch (_kind) {
    case Kind::tun:
        _container.config.patchClashConfigProvider.update([on](ClashConfig config) {
            config.tun.enable = on;
            return config;
        });
        break;
    case Kind::systemProxy:
        _container.config.networkSettingProvider.update([on](NetworkProps props) {
            props.systemProxy = on;
            return props;
        });
        break;
    case Kind::vpn:
        _container.config.vpnSettingProvider.update([on](VpnProps props) {
            props.enable = on;
            return props;
        });
        break;
    }
}

#include "moc_mode_card_models.cpp"
