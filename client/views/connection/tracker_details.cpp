/*
 * Turns one connection record into the rows of its details sheet. The items function decides which
 * rows exist and in what order, and forSheet repacks them as maps for QML and puts the proxy
 * chains at the end. Both read the record only and keep nothing between calls.
 */
#include "views/connection/tracker_details.h"

#include "common/date_time_ext.h"
#include "common/enum_meta.h"
#include "common/num_ext.h"
#include "l10n/app_localizations.h"
#include "models/common/display_texts.h"
#include "views/shared/number_text.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

QString size(qint64 bytes) { return trafficText(double(bytes)); }

QString withSuffix(const QString &text, const QString &open, const QString &suffix, const QString &close = {}) {
    return suffix.isEmpty() ? text : text + open + suffix + close;
}

}  // namespace

QList<TrackerDetail> TrackerDetails::items(const TrackerInfo &info, const AppLocalizations &texts) {
    const Metadata &m = info.metadata;
    QList<TrackerDetail> out;
    const auto add = [&out](const char *key, const QString &label, const QString &value) {
        out.append(TrackerDetail{QString::fromLatin1(key), label, value});
    };
    // Creation time, network, rule, upload and download are added without a test, so these rows
    // are there for every record.
    add("creationTime", texts.creationTime(), DateTimeExtension::showFull(info.start));
    // The sheet keeps the process text as it is, surrounding spaces included.
    const QString process = withSuffix(m.process, u"("_s, m.uid != 0 ? QString::number(m.uid) : QString(), u")"_s);
    // A uid of 0 counts as none and shows no brackets. With an empty process name and uid 1000 the
    // text is "(1000)", so the row still appears.
    if (!process.isEmpty()) add("process", texts.process(), process);
    add("networkType", texts.networkType(), m.network);
    add("rule", texts.rule(), withSuffix(info.rule, u"("_s, info.rulePayload, u")"_s));
    if (!m.host.isEmpty()) add("host", texts.host(), m.host);
    if (!m.sourceIP.isEmpty()) add("source", texts.source(), withSuffix(m.sourceIP, u":"_s, m.sourcePort));
    if (!m.destinationIP.isEmpty())
        add("destination", texts.destination(), withSuffix(m.destinationIP, u":"_s, m.destinationPort));
    add("upload", texts.upload(), size(info.upload));
    add("download", texts.download(), size(info.download));
    if (!m.destinationGeoIP.isEmpty())
        add("destinationGeoIP", texts.destinationGeoIP(), QStringList(m.destinationGeoIP).join(u' '));
    if (!m.destinationIPASN.isEmpty()) add("destinationIPASN", texts.destinationIPASN(), m.destinationIPASN);
    // The mode is optional and may be read only once it is known to be set.
    if (m.dnsMode) add("dnsMode", texts.dnsMode(), pelko::enumName(*m.dnsMode));
    if (!m.specialProxy.isEmpty()) add("specialProxy", texts.specialProxy(), m.specialProxy);
    if (!m.specialRules.isEmpty()) add("specialRules", texts.specialRules(), m.specialRules);
    if (!m.remoteDestination.isEmpty()) add("remoteDestination", texts.remoteDestination(), m.remoteDestination);
    return out;
}

QVariantList TrackerDetails::forSheet(const TrackerInfo &info, const AppLocalizations &texts) {
    QVariantList out;
    for (const TrackerDetail &d : items(info, texts))
        out.append(QVariantMap{{u"key"_s, d.key}, {u"label"_s, d.label}, {u"value"_s, d.value}});
    // This item has "chains" in place of "value" and is added even when the list is empty, so
    // readers must tell it apart by its key.
    out.append(QVariantMap{
        {u"key"_s, u"proxyChains"_s}, {u"label"_s, texts.proxyChains()}, {u"chains"_s, QStringList(info.chains)}});
    return out;
}
