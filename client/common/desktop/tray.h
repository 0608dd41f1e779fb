#pragma once

// The notification-area icon, its tool tip and its menu, made whole from one
// TrayState each time. Updates run one after another and the newest state
// wins: a state that arrives while one is being applied waits, and states
// overtaken meanwhile are skipped, so icon, tool tip and menu always come
// from the same state.

#include "models/group.h"
#include "models/state/tray_state.h"
#include "platform/services/tray_service.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

// What the menu's items do; each may be empty (the item then does nothing).
struct TrayActions {
    std::function<void()> show;                                    // show the main window
    std::function<void()> updateStart;                             // start when stopped, stop when running
    std::function<void(Mode)> changeMode;                          // outbound mode
    std::function<void(bool tun)> setTakeoverMode;                 // TUN adapter or system proxy
    std::function<void()> updateAutoLaunch;                        // flip run at login
    std::function<void()> exit;                                    // the exit sequence, not quiet
    std::function<void(QString group, QString node)> changeProxy;  // debounced node change
};

class Tray final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Tray)

public:
    static const QString trayIconSuffix;  // "ico"

    Tray(TrayService &service, TrayActions actions, QObject *parent = nullptr);
    ~Tray() override;

    // Completes once this state, or a newer one, is on the icon and the menu.
    QCoro::Task<> update(TrayState state);
    // Removes the icon (the exit sequence).
    void destroy();

    [[nodiscard]] static QString getTryIcon(bool isStart, bool tunEnable);
    [[nodiscard]] static QString statusTooltip(const TrayState &state);
    [[nodiscard]] static std::optional<Group> primaryGroup(const QList<Group> &groups);
    [[nodiscard]] static QString nodeLabel(const Proxy &member);
    // The "Select node" submenu item; none when no member of the primary group is selectable.
    [[nodiscard]] std::optional<TrayMenuItem> buildNodeMenu(const TrayState &state) const;
    // The whole menu, in its order.
    [[nodiscard]] QList<TrayMenuItem> buildMenu(const TrayState &state) const;
    // The desktop shows no title beside the icon.
    void updateTrayTitle(bool showTrayTitle) { Q_UNUSED(showTrayTitle) }

    // States handed to the service so far (each applied whole).
    [[nodiscard]] int appliedCount() const { return _appliedCount; }

Q_SIGNALS:
    void applied(quint64 sequence);

private:
    QCoro::Task<> apply(TrayState state);
    QCoro::Task<> drain();

    TrayService &_service;
    TrayActions _actions;
    std::optional<TrayState> _pending;
    quint64 _requested = 0;  // sequence of the newest state asked for
    quint64 _applied = 0;    // sequence of the newest state applied
    bool _running = false;
    int _appliedCount = 0;
};
