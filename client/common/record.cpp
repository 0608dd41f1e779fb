/*
 * Supplies the non-template text() and hashOf() overloads that the record templates and macros use
 * for strings, flags, reals, times and JSON.
 */
#include "common/record.h"

#include <cmath>

namespace pelko::record {

QString text(const QString &v) { return v; }

QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

QString text(double v) {
    // Reals keep a decimal point so that 1.0 and 1 read differently.
    QString s = QString::number(v, 'g', 17);
    // 1.0 prints as 1 and gains ".0"; 1e+20 already reads as a real, and inf or nan stay bare.
    if (std::isfinite(v) && !s.contains(u'.') && !s.contains(u'e')) s += QStringLiteral(".0");
    return s;
}

QString text(const QDateTime &v) {
    if (!v.isValid()) return QStringLiteral("null");
    return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString text(const Json &v) { return json::dumpText(v); }

size_t hashOf(const Json &v, size_t seed) { return qHash(json::dump(v), seed); }

}  // namespace pelko::record
