/*
 * Builds display texts from traffic counts and connection metadata. Byte amounts pass through one
 * helper, so both directions of a speed line are scaled and given a unit in the same way, each on
 * its own.
 */
#include "models/common/display_texts.h"

#include "common/date_time_ext.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
QString shown(double bytes) { return TrafficShowExt::show(NumExt::traffic(bytes)); }
}  // namespace

QString TrafficShowExt::show(const TrafficShow &t) { return t.value + t.unit; }

double TrafficExt::speed(const Traffic &t) { return t.up.toDouble() + t.down.toDouble(); }

QString TrafficExt::speedText(const Traffic &t) {
    return u"↑ "_s + shown(t.up.toDouble()) + u"/s   ↓ "_s + shown(t.down.toDouble()) + u"/s"_s;
}

QString TrackerInfoExt::progressText(const TrackerInfo &info) {
    QString text = info.metadata.process;
    // Uid 0 counts as nothing to show. With no process name, uid 1000 gives "(1000)".
    if (info.metadata.uid != 0) text += u'(' + QString::number(info.metadata.uid) + u')';
    return text.trimmed();
}

QString TrackerInfoExt::desc(const TrackerInfo &info) {
    QStringList where;
    for (const QString &part : {info.metadata.host, info.metadata.destinationIP})
        if (!part.isEmpty()) where.append(part);
    return info.metadata.network + u"://"_s + where.join(u'/') + u':' + info.metadata.destinationPort;
}
