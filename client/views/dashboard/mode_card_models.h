#pragma once

// The backends of the outbound-mode cards and the three quick-option cards.
// Each follows the one setting it shows; a switch writes only its own field.

#include "enum/enums.h"

#include <QObject>
#include <QProperty>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AppController;
class StateContainer;

class OutboundModeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    // "rule", "global" or "direct".
    Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)
    // The two modes the cards offer, in order.
    Q_PROPERTY(QStringList offered READ offered CONSTANT)

public:
    struct Ports {
        std::function<void(Mode)> changeMode;
    };
    OutboundModeModel(StateContainer &container, Ports ports, QObject *parent = nullptr);
    static std::unique_ptr<OutboundModeModel> forController(AppController &c, QObject *parent = nullptr);
    ~OutboundModeModel() override;

    [[nodiscard]] QString mode() const;
    [[nodiscard]] QStringList offered() const;

    // A tap on a radio row changes the mode, also to the current one (the
    // change closes or resets the connections again).
    Q_INVOKABLE void tapRow(const QString &mode);
    // Picking a radio or a segment changes only to another mode.
    Q_INVOKABLE void pick(const QString &mode);

Q_SIGNALS:
    void modeChanged();

private:
    StateContainer &_container;
    Ports _ports;
    QPropertyNotifier _notifier;
    Mode _mode;
};

class QuickOptionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool value READ value NOTIFY valueChanged)

public:
    enum class Kind { tun, systemProxy, vpn };
    QuickOptionModel(StateContainer &container, Kind kind, QObject *parent = nullptr);
    ~QuickOptionModel() override;

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] bool value() const { return _value; }
    // Writes the one field; everything else in the record stays as it is.
    Q_INVOKABLE void setValue(bool on);

Q_SIGNALS:
    void valueChanged();

private:
    [[nodiscard]] bool read() const;

    StateContainer &_container;
    Kind _kind;
    QPropertyNotifier _notifier;
    bool _value = false;
};
