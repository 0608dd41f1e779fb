#pragma once

// Counts quick taps on the about page's header: five in a row, each within a
// second of the one before, fire `triggered`. A slower tap starts a new count.
// One lives with each about page, so leaving the page forgets the count.

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class DeveloperModeDetector : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(DeveloperModeDetector)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static constexpr int kTaps = 5;
    static constexpr int kWindowMs = 1000;

    explicit DeveloperModeDetector(QObject *parent = nullptr);

    [[nodiscard]] int count() const { return _count; }
    Q_INVOKABLE void tap();

Q_SIGNALS:
    void triggered();
    void countChanged();

private:
    void setCount(int count);

    int _count = 0;
    QTimer _reset;
};
