#pragma once

// The traffic-reset block of the account page: once 90 % of the quota is
// used, the state of the user's reset request (asked once while eligible) or
// the button that submits one. A submit the gateway took shows as pending at
// once, without asking again.

#include "common/json.h"
#include "common/lifetime.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AccountBackend;
class AppLocalizations;

class TrafficResetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the account services")
    // "", "request", "pending", "approved" or "rejected".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)

public:
    static constexpr double eligibleRatio = 0.9;

    explicit TrafficResetModel(AccountBackend &backend, QObject *parent = nullptr);
    ~TrafficResetModel() override;

    [[nodiscard]] QString state() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString detail() const;
    [[nodiscard]] bool submitting() const { return _submitting; }
    [[nodiscard]] bool loading() const { return _loading; }

    // The account page drew the block with this usage ratio: asks the status
    // when eligible and none is held or on its way.
    Q_INVOKABLE void show(double ratio);
    // After the user confirmed.
    Q_INVOKABLE void submit();

    QCoro::Task<> loadStatus();
    QCoro::Task<> submitNow();

Q_SIGNALS:
    void changed();
    void notify(const QString &text);

private:
    AccountBackend &_backend;
    std::unique_ptr<AppLocalizations> _texts;
    double _ratio = 0;
    std::optional<Json> _status;
    bool _loading = false;
    bool _submitting = false;
    Lifetime _lifetime;
};
