#pragma once

// What one row of a connections or requests list shows. Everything but the
// age depends on the record alone, so it can be made where the engine's
// answer is read, off the interface thread; the age is set where the row is
// shown, as of the clock's now.

#include "models/tracker_info.h"

#include <QString>
#include <QStringList>

class AgeTexts;

struct TrackerRow {
    QString id;
    QString title;
    QString age;
    // The subtitle after the age: "app(1000) · 2KB ↑ 10KB ↓".
    QString usage;
    QStringList chains;

    // "3 minutes ago · app(1000) · 2KB ↑ 10KB ↓"
    [[nodiscard]] QString subtitle() const;
    bool operator==(const TrackerRow &) const = default;
};
// Lists of thousands of rows shift them as they grow at the top.
Q_DECLARE_TYPEINFO(TrackerRow, Q_RELOCATABLE_TYPE);

namespace TrackerRowText {
// "tcp://host/10.0.0.1:443"
QString title(const TrackerInfo &info);
// "app(1000) · 2KB ↑ 10KB ↓", or the sizes alone with no process.
QString usage(const TrackerInfo &info);
// Every text but the age; safe on any thread.
TrackerRow prepared(const TrackerInfo &info);
TrackerRow row(const TrackerInfo &info, const AgeTexts &ages);
}  // namespace TrackerRowText
