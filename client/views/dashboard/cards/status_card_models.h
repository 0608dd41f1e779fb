#pragma once

// The backends of the status cards that only show state: traffic usage,
// network speed, network detection and the intranet address. Each follows
// the one cell it shows and tells its card only when that cell changes, so a
// traffic sample every second reaches the usage and speed cards alone.

#include "common/num_ext.h"
#include "models/state/app_state.h"
#include "providers/cells/state_cell.h"
#include "state/global_state.h"
#include "views/dashboard/frame/dashboard_figures.h"

#include <QColor>
#include <QObject>
#include <QProperty>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AppController;
class AppLocalizations;
class StateContainer;

// Sizes and measures the cards share.
class DashboardCards : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // The height of a card spanning `rows` dashboard rows.
    Q_INVOKABLE static double widgetHeight(int rows, double textScale);
    // The traffic legend is shown only where both labels fit with their
    // swatch: the wider label plus 24.
    Q_INVOKABLE static bool legendFits(double available, double uploadWidth, double downloadWidth);
};

class TrafficUsageCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(double upShare READ upShare NOTIFY changed)
    Q_PROPERTY(double downShare READ downShare NOTIFY changed)
    Q_PROPERTY(QString upValue READ upValue NOTIFY changed)
    Q_PROPERTY(QString upUnit READ upUnit NOTIFY changed)
    Q_PROPERTY(QString downValue READ downValue NOTIFY changed)
    Q_PROPERTY(QString downUnit READ downUnit NOTIFY changed)

public:
    explicit TrafficUsageCardModel(StateContainer &container, QObject *parent = nullptr);
    ~TrafficUsageCardModel() override;

    [[nodiscard]] double upShare() const { return _shares.up; }
    [[nodiscard]] double downShare() const { return _shares.down; }
    // The figures in the language's digits; the card sets each unit beside its
    // figure in the reading direction.
    [[nodiscard]] QString upValue() const;
    [[nodiscard]] QString upUnit() const { return _up.unit; }
    [[nodiscard]] QString downValue() const;
    [[nodiscard]] QString downUnit() const { return _down.unit; }

Q_SIGNALS:
    void changed();

private:
    void read();

    StateContainer &_container;
    QPropertyNotifier _notifier;
    DonutShares _shares;
    TrafficShow _up;
    TrafficShow _down;
    // Its figures are written anew on a language switch.
    std::unique_ptr<AppLocalizations> _texts;
};

class NetworkSpeedCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QVariantList points READ points NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)

public:
    explicit NetworkSpeedCardModel(StateContainer &container, QObject *parent = nullptr);
    ~NetworkSpeedCardModel() override;

    [[nodiscard]] QVariantList points() const;
    [[nodiscard]] const QList<QPointF> &pointList() const { return _points; }
    [[nodiscard]] QString header() const { return _header; }

Q_SIGNALS:
    void changed();

private:
    void read();

    StateContainer &_container;
    QPropertyNotifier _notifier;
    QList<QPointF> _points;
    QString _header;
    // The header is written anew on a language switch.
    std::unique_ptr<AppLocalizations> _texts;
};

class NetworkDetectionCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool hasIpInfo READ hasIpInfo NOTIFY changed)
    Q_PROPERTY(QString flag READ flag NOTIFY changed)
    Q_PROPERTY(QString ip READ ip NOTIFY changed)
    Q_PROPERTY(int body READ body NOTIFY changed)

public:
    // What the body line shows.
    enum Body { IpBody, LoadingBody, TimeoutBody };
    Q_ENUM(Body)

    struct Ports {
        std::function<void(MessageRequest)> showMessage;
    };
    NetworkDetectionCardModel(StateContainer &container, Ports ports, QObject *parent = nullptr);
    // Over the application's message dialog.
    static std::unique_ptr<NetworkDetectionCardModel> forController(AppController &c, QObject *parent = nullptr);
    ~NetworkDetectionCardModel() override;

    [[nodiscard]] bool hasIpInfo() const { return _state.ipInfo.has_value(); }
    // The country's flag; a code that is not two letters A-Z as it came.
    [[nodiscard]] QString flag() const { return _flag; }
    [[nodiscard]] QString ip() const { return _state.ipInfo ? _state.ipInfo->ip : QString(); }
    [[nodiscard]] int body() const;

    // The info button: the note that the lookup relies on an outside service.
    Q_INVOKABLE void showTip();

Q_SIGNALS:
    void changed();

private:
    void read();

    StateContainer &_container;
    Ports _ports;
    QPropertyNotifier _notifier;
    NetworkDetectionState _state;
    QString _flag;
};

class IntranetIpCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(int line READ line NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)

public:
    enum Line {
        LoadingLine = int(IntranetLine::loading),
        NoNetworkLine = int(IntranetLine::noNetwork),
        AddressLine = int(IntranetLine::address)
    };
    Q_ENUM(Line)

    explicit IntranetIpCardModel(StateContainer &container, QObject *parent = nullptr);
    ~IntranetIpCardModel() override;

    [[nodiscard]] int line() const { return int(intranetLine(_ip)); }
    [[nodiscard]] QString address() const { return _ip.value_or(QString()); }

Q_SIGNALS:
    void changed();

private:
    void read();

    StateContainer &_container;
    QPropertyNotifier _notifier;
    std::optional<QString> _ip;
};
