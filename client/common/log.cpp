/*
 * Builds log lines stamped with the present local time, either from JSON or from a plain text.
 */
#include "common/log.h"

#include "common/clock.h"
#include "common/date_time_ext.h"

QString logDateTimeNow() { return DateTimeExtension::showFull(Clock::instance().now().toLocalTime()); }

void Log::readJson(const Json &j) {
    pelko::json::requireKind(j, Json::value_t::object, "object");
    *this = Log{};
    // After the reset above, an absent field holds its default, not what an earlier read left.
    pelko::record::readField(j, "LogLevel", logLevel, pelko::record::FieldMode::Optional);
    pelko::record::readField(j, "Payload", payload, pelko::record::FieldMode::Optional);
    dateTime = logDateTimeNow();
}

Log Log::fromJson(const Json &j) {
    Log v;
    v.readJson(j);
    return v;
}

Log Log::app(const QString &payload) { return Log{LogLevel::info, payload, logDateTimeNow()}; }
