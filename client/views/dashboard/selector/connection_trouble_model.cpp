#include "views/dashboard/selector/connection_trouble_model.h"

#include "common/antiblock/connection_repair.h"
#include "common/caught.h"
#include "common/detached_task.h"
#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

ConnectionTroubleModel::ConnectionTroubleModel(Ports ports, QObject *parent)
    : QObject(parent), _ports(std::move(ports)), _texts(std::make_unique<AppLocalizations>()) {
    connect(_texts.get(), &AppLocalizations::languageChanged, this, &ConnectionTroubleModel::textsChanged);
}

ConnectionTroubleModel::~ConnectionTroubleModel() = default;

std::unique_ptr<ConnectionTroubleModel> ConnectionTroubleModel::forGateway(std::function<void()> openDiagnostics,
                                                                           QObject *parent) {
    Ports ports;
    ports.repair = [] { return repairConnection(); };
    ports.openDiagnostics = std::move(openDiagnostics);
    return std::make_unique<ConnectionTroubleModel>(std::move(ports), parent);
}

QString ConnectionTroubleModel::subTitle() const { return _texts->repairSubTitle(); }
QString ConnectionTroubleModel::subBody() const { return _texts->repairSubBody(); }
QString ConnectionTroubleModel::serverTitle() const { return _texts->repairServerTitle(); }
QString ConnectionTroubleModel::serverBody() const { return _texts->repairServerBody(); }
QString ConnectionTroubleModel::diagnosticsText() const { return _texts->repairDiagnostics(); }
QString ConnectionTroubleModel::reconnectText() const { return _texts->repairReconnect(); }
QString ConnectionTroubleModel::cancelText() const { return _texts->cancel(); }
QString ConnectionTroubleModel::reconnectingText() const { return _texts->repairReconnecting(); }
QString ConnectionTroubleModel::reconnectedText() const { return _texts->repairReconnectedRetrying(); }
QString ConnectionTroubleModel::stillFailingText() const { return _texts->repairStillFailing(); }

void ConnectionTroubleModel::reconnect() {
    if (_reconnecting) return;
    runDetached(runRepair());
}

void ConnectionTroubleModel::openDiagnostics() {
    if (_ports.openDiagnostics) _ports.openDiagnostics();
}

QCoro::Task<> ConnectionTroubleModel::runRepair() {
    const Lifetime::Token life = _lifetime.token();
    _reconnecting = true;
    Q_EMIT reconnectingChanged();
    bool ok = false;
    try {
        if (_ports.repair) {
            auto repairing = _ports.repair();
            ok = co_await std::move(repairing);
        }
    } catch (...) {
        logCaught(u"connection repair"_s);
        ok = false;
    }
    if (life.ended()) co_return;
    _reconnecting = false;
    Q_EMIT reconnectingChanged();
    Q_EMIT reconnected(ok);
}

#include "moc_connection_trouble_model.cpp"
