#pragma once

// Makes the model of each opening of the diagnostics page; the page owns it
// and destroys it when it closes, which ends its run at the next check.

#include "views/diagnostics/system_diagnostics_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class DiagnosticsProbes;

class DiagnosticsServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the start-up")

public:
    explicit DiagnosticsServices(DiagnosticsProbes &probes, DiagnosticsLimits limits = {}, QObject *parent = nullptr);
    ~DiagnosticsServices() override;

    Q_INVOKABLE SystemDiagnosticsModel *createPage();

private:
    DiagnosticsProbes &_probes;
    DiagnosticsLimits _limits;
};
