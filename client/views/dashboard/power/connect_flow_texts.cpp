/*
 * Maps the steps, failure reasons and repairs of a connect attempt to localized texts, and joins
 * reason and detail into the line under a step. The functions keep no state and read the texts
 * passed in, so a caller gets another language by calling again.
 */
#include "views/dashboard/power/connect_flow_texts.h"

#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

QString connectStepLabel(const AppLocalizations &texts, ConnectStepId id) {
    // There is no default branch, so compilers that check enum switches can point out a step added
    // without a label. A value outside the list falls through to an empty string.
    switch (id) {
    case ConnectStepId::core:
        return texts.connStepCore();
    case ConnectStepId::adapterAuth:
        return texts.connStepAuth();
    case ConnectStepId::adapterUp:
        return texts.connStepAdapter();
    case ConnectStepId::proxyApply:
        return texts.connStepProxy();
    case ConnectStepId::nodeReach:
        return texts.connStepNode();
    case ConnectStepId::dataFlow:
        return texts.connStepData();
    }
    return QString();
}

QString connectReasonText(const AppLocalizations &texts, ConnectFailReason reason) {
    switch (reason) {
    case ConnectFailReason::helperNotRunning:
        return texts.connFailHelper();
    case ConnectFailReason::adapterMissing:
        return texts.connFailAdapterMissing();
    case ConnectFailReason::proxyNotApplied:
        return texts.connFailProxyTaken();
    case ConnectFailReason::nodeUnreachable:
        return texts.connFailNode();
    case ConnectFailReason::dataFrozen:
        return texts.connFailDataFrozen();
    case ConnectFailReason::tunRouteBroken:
        return texts.connFailTunRoute();
    case ConnectFailReason::dataInconclusive:
        return texts.connDataInconclusive();
    }
    return QString();
}

QString connectRepairLabel(const AppLocalizations &texts, ConnectRepair repair) {
    switch (repair) {
    case ConnectRepair::reconnect:
        return texts.connRepairReconnect();
    case ConnectRepair::reauthorize:
        return texts.connRepairReauthorize();
    case ConnectRepair::switchNode:
        // Shares the general text for selecting a node instead of having a repair text of its own.
        return texts.selectNode();
    case ConnectRepair::reapplyProxy:
        return texts.connRepairFixProxy();
    }
    return QString();
}

QString connectStepSubText(const AppLocalizations &texts, const ConnectStepState &step) {
    const QString reason = step.reason ? connectReasonText(texts, *step.reason) : QString();
    // A reason without a text counts as none, so the detail still shows. Reason "Timeout" with
    // detail "3 s" gives "Timeout · 3 s", with no separator left over when one is missing.
    if (reason.isEmpty()) return step.detail;
    if (step.detail.isEmpty()) return reason;
    return reason + u" · "_s + step.detail;
}
