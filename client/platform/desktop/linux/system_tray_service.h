#pragma once

// The tray service over QSystemTrayIcon and a QMenu (Qt Widgets: the program
// runs a QApplication). Without a notification area on the desktop the icon
// is not shown, but the menu is still built and can be clicked through
// clickMenuItem.

#include "platform/services/tray_service.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QSystemTrayIcon;

class SystemTrayService final : public QObject, public TrayService {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemTrayService)

public:
    explicit SystemTrayService(QObject *parent = nullptr);
    ~SystemTrayService() override;

    QCoro::Task<> setIcon(QString assetPath) override;
    QCoro::Task<> setToolTip(QString toolTip) override;
    QCoro::Task<> setContextMenu(QList<TrayMenuItem> items) override;
    void popUpContextMenu() override;
    void destroy() override;
    void addListener(TrayListener *listener) override;
    void removeListener(TrayListener *listener) override;
    [[nodiscard]] QList<TrayMenuItem> contextMenu() const override { return _items; }
    bool clickMenuItem(int id) override;

    // Where an asset path such as "assets/images/icon/status_1.ico" is read.
    [[nodiscard]] static QString resourceOf(const QString &assetPath);

private:
    void ensureIcon();
    void fill(QMenu &menu, const QList<TrayMenuItem> &items);
    void onItemTriggered(int id);
    [[nodiscard]] const TrayMenuItem *find(int id) const;

    std::unique_ptr<QSystemTrayIcon> _icon;
    std::unique_ptr<QMenu> _menu;
    QList<TrayMenuItem> _items;
    QList<TrayListener *> _listeners;
    int _nextId = 1;
    bool _destroyed = false;
};
