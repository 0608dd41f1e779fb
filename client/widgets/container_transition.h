#pragma once

#include "widgets/container_frame.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The animation state of one open-container route. QML drives `value`
// linearly (0 closed .. 1 open) after calling forward() or reverse(); the
// frame values follow from it, so a test can set `value` and read exactly
// what a frame at that moment draws.
class ContainerTransition : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ContainerTransition)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY frameChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool interrupted READ interrupted NOTIFY statusChanged)
    Q_PROPERTY(double rectProgress READ rectProgress NOTIFY frameChanged)
    Q_PROPERTY(double closedOpacity READ closedOpacity NOTIFY frameChanged)
    Q_PROPERTY(double openOpacity READ openOpacity NOTIFY frameChanged)
    Q_PROPERTY(double colorMix READ colorMix NOTIFY frameChanged)

public:
    enum Status { Dismissed, Forward, Reverse, Completed };
    Q_ENUM(Status)

    explicit ContainerTransition(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] double value() const { return _value; }
    void setValue(double v);
    [[nodiscard]] Status status() const { return _status; }
    [[nodiscard]] bool interrupted() const { return _interrupted; }
    [[nodiscard]] double rectProgress() const { return _frame.rectProgress; }
    [[nodiscard]] double closedOpacity() const { return _frame.closedOpacity; }
    [[nodiscard]] double openOpacity() const { return _frame.openOpacity; }
    [[nodiscard]] double colorMix() const { return _frame.colorMix; }

    // Starts a run towards 1 or 0 from the current value.
    Q_INVOKABLE void forward();
    Q_INVOKABLE void reverse();

Q_SIGNALS:
    void frameChanged();
    void statusChanged();

private:
    void moveTo(Status s);
    void recompute();

    double _value = 0;
    Status _status = Dismissed;
    std::optional<RouteStatus> _lastStatus;
    std::optional<RouteStatus> _currentStatus;
    bool _interrupted = false;
    ContainerFrame _frame = containerFrame(0, RouteStatus::Dismissed, false);
};
