/*
 * Compares the cleaned text with a fixed list, so " Staging " gives staging, while an empty text
 * or "prod" gives unknown.
 */
#include "common/analytics/telemetry_environment.h"

using namespace Qt::StringLiterals;

QString normalizeTelemetryEnvironment(const QString &text) {
    static const QString known[] = {u"production"_s, u"staging"_s,      u"development"_s,
                                    u"test"_s,       u"verification"_s, u"legacy_unknown"_s};
    const QString v = text.trimmed().toLower();
    for (const auto &k : known)
        if (v == k) return v;
    return u"unknown"_s;
}
