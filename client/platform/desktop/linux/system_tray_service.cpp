/*
 * Shows a tray icon with a menu built from TrayMenuItem lists and passes clicks on to listeners.
 * The icon is made by whichever setter runs first, and destroy bars it from coming back.
 * setContextMenu numbers the items, keeps them in _items and builds a QMenu whose actions carry
 * the number; a click from the menu or from clickMenuItem is looked up there again and goes
 * through onItemTriggered.
 */
#include "platform/desktop/linux/system_tray_service.h"

#include "common/caught.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

SystemTrayService::SystemTrayService(QObject *parent) : QObject(parent) {}

SystemTrayService::~SystemTrayService() {
    // Members are destroyed in reverse order of declaration, so _menu goes before _icon; the icon
    // has to let go of it first.
    if (_icon) _icon->setContextMenu(nullptr);
}

QString SystemTrayService::resourceOf(const QString &assetPath) { return u":/"_s + assetPath; }

void SystemTrayService::ensureIcon() {
    if (_icon || _destroyed) return;
    _icon = std::make_unique<QSystemTrayIcon>();
    connect(_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The toolkit reports whole clicks: each becomes a press and a release.
        const QList<TrayListener *> listeners = _listeners;
        if (reason == QSystemTrayIcon::Trigger) {
            for (TrayListener *l : listeners) l->onTrayIconMouseDown();
            for (TrayListener *l : listeners) l->onTrayIconMouseUp();
        } else if (reason == QSystemTrayIcon::Context) {
            for (TrayListener *l : listeners) l->onTrayIconRightMouseDown();
            for (TrayListener *l : listeners) l->onTrayIconRightMouseUp();
        }
    });
}

QCoro::Task<> SystemTrayService::setIcon(QString assetPath) {
    ensureIcon();
    if (!_icon) co_return;
    _icon->setIcon(QIcon(resourceOf(assetPath)));
    // With no notification area at this moment the icon is not shown but keeps its image; a later
    // setIcon asks again.
    if (QSystemTrayIcon::isSystemTrayAvailable()) _icon->show();
}

QCoro::Task<> SystemTrayService::setToolTip(QString toolTip) {
    ensureIcon();
    if (_icon) _icon->setToolTip(toolTip);
    co_return;
}

QCoro::Task<> SystemTrayService::setContextMenu(QList<TrayMenuItem> items) {
    _nextId = 1;
    // Numbers depth first, separators and submenus included: A, a submenu B holding C and D, then
    // E get 1, 2, 3, 4 and 5.
    auto number = [this](auto &self, QList<TrayMenuItem> &list) -> void {
        for (TrayMenuItem &item : list) {
            item.id = _nextId++;
            self(self, item.submenu);
        }
    };
    number(number, items);
    _items = std::move(items);
    auto menu = std::make_unique<QMenu>();
    fill(*menu, _items);
    ensureIcon();
    // The icon gets the new menu before the old one is given up, so it is not left pointing at a
    // deleted one.
    if (_icon) _icon->setContextMenu(menu.get());
    // The old menu may still be on screen or inside its own signal: let it go later.
    if (_menu) _menu.release()->deleteLater();
    _menu = std::move(menu);
    co_return;
}

void SystemTrayService::fill(QMenu &menu, const QList<TrayMenuItem> &items) {
    for (const TrayMenuItem &item : items) {
        switch (item.type) {
        case TrayMenuItem::Type::separator:
            menu.addSeparator();
            break;
        case TrayMenuItem::Type::submenu:
            // The submenu belongs to its parent menu, so deleting the top menu frees the whole
            // tree.
            fill(*menu.addMenu(item.label), item.submenu);
            break;
        case TrayMenuItem::Type::normal:
        case TrayMenuItem::Type::checkbox: {
            QAction *action = menu.addAction(item.label);
            action->setEnabled(!item.disabled);
            if (item.type == TrayMenuItem::Type::checkbox) {
                action->setCheckable(true);
                action->setChecked(item.checked);
            }
            const int id = item.id;
            connect(action, &QAction::triggered, this, [this, id, action, checked = item.checked] {
                // The mark shows the state the menu was made from until the
                // next menu arrives; a click that changes nothing leaves it.
                if (action->isCheckable()) action->setChecked(checked);
                onItemTriggered(id);
            });
            break;
        }
        }
    }
}

const TrayMenuItem *SystemTrayService::find(int id) const {
    const auto search = [id](auto &self, const QList<TrayMenuItem> &list) -> const TrayMenuItem * {
        for (const TrayMenuItem &item : list) {
            if (item.id == id) return &item;
            if (const TrayMenuItem *inner = self(self, item.submenu)) return inner;
        }
        return nullptr;
    };
    return search(search, _items);
}

void SystemTrayService::onItemTriggered(int id) {
    const TrayMenuItem *found = find(id);
    if (!found) return;
    const TrayMenuItem item = *found;  // the action may replace the menu
    if (item.onClick) {
        // Caught here so that an exception does not unwind through Qt's signal delivery.
        try {
            item.onClick();
        } catch (...) {
            reportCaught(u"tray menu action"_s);
        }
    }
    // Copied after the action has run, so listeners it added or removed are already accounted for;
    // the copy keeps the loop valid if a callback changes the list.
    const QList<TrayListener *> listeners = _listeners;
    for (TrayListener *l : listeners) l->onTrayMenuItemClick(item);
}

bool SystemTrayService::clickMenuItem(int id) {
    const TrayMenuItem *item = find(id);
    // A click made in code does not pass through QMenu, so what a user could not click is refused
    // here.
    if (!item || item->disabled || item->type == TrayMenuItem::Type::separator ||
        item->type == TrayMenuItem::Type::submenu)
        return false;
    onItemTriggered(id);
    return true;
}

void SystemTrayService::popUpContextMenu() {
    // Both kinds of notification area on Linux (the embedded icon and the
    // D-Bus item) pop the menu they were given up on a right click
    // themselves: showing it here too would open it twice.
}

void SystemTrayService::destroy() {
    // Set even when no icon exists yet, so that a later setIcon, setToolTip or setContextMenu does
    // not create one.
    _destroyed = true;
    if (!_icon) return;
    _icon->hide();
    _icon->setContextMenu(nullptr);
    _icon.reset();
}

void SystemTrayService::addListener(TrayListener *listener) {
    if (!_listeners.contains(listener)) _listeners.push_back(listener);
}

void SystemTrayService::removeListener(TrayListener *listener) { _listeners.removeAll(listener); }

#include "moc_system_tray_service.cpp"
