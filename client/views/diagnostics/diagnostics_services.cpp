#include "views/diagnostics/diagnostics_services.h"

#include <QJSEngine>

#include <memory>

DiagnosticsServices::DiagnosticsServices(DiagnosticsProbes &probes, DiagnosticsLimits limits, QObject *parent)
    : QObject(parent), _probes(probes), _limits(limits) {}

DiagnosticsServices::~DiagnosticsServices() = default;

SystemDiagnosticsModel *DiagnosticsServices::createPage() {
    auto *page = std::make_unique<SystemDiagnosticsModel>(_probes, _limits).release();
    // The page destroys it when it closes; the engine may collect it too.
    QJSEngine::setObjectOwnership(page, QJSEngine::JavaScriptOwnership);
    return page;
}
