/*
 * Each unit's override hands its count, a complete singular phrase and the plural words to
 * counted(), which picks the form.
 */
#pragma once

// The English age texts ("Just now", "1 minute ago", "5 minutes ago", ...),
// for tests that read an age line without a loaded catalogue.

#include "common/date_time_ext.h"

#include <QString>

class EnglishAgeTexts final : public AgeTexts {
public:
    [[nodiscard]] QString justNow() const override { return QStringLiteral("Just now"); }
    [[nodiscard]] QString minutesAgo(qint64 n) const override {
        return counted(n, QStringLiteral("1 minute ago"), QStringLiteral("minutes ago"));
    }
    [[nodiscard]] QString hoursAgo(qint64 n) const override {
        return counted(n, QStringLiteral("1 hour ago"), QStringLiteral("hours ago"));
    }
    [[nodiscard]] QString daysAgo(qint64 n) const override {
        return counted(n, QStringLiteral("1 day ago"), QStringLiteral("days ago"));
    }
    [[nodiscard]] QString monthsAgo(qint64 n) const override {
        return counted(n, QStringLiteral("1 month ago"), QStringLiteral("months ago"));
    }
    [[nodiscard]] QString yearsAgo(qint64 n) const override {
        return counted(n, QStringLiteral("1 year ago"), QStringLiteral("years ago"));
    }

private:
    // Exactly 1 returns the singular phrase as it stands, with its number already in it. Other
    // counts are written in front of the plural words after a space, so 5 gives "5 minutes ago"
    // and 0 gives "0 minutes ago".
    static QString counted(qint64 n, const QString &one, const QString &many) {
        return n == 1 ? one : QString::number(n) + u' ' + many;
    }
};
