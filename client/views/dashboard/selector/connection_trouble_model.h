#pragma once

// What the connection-trouble dialog needs: the repair texts in the current
// language, the repair itself (run behind a progress note, reported through
// reconnected()), and the road to the diagnostics page. The screen that
// opened the dialog decides what to retry after a successful repair.

#include <QCoroTask>
#include "common/lifetime.h"
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

// The repair texts of one language.
struct RepairTexts {
    QString diagnostics;
    QString reconnect;
    QString cancel;
    QString reconnecting;
    QString reconnectedRetrying;
    QString restored;
    QString stillFailing;
    QString serverTitle;
    QString serverBody;
    QString subTitle;
    QString subBody;
};
// Chosen by the first two letters of the locale name: "zh", "ja", "ru",
// anything else English.
[[nodiscard]] const RepairTexts &repairTextsFor(const QString &localeName);
// Those of the current locale.
[[nodiscard]] const RepairTexts &repairStr();

class ConnectionTroubleModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(QString subTitle READ subTitle CONSTANT)
    Q_PROPERTY(QString subBody READ subBody CONSTANT)
    Q_PROPERTY(QString serverTitle READ serverTitle CONSTANT)
    Q_PROPERTY(QString serverBody READ serverBody CONSTANT)
    Q_PROPERTY(QString diagnosticsText READ diagnosticsText CONSTANT)
    Q_PROPERTY(QString reconnectText READ reconnectText CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(QString reconnectingText READ reconnectingText CONSTANT)
    Q_PROPERTY(QString reconnectedText READ reconnectedText CONSTANT)
    Q_PROPERTY(QString stillFailingText READ stillFailingText CONSTANT)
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

    // The texts follow the language at the time they are read.
    [[nodiscard]] QString subTitle() const { return repairStr().subTitle; }
    [[nodiscard]] QString subBody() const { return repairStr().subBody; }
    [[nodiscard]] QString serverTitle() const { return repairStr().serverTitle; }
    [[nodiscard]] QString serverBody() const { return repairStr().serverBody; }
    [[nodiscard]] QString diagnosticsText() const { return repairStr().diagnostics; }
    [[nodiscard]] QString reconnectText() const { return repairStr().reconnect; }
    [[nodiscard]] QString cancelText() const { return repairStr().cancel; }
    [[nodiscard]] QString reconnectingText() const { return repairStr().reconnecting; }
    [[nodiscard]] QString reconnectedText() const { return repairStr().reconnectedRetrying; }
    [[nodiscard]] QString stillFailingText() const { return repairStr().stillFailing; }
    [[nodiscard]] bool reconnecting() const { return _reconnecting; }

    // Ignored while a repair runs.
    Q_INVOKABLE void reconnect();
    Q_INVOKABLE void openDiagnostics();

Q_SIGNALS:
    void reconnectingChanged();
    void reconnected(bool ok);

private:
    QCoro::Task<> runRepair();

    Ports _ports;
    bool _reconnecting = false;
    Lifetime _lifetime;
};
