/*
 * Delivers log lines to one replaceable sink, or to Qt's debug output when none is set, and
 * shortens hosts and addresses for logging. gwLog passes its message on unchanged, so callers must
 * run the mask helpers first. gwMaskUrl builds on gwMaskHost, and gwMaskText on gwMaskIp.
 */
#include "common/antiblock/log.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
// A function-local static is built on first use, so logging works even during the static
// initialisation of other sources.
GwLogSink &sinkSlot() {
    static GwLogSink sink;
    return sink;
}
}  // namespace

// Set the sink before other threads log, since the slot is read and replaced without a lock. An
// empty function brings back the debug output.
void setGwLogSink(GwLogSink sink) { sinkSlot() = std::move(sink); }

void gwLog(const QString &message) {
    try {
        if (const auto &sink = sinkSlot()) {
            sink(message);
            return;
        }
        qDebug().noquote() << (u"[GW] "_s + message);
    } catch (...) {
        // The log never takes a request down with it; the sink that failed
        // cannot carry this line, so it goes to Qt's own log.
        qWarning().noquote() << u"[GW] log sink failed, line kept here: "_s + message;
    }
}

QString gwMaskHost(const QString &host) {
    const QString h = host.trimmed();
    if (h.isEmpty()) return u"***"_s;
    const qsizetype dot = h.indexOf(u'.');
    if (dot > 0) return h.left(dot) + u".***"_s;
    return h.left(1) + u"***"_s;
}

QString gwMaskUrl(const QString &url) {
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    // A text without a scheme, such as "api.example.com", parses as a path with no host and so
    // becomes "***".
    if (!u.isValid() || u.host().isEmpty()) return u"***"_s;
    return u.scheme() + u"://"_s + gwMaskHost(u.host());
}

QString gwMaskIp(const QString &ip) {
    const QStringList parts = ip.split(u'.');
    if (parts.size() == 4) return parts[0] + u'.' + parts[1] + u".*.*"_s;
    if (ip.size() > 4) return ip.left(4) + u"***"_s;
    return u"***"_s;
}

QString gwMaskText(const QString &text) {
    static const QRegularExpression ipv4(uR"(\b(\d{1,3})\.(\d{1,3})\.\d{1,3}\.\d{1,3}\b)"_s);
    static const QRegularExpression ipv6(uR"(\b[0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{0,4}){2,7}\b)"_s);
    static const QRegularExpression host(uR"(\b([A-Za-z0-9-]+)((?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,})\b)"_s);
    QString out = text;
    out.replace(ipv4, u"\\1.\\2.*.*"_s);
    QString result;
    qsizetype last = 0;
    for (auto it = ipv6.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        // The pattern goes by shape: "2001:db8::1" becomes "2001***", and a clock time such as
        // "12:34:56" becomes "12:3***".
        if (m.captured(0).count(u':') < 2 || m.captured(0).size() < 3) continue;
        result += out.mid(last, m.capturedStart(0) - last) + gwMaskIp(m.captured(0));
        last = m.capturedEnd(0);
    }
    result += out.mid(last);
    out = result;
    result.clear();
    last = 0;
    for (auto it = host.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        // Addresses masked above stay as they are, because a host must end in a label of at least
        // two letters.
        result += out.mid(last, m.capturedStart(0) - last) + m.captured(1) + u".***"_s;
        last = m.capturedEnd(0);
    }
    result += out.mid(last);
    return result;
}
