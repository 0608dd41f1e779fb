/*
 * Flattens one profile into the values its card shows, with the current id, the busy flag and the
 * texts passed in, so the result depends on no cell. Fields that do not apply keep the defaults of
 * ProfileRow.
 */
#include "views/profiles/profile_rows.h"

#include "common/date_time_ext.h"
#include "common/num_ext.h"
#include "models/common/display_texts.h"
#include "views/shared/number_text.h"
#include "views/shared/time_text.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

ProfileRow ProfileRow::of(const Profile &profile, const std::optional<qint64> &currentId, bool busy,
                          const AgeTexts &ages, const QString &infiniteTime) {
    ProfileRow row;
    row.id = profile.id;
    row.label = ProfileExtension::realLabel(profile);
    row.subscription = profile.type() == ProfileType::url;
    // With no current id the comparison is false, so no card is marked.
    row.current = currentId == profile.id;
    row.busy = busy;
    if (profile.lastUpdateDate) row.age = DateTimeExtension::lastUpdateTimeDesc(*profile.lastUpdateDate, ages);
    const auto &info = profile.subscriptionInfo;
    // A total of 0 must not reach the division below; such a card keeps usage at -1 and an empty
    // usageText.
    if (row.subscription && info && info->total != 0) {
        const qint64 used = info->upload + info->download;
        // Not capped: 150 used of 100 gives 1.5.
        row.usage = double(used) / double(info->total);
        // An expiry of 0 means none is set, so it must not be shown as the epoch's date.
        const QString expiry =
            info->expire == 0 ? infiniteTime
                              : time_text::instantText(QDateTime::fromSecsSinceEpoch(info->expire, QTimeZone::utc()),
                                                       time_text::Part::DateOnly, infiniteTime);
        row.usageText = trafficText(double(used)) + u" / "_s + trafficText(double(info->total)) + u" · "_s + expiry;
    }
    return row;
}
