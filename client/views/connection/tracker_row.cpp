/*
 * Builds the texts of one list row from a connection record: prepared fills all but the age, and
 * row adds that from the start time.
 */
#include "views/connection/tracker_row.h"

#include "common/date_time_ext.h"
#include "models/common/display_texts.h"
#include "views/shared/number_text.h"

using namespace Qt::StringLiterals;

QString TrackerRow::subtitle() const { return age + u" · "_s + usage; }

QString TrackerRowText::title(const TrackerInfo &info) { return TrackerInfoExt::desc(info); }

QString TrackerRowText::usage(const TrackerInfo &info) {
    const QString process = TrackerInfoExt::progressText(info);
    const QString traffic = trafficText(double(info.upload)) + u" ↑ "_s + trafficText(double(info.download)) + u" ↓"_s;
    if (process.isEmpty()) return traffic;
    return process + u" · "_s + traffic;
}

TrackerRow TrackerRowText::prepared(const TrackerInfo &info) {
    // The empty string is the age, in the order of the struct's fields. Title, age and usage are
    // all QString, so a swapped pair would still compile.
    return TrackerRow{info.id, title(info), QString(), usage(info), info.chains};
}

TrackerRow TrackerRowText::row(const TrackerInfo &info, const AgeTexts &ages) {
    TrackerRow row = prepared(info);
    row.age = DateTimeExtension::lastUpdateTimeDesc(info.start, ages);
    return row;
}
