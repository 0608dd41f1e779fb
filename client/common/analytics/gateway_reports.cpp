/*
 * Builds the process-wide client-report outbox together with the sender and identity it works
 * with. Both the sender and the identity use the same gateway client, so reports travel through
 * the client whose install id they carry.
 */
#include "common/analytics/gateway_reports.h"

#include "common/analytics/analytics_store.h"
#include "common/antiblock/gateway_client.h"
#include "common/antiblock/gateway_service.h"

#include <QCoreApplication>
#include <QSysInfo>

using namespace Qt::StringLiterals;

QString GatewayReportIdentity::installId() const { return _client.installId(); }

QString GatewayReportIdentity::appVersion() const { return QCoreApplication::applicationVersion(); }

GatewayReportIdentity::GatewayReportIdentity(const GatewayClient &client, std::function<QString()> systemName)
    : _client(client), _systemName(std::move(systemName)) {
    if (!_systemName) _systemName = [] { return QSysInfo::prettyProductName(); };
}

QString GatewayReportIdentity::osVersion() const {
    // The cache is mutable and filled without a lock, because this method is const.
    if (!_osVersion) _osVersion = _systemName();
    return *_osVersion;
}

QString GatewayReportIdentity::device() const { return u"windows"_s; }

// The outbox is handed _sender and _identity, so it must stay declared after them: members are
// built in declaration order and destroyed in reverse.
GatewayReports::GatewayReports(GatewayClient &client, std::shared_ptr<AnalyticsStateStore> store)
    : _sender(client), _identity(client), _outbox(std::move(store), _sender, _identity) {}

ClientReportOutbox &clientReportOutbox() {
    // Crash capture records into it from the start of the process, before
    // the boot has made anything: it is made at first use.
    static GatewayReports reports(gateway(), std::make_shared<SharedPreferencesAnalyticsStateStore>());
    return reports.outbox();
}
