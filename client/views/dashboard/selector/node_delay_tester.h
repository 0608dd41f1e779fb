#pragma once

// The latency of the node the selector card names, measured on request
// against a fixed check address (not the user's test address), with its own
// time limit. The result belongs to one node: naming another clears it.

#include "common/lifetime.h"
#include "models/core/delay.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppController;

// How a measured delay reads: "<n>ms" green below 200, orange up to 499, red
// from 500; a failed or expired test (0 or less) "Timeout" in red.
struct DelayLook {
    QString text;
    QColor color;
    bool operator==(const DelayLook &) const = default;
};
[[nodiscard]] DelayLook delayLook(qint64 delay, const QString &timeoutText);

class NodeDelayTester : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString node READ node WRITE setNode NOTIFY nodeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(int result READ resultValue NOTIFY changed)
    Q_PROPERTY(QString resultText READ resultText NOTIFY changed)
    Q_PROPERTY(QColor resultColor READ resultColor NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kLimit{8'000};

    struct Ports {
        std::function<QCoro::Task<Delay>(QString url, QString node)> getDelay;
        QString url;  // the fixed check address
    };
    explicit NodeDelayTester(Ports ports, QObject *parent = nullptr);
    static std::unique_ptr<NodeDelayTester> forController(AppController &c, QObject *parent = nullptr);
    ~NodeDelayTester() override;

    [[nodiscard]] QString node() const { return _node; }
    void setNode(const QString &node);
    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] bool hasResult() const { return _result.has_value(); }
    [[nodiscard]] std::optional<qint64> result() const { return _result; }
    [[nodiscard]] int resultValue() const { return _result ? int(*_result) : 0; }
    [[nodiscard]] QString resultText() const;
    [[nodiscard]] QColor resultColor() const;

    // Ignored while a test runs.
    Q_INVOKABLE void test();
    [[nodiscard]] QCoro::Task<> run();

Q_SIGNALS:
    void nodeChanged();
    void changed();

private:
    Ports _ports;
    QString _node;
    bool _busy = false;
    std::optional<qint64> _result;
    // A test started for another node must not write its answer here.
    quint64 _generation = 0;
    Lifetime _lifetime;
};
