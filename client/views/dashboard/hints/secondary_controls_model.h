#pragma once

// The row under the hint banners: the outbound mode (rule or global; direct
// selects neither) and whether TUN takes over the traffic. Both follow the
// engine settings as stored, so a failed change leaves the row as it was.

#include "enum/enums.h"
#include "views/dashboard/hints/outbound_mode.h"

#include <QObject>
#include <QProperty>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

class AppController;
class StateContainer;
class SystemOperations;

class SecondaryControlsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(OutboundMode::Value mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(bool tunOn READ tunOn NOTIFY tunOnChanged)

public:
    struct Ports {
        std::function<void(Mode mode)> changeMode;
        std::function<void(bool tun)> setTakeoverMode;
    };

    SecondaryControlsModel(StateContainer &container, Ports ports, QObject *parent = nullptr);
    static std::unique_ptr<SecondaryControlsModel> forServices(AppController &c, SystemOperations &system,
                                                               QObject *parent = nullptr);
    ~SecondaryControlsModel() override;

    [[nodiscard]] OutboundMode::Value mode() const { return OutboundMode::of(_mode); }
    [[nodiscard]] bool tunOn() const { return _tun; }

    // The same mode again is passed on too: the engine takes it once more.
    // A value that names no mode is ignored.
    Q_INVOKABLE void changeMode(int mode);
    Q_INVOKABLE void setTakeoverMode(bool tun);

Q_SIGNALS:
    void modeChanged();
    void tunOnChanged();

private:
    void read();

    StateContainer &_container;
    Ports _ports;
    Mode _mode = Mode::rule;
    bool _tun = false;
    std::vector<QPropertyNotifier> _notifiers;
};
