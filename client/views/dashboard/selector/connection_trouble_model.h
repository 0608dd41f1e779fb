#pragma once

// What the connection-trouble dialog needs: the repair texts in the current
// language (following a switch), the repair itself (run behind a progress
// note, reported through reconnected()), and the road to the diagnostics page.
// The screen that opened the dialog decides what to retry after a successful
// repair.

#include <QCoroTask>
#include "common/lifetime.h"
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class AppLocalizations;

class ConnectionTroubleModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString subTitle READ subTitle NOTIFY textsChanged)
    Q_PROPERTY(QString subBody READ subBody NOTIFY textsChanged)
    Q_PROPERTY(QString serverTitle READ serverTitle NOTIFY textsChanged)
    Q_PROPERTY(QString serverBody READ serverBody NOTIFY textsChanged)
    Q_PROPERTY(QString diagnosticsText READ diagnosticsText NOTIFY textsChanged)
    Q_PROPERTY(QString reconnectText READ reconnectText NOTIFY textsChanged)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY textsChanged)
    Q_PROPERTY(QString reconnectingText READ reconnectingText NOTIFY textsChanged)
    Q_PROPERTY(QString reconnectedText READ reconnectedText NOTIFY textsChanged)
    Q_PROPERTY(QString stillFailingText READ stillFailingText NOTIFY textsChanged)
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY reconnectingChanged)

public:
    struct Ports {
        std::function<QCoro::Task<bool>()> repair;  // true when a way through was found
        std::function<void()> openDiagnostics{};
    };
    explicit ConnectionTroubleModel(Ports ports, QObject *parent = nullptr);
    // Over the shared gateway client's repair; the diagnostics page is
    // reached through `openDiagnostics` (none yet: the button then only closes).
    static std::unique_ptr<ConnectionTroubleModel> forGateway(std::function<void()> openDiagnostics = {},
                                                              QObject *parent = nullptr);
    ~ConnectionTroubleModel() override;

    // The texts follow the language: textsChanged on every switch.
    [[nodiscard]] QString subTitle() const;
    [[nodiscard]] QString subBody() const;
    [[nodiscard]] QString serverTitle() const;
    [[nodiscard]] QString serverBody() const;
    [[nodiscard]] QString diagnosticsText() const;
    [[nodiscard]] QString reconnectText() const;
    [[nodiscard]] QString cancelText() const;
    [[nodiscard]] QString reconnectingText() const;
    [[nodiscard]] QString reconnectedText() const;
    [[nodiscard]] QString stillFailingText() const;
    [[nodiscard]] bool reconnecting() const { return _reconnecting; }

    // Ignored while a repair runs.
    Q_INVOKABLE void reconnect();
    Q_INVOKABLE void openDiagnostics();

Q_SIGNALS:
    void textsChanged();
    void reconnectingChanged();
    void reconnected(bool ok);

private:
    QCoro::Task<> runRepair();

    Ports _ports;
    bool _reconnecting = false;
    std::unique_ptr<AppLocalizations> _texts;
    Lifetime _lifetime;
};
