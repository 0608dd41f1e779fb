/*
 * Turns a TrayState into an icon, a tool tip and a menu, and hands them to the tray service in
 * that order. The static helpers and the menu builders only compute from the state; update, drain
 * and apply do the work over time. update puts the state in a single slot, one drain loop empties
 * that slot through apply, and sequence numbers tell each waiting caller when its state has been
 * dealt with.
 */
#include "common/desktop/tray.h"

#include "common/caught.h"
#include "common/detached_task.h"
#include "models/locked_node.h"
#include "l10n/app_localizations.h"
#include "l10n/intl/intl_lookup.h"

#include <QCoroSignal>

using namespace Qt::StringLiterals;

const QString Tray::trayIconSuffix = u"ico"_s;

namespace {

const QString kBrand = u"Pelko VPN"_s;

// The node chosen for the group: the profile's choice, else the group's own.
QString selectedNode(const TrayState &state, const Group &group) {
    // An entry in selectedMap wins even when its value is empty; the group's own choice counts
    // only when there is no entry.
    if (const auto it = state.selectedMap.constFind(group.name); it != state.selectedMap.cend()) return *it;
    return group.now.value_or(QString());
}

TrayMenuItem item(TrayMenuItem::Type type, QString label, bool checked, std::function<void()> onClick) {
    TrayMenuItem i;
    i.type = type;
    i.label = std::move(label);
    i.checked = checked;
    i.onClick = std::move(onClick);
    return i;
}

TrayMenuItem separator() {
    TrayMenuItem i;
    i.type = TrayMenuItem::Type::separator;
    i.disabled = true;
    return i;
}

// Binds the arguments by value for a later click. An empty function gives an empty result, not a
// wrapper that would throw when called. Args is deduced from the function and from the values
// alike, so the values must have exactly the parameter types.
template <class... Args>
std::function<void()> call(const std::function<void(Args...)> &fn, Args... args) {
    if (!fn) return {};
    return [fn, args...] { fn(args...); };
}

}  // namespace

Tray::Tray(TrayService &service, TrayActions actions, QObject *parent)
    : QObject(parent), _service(service), _actions(std::move(actions)) {}

Tray::~Tray() = default;

QString Tray::getTryIcon(bool isStart, bool tunEnable) {
    if (!isStart) return u"assets/images/icon/status_1.ico"_s;
    if (tunEnable) return u"assets/images/icon/status_3."_s + trayIconSuffix;
    return u"assets/images/icon/status_2.ico"_s;
}

// Takes the first Selector not named GLOBAL, else simply the first group, whatever its type. With
// GLOBAL, a URLTest group and a Selector in that order the Selector is chosen; with GLOBAL alone,
// GLOBAL is.
std::optional<Group> Tray::primaryGroup(const QList<Group> &groups) {
    for (const Group &g : groups)
        if (g.type == GroupType::Selector && g.name != u"GLOBAL"_s) return g;
    if (groups.isEmpty()) return std::nullopt;
    return groups.first();
}

QString Tray::nodeLabel(const Proxy &member) {
    if (member.type == u"URLTest"_s) return AppLocalizations().autoSelect();
    return member.name;
}

QString Tray::statusTooltip(const TrayState &state) {
    const AppLocalizations l10n;
    if (!state.isStart) return kBrand + u" \u2014 "_s + l10n.disconnected();
    QString node;
    if (const auto group = primaryGroup(state.groups)) {
        node = selectedNode(state, *group);
        if (!node.isEmpty()) {
            for (const Proxy &member : group->all) {
                if (member.name == node) {
                    node = nodeLabel(member);
                    // node now holds a label and no longer a name, so comparing further members
                    // with it would be wrong. A name that matches no member is shown as it is.
                    break;
                }
            }
        }
    }
    if (node.isEmpty()) return kBrand + u" \u2014 "_s + l10n.connected();
    return kBrand + u" \u2014 "_s + l10n.connected() + u" \u00B7 "_s + node;
}

