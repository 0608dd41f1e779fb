#pragma once

// The notification-area icon as the desktop offers it: an icon, a tool tip
// and a context menu, and the pointer and menu events. The menu is handed
// over whole each time; the service numbers its items.

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>

struct TrayMenuItem {
    enum class Type { normal, separator, checkbox, submenu };
    Type type = Type::normal;
    QString label;
    bool checked = false;
    bool disabled = false;  // separators only
    QList<TrayMenuItem> submenu;
    std::function<void()> onClick;
    int id = 0;  // unique in the menu, given by the service when the menu is set
};

class TrayListener {
public:
    virtual ~TrayListener() = default;
    virtual void onTrayIconMouseDown() {}
    virtual void onTrayIconMouseUp() {}
    virtual void onTrayIconRightMouseDown() {}
    virtual void onTrayIconRightMouseUp() {}
    // After the service ran the item's click action.
    virtual void onTrayMenuItemClick(const TrayMenuItem &item) { Q_UNUSED(item) }
};

class TrayService {
public:
    virtual ~TrayService() = default;

    // `assetPath`: an application asset such as "assets/images/icon/status_1.ico".
    virtual QCoro::Task<> setIcon(QString assetPath) = 0;
    virtual QCoro::Task<> setToolTip(QString toolTip) = 0;
    virtual QCoro::Task<> setContextMenu(QList<TrayMenuItem> items) = 0;
    virtual void popUpContextMenu() = 0;
    // Removes the icon from the notification area.
    virtual void destroy() = 0;

    virtual void addListener(TrayListener *listener) = 0;
    virtual void removeListener(TrayListener *listener) = 0;

    // The menu as last set, with its ids; readable whether or not the desktop
    // shows a notification area.
    [[nodiscard]] virtual QList<TrayMenuItem> contextMenu() const = 0;
    // Clicks the item with that id as the user would: runs its action and
    // tells the listeners. False when no such item is enabled.
    virtual bool clickMenuItem(int id) = 0;
};
