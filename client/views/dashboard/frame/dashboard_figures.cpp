/*
 * Turns raw readings into values the dashboard can show as they are. Traffic samples pass through
 * one newest-sample lookup and one formatter, so the bar and the speed header show the same rates,
 * while the remaining functions each convert a single input. Bad or absent input yields a zero, an
 * empty figure or the unchanged text, not an error. No state is kept between calls.
 */
#include "views/dashboard/frame/dashboard_figures.h"

#include "common/num_ext.h"
#include "models/common/display_texts.h"
#include "views/shared/number_text.h"

#include <QFile>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Samples run oldest to newest, so the last one is the current rate; the empty check is needed
// because last() on an empty list is undefined.
Traffic newest(const QList<Traffic> &samples) { return samples.isEmpty() ? Traffic{} : samples.last(); }

// A total, or with `perSecond` a rate, in the language's digits and order.
QString shown(const pelko::json::Number &bytes, const QString &perSecond = {}) {
    return trafficText(bytes.toDouble(), perSecond);
}

}  // namespace

TrafficBarFigures trafficBarFigures(const QList<Traffic> &samples, const Traffic &total) {
    const Traffic rate = newest(samples);
    return TrafficBarFigures{shown(rate.up, u"/s"_s), shown(total.up), shown(rate.down, u"/s"_s), shown(total.down)};
}

// The added 1 keeps both shares above zero: totals 0 and 0 give 1 and 1, totals 3 and 0 give 4 and
// 1.
DonutShares donutShares(const Traffic &total) {
    return DonutShares{total.up.toDouble() + 1, total.down.toDouble() + 1};
}

QList<QPointF> speedPoints(const QList<Traffic> &samples) {
    QList<QPointF> points{{0, 0}, {1, 0}};
    points.reserve(samples.size() + 2);
    // x starts at 2, right after the two fixed points, so three samples land on x = 2, 3 and 4.
    for (qsizetype i = 0; i < samples.size(); ++i) points.append(QPointF(double(i + 2), TrafficExt::speed(samples[i])));
    return points;
}

QString speedHeader(const QList<Traffic> &samples) {
    const Traffic rate = newest(samples);
    return u"↑ "_s + shown(rate.up, u"/s"_s) + u"   ↓ "_s + shown(rate.down, u"/s"_s);
}

qint64 memorySum(qint64 ownRss, std::optional<qint64> engineMemory) {
    // No answer and a negative figure both count as 0, so the sum is not below the client's own
    // share.
    return ownRss + std::max<qint64>(0, engineMemory.value_or(0));
}

qint64 engineMemoryOf(const QString &reply) {
    bool ok = false;
    const qint64 v = reply.trimmed().toLongLong(&ok);
    // The whole trimmed reply must be a number: " 2048 " gives 2048, while "12 MB", "-5" and a
    // value too large for 64 bits give 0.
    return ok && v > 0 ? v : 0;
}

qint64 ownResidentMemory() {
    // The second field of statm is the resident set in pages.
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    // simplified() also drops the trailing newline, so the split yields clean fields. With "5000
    // 1200 300" and pages of 4096 bytes the result is 1200 * 4096 = 4915200.
    const QList<QByteArray> fields = statm.read(256).simplified().split(' ');
    if (fields.size() < 2) return 0;
    bool ok = false;
    const qint64 pages = fields.at(1).toLongLong(&ok);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1, which must not reach the multiplication.
    return ok && pageSize > 0 ? pages * pageSize : 0;
}

QString countryFlag(const QString &countryCode) {
    const QString code = countryCode.toUpper();
    if (code.size() != 2) return countryCode;
    QString out;
    for (const QChar c : code) {
        if (c < u'A' || c > u'Z') return countryCode;
        // The offset moves 'A' (65) to 127462, which is U+1F1E6, the first regional indicator.
        // These code points don't fit one QChar, so each letter becomes a surrogate pair and a
        // flag is four QChars long.
        out.append(QString::fromUcs4(std::u32string(1, char32_t(c.unicode() + 127397)).data(), 1));
    }
    return out;
}

IntranetLine intranetLine(const std::optional<QString> &localIp) {
    // No value means the address is not known yet; an empty string is a finished lookup that found
    // none.
    if (!localIp) return IntranetLine::loading;
    return localIp->isEmpty() ? IntranetLine::noNetwork : IntranetLine::address;
}
