#pragma once

// The backends of the outbound-mode cards and the three quick-option cards.
// Each follows the one setting it shows; a switch writes only its own field.

#include "enum/enums.h"
#include "l10n/app_localizations.h"
#include "views/dashboard/hints/outbound_mode.h"

#include <QObject>
#include <QProperty>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AppController;
class StateContainer;

class OutboundModeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(OutboundMode::Value mode READ mode NOTIFY modeChanged)
    // The two modes the cards offer (OutboundMode values), in order, and their labels.
    Q_PROPERTY(QVariantList offered READ offered CONSTANT)
    Q_PROPERTY(QStringList labels READ labels NOTIFY labelsChanged)

public:
    struct Ports {
        std::function<void(Mode)> changeMode;
    };
    OutboundModeModel(StateContainer &container, Ports ports, QObject *parent = nullptr);
    static std::unique_ptr<OutboundModeModel> forController(AppController &c, QObject *parent = nullptr);
    ~OutboundModeModel() override;

    [[nodiscard]] OutboundMode::Value mode() const { return OutboundMode::of(_mode); }
    [[nodiscard]] QVariantList offered() const;
    [[nodiscard]] QStringList labels() const;

    // A tap on a radio row changes the mode, also to the current one (the
    // change closes or resets the connections again).
    Q_INVOKABLE void tapRow(int mode);
    // Picking a radio or a segment changes only to another mode.
    Q_INVOKABLE void pick(int mode);

Q_SIGNALS:
    void modeChanged();
    void labelsChanged();

private:
    StateContainer &_container;
    Ports _ports;
    AppLocalizations _texts;  // tells when the language changes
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