std::optional<TrayMenuItem> Tray::buildNodeMenu(const TrayState &state) const {
    const auto group = primaryGroup(state.groups);
    if (!group) return std::nullopt;
    const QString selected = selectedNode(state, *group);
    const QStringList logical = logicalNodeGroupNames(state.groups);
    TrayMenuItem menu = item(TrayMenuItem::Type::submenu, AppLocalizations().selectNode(), false, {});
    for (const Proxy &member : group->all) {
        if (!isUserSelectableProxy(member, logical)) continue;
        // The check mark and changeProxy go by the member's name, since the label may be the
        // translated text for automatic selection. When the selected node was filtered out above,
        // no item is checked.
        menu.submenu.push_back(item(TrayMenuItem::Type::checkbox, nodeLabel(member), member.name == selected,
                                    call(_actions.changeProxy, group->name, member.name)));
    }
    if (menu.submenu.isEmpty()) return std::nullopt;
    return menu;
}

QList<TrayMenuItem> Tray::buildMenu(const TrayState &state) const {
    const AppLocalizations l10n;
    using Type = TrayMenuItem::Type;
    QList<TrayMenuItem> menu;
    menu.push_back(item(Type::normal, l10n.show(), false, _actions.show));
    menu.push_back(item(Type::normal, state.isStart ? l10n.disconnect() : l10n.connect(), false, _actions.updateStart));
    menu.push_back(separator());
    if (auto nodes = buildNodeMenu(state)) menu.push_back(std::move(*nodes));
    // Direct mode has no item of its own: neither is checked then.
    for (const Mode mode : {Mode::rule, Mode::global})
        menu.push_back(item(Type::checkbox, l10n::messageForText(pelko::enumName(mode)), state.mode == mode,
                            call(_actions.changeMode, mode)));
    menu.push_back(separator());
    // Each of the two items sets a fixed mode and does not flip it, so clicking the checked one
    // asks for the same mode again.
    menu.push_back(item(Type::checkbox, l10n.standardMode(), !state.tunEnable, call(_actions.setTakeoverMode, false)));
    menu.push_back(item(Type::checkbox, l10n.enhancedMode(), state.tunEnable, call(_actions.setTakeoverMode, true)));
    menu.push_back(separator());
    menu.push_back(item(Type::checkbox, l10n.autoLaunch(), state.autoLaunch, _actions.updateAutoLaunch));
    menu.push_back(separator());
    menu.push_back(item(Type::normal, l10n.exit(), false, _actions.exit));
    return menu;
}

// While state 1 is being applied, states 2 and 3 may arrive: 3 overwrites 2 in the slot, and both
// callers finish when sequence 3 is reported. The wait is a loop because the signal for 1 wakes
// them too early, and the test comes first in case the state is already done.
QCoro::Task<> Tray::update(TrayState state) {
    _pending = std::move(state);
    const quint64 mine = ++_requested;
    if (!_running) runDetached(drain());
    while (_applied < mine) {
        auto signal = qCoro(this, &Tray::applied);
        co_await std::move(signal);
    }
}

QCoro::Task<> Tray::drain() {
    _running = true;
    while (_pending) {
        // The slot is emptied and the sequence noted before the wait, so a state that arrives
        // during apply fills the slot again and is not counted as applied with this one.
        TrayState next = *std::exchange(_pending, std::nullopt);
        const quint64 sequence = _requested;
        try {
            auto applying = apply(std::move(next));
            co_await std::move(applying);
        } catch (...) {
            // The tray service failed: the next state tries again.
            reportCaught(u"tray update"_s);
        }
        // Moves on after a failure too; otherwise the callers waiting in update would not complete
        // until a later state came.
        _applied = sequence;
        Q_EMIT applied(sequence);
    }
    _running = false;
}

QCoro::Task<> Tray::apply(TrayState state) {
    const QString toolTip = statusTooltip(state);
    // Each step named before it is awaited: GCC 12 mishandles temporaries in a co_await.
    auto icon = _service.setIcon(getTryIcon(state.isStart, state.tunEnable));
    co_await std::move(icon);
    auto tip = _service.setToolTip(toolTip);
    co_await std::move(tip);
    auto menu = _service.setContextMenu(buildMenu(state));
    co_await std::move(menu);
    // Reached only when all three service calls succeeded; an exception in a later one leaves the
    // earlier ones in effect and the count unchanged.
    ++_appliedCount;
    updateTrayTitle(state.showTrayTitle);
}

void Tray::destroy() { _service.destroy(); }

#include "moc_tray.cpp"
