#pragma once

// The age texts ("Just now", "3 minutes ago") of the current language.

#include "common/date_time_ext.h"

struct FileInfo;

class CatalogueAgeTexts final : public AgeTexts {
public:
    [[nodiscard]] QString justNow() const override;
    [[nodiscard]] QString minutesAgo(qint64 n) const override;
    [[nodiscard]] QString hoursAgo(qint64 n) const override;
    [[nodiscard]] QString daysAgo(qint64 n) const override;
    [[nodiscard]] QString monthsAgo(qint64 n) const override;
    [[nodiscard]] QString yearsAgo(qint64 n) const override;
};

// A file's size and the age of its last change ("2KB  ·  Just now") in the
// current language.
[[nodiscard]] QString fileInfoText(const FileInfo &info);
