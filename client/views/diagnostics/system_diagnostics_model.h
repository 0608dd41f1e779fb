#pragma once

// The diagnostics page: eight checks run strictly one after another (net, gw,
// cf, table, login, sub, core, clock), each row with its state, detail and
// fix; a fix, and the one-tap repair, end in a full run. One run, fix or
// repair at a time: presses meanwhile are ignored. Every wait has its own
// limit; a page that went stops the run at the next check and is never
// written to again.

#include "common/lifetime.h"
#include "views/diagnostics/diagnostics_checks.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>

#include <qcoro/qcorotask.h>

class DiagnosticsProbes;

// How long each wait of the page may take before it counts as a failure.
struct DiagnosticsLimits {
    std::chrono::milliseconds internet{5'000};
    std::chrono::milliseconds gateway{30'000};
    std::chrono::milliseconds subscription{45'000};
    std::chrono::milliseconds optimize{60'000};
    std::chrono::milliseconds refresh{30'000};
    std::chrono::milliseconds repair{120'000};
};

class SystemDiagnosticsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the diagnostics services")
    // One map per row in the fixed order: key, title, state ("checking",
    // "ok", "warn", "fail", "na"), detail, fixLabel (empty: no fix).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool running READ running NOTIFY busyChanged)
    // A fix or the one-tap repair is under way.
    Q_PROPERTY(bool fixing READ fixing NOTIFY busyChanged)
    Q_PROPERTY(bool repairing READ repairing NOTIFY busyChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString recheckText READ recheckText CONSTANT)
    Q_PROPERTY(QString reconnectText READ reconnectText CONSTANT)
    Q_PROPERTY(QString reconnectingText READ reconnectingText CONSTANT)

public:
    explicit SystemDiagnosticsModel(DiagnosticsProbes &probes, DiagnosticsLimits limits = {},
                                    QObject *parent = nullptr);
    ~SystemDiagnosticsModel() override;

    [[nodiscard]] static const QStringList &keys();

    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] bool running() const { return _running; }
    [[nodiscard]] bool fixing() const { return _fixing; }
    [[nodiscard]] bool repairing() const { return _repairing; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString recheckText() const;
    [[nodiscard]] QString reconnectText() const;
    [[nodiscard]] QString reconnectingText() const;
    // The row of `key` (a checking row for an unknown key).
    [[nodiscard]] DiagResult result(const QString &key) const;

    Q_INVOKABLE void recheck();
    Q_INVOKABLE void fix(const QString &key);
    Q_INVOKABLE void repair();

    QCoro::Task<> runAll();
    QCoro::Task<> runFix(QString key);
    QCoro::Task<> runRepair();

Q_SIGNALS:
    void rowsChanged();
    void busyChanged();
    // The one-tap repair ended with the page still there.
    void repairFinished(bool ok, const QString &text);

private:
    void set(const QString &key, DiagResult result);
    void setBusy(bool *flag, bool on);
    // False on a failure, an exception (logged) or the end of `limit`.
    static QCoro::Task<bool> limited(QCoro::Task<bool> task, std::chrono::milliseconds limit, QString what);
    QCoro::Task<> checkNet();
    QCoro::Task<> checkGateway();
    void checkCf();
    void checkTable();
    void checkLogin();
    QCoro::Task<> checkSub();

    DiagnosticsProbes &_probes;
    DiagnosticsLimits _limits;
    QList<DiagResult> _rows;
    bool _running = false;
    bool _fixing = false;
    bool _repairing = false;
    Lifetime _lifetime;
};
