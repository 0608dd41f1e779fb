/*
 * Turns a subscription record into the used share and the traffic line. setInfo reads the figures
 * once, and line() formats them anew at each call. A total of 0 stands for no quota: the line is
 * then empty and the ratio 0.
 */
#include "views/subscription/subscription_info_text.h"

#include "common/num_ext.h"
#include "l10n/app_localizations.h"
#include "models/common/display_texts.h"
#include "views/shared/time_text.h"
#include "views/shared/number_text.h"

#include <QTimeZone>
#include <QVariantMap>

using namespace Qt::StringLiterals;

SubscriptionInfoText::SubscriptionInfoText(QObject *parent)
    : QObject(parent), _texts(std::make_unique<AppLocalizations>()) {
    // The figures do not change with the language, so passing the signal on is enough to make QML
    // read the line again.
    connect(_texts.get(), &AppLocalizations::languageChanged, this, &SubscriptionInfoText::changed);
}

SubscriptionInfoText::~SubscriptionInfoText() = default;

void SubscriptionInfoText::setInfo(const QVariant &info) {
    _info = info;
    const QVariantMap map = info.toMap();
    // A missing key reads as 0, and so does an info that is no map, which hides the line.
    _used = map.value(u"upload"_s).toLongLong() + map.value(u"download"_s).toLongLong();
    _total = map.value(u"total"_s).toLongLong();
    _expire = map.value(u"expire"_s).toLongLong();
    Q_EMIT changed();
}

double SubscriptionInfoText::ratio() const { return _total == 0 ? 0 : double(_used) / double(_total); }

QString SubscriptionInfoText::line() const {
    if (!shown()) return {};
    return lineFor(_used, _total, _expire, _texts->infiniteTime());
}

QString SubscriptionInfoText::lineFor(qint64 used, qint64 total, qint64 expire, const QString &noEnd) {
    // Seconds since the epoch, shown as a date only. Zero must not be converted, as it would read
    // as 1 January 1970.
    const QString end = expire != 0 ? time_text::instantText(QDateTime::fromSecsSinceEpoch(expire, QTimeZone::utc()),
                                                             time_text::Part::DateOnly, noEnd)
                                    : noEnd;
    return trafficText(double(used)) + u" / "_s + trafficText(double(total)) + u" · "_s + end;
}
