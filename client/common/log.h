#pragma once

#include "common/record.h"
#include "enum/enums.h"

#include <QString>

// One log line, from the engine's log events or from the application log.
struct Log {
    LogLevel logLevel = LogLevel::info;
    QString payload;
    QString dateTime;  // local "yyyy-MM-dd HH:mm:ss"

#define LOG_FIELDS(F)                                                                                                  \
    F(logLevel, "LogLevel", Optional) F(payload, "Payload", Optional) F(dateTime, "dateTime", WriteOnly)
    PELKO_RECORD(Log, LOG_FIELDS)
    PELKO_RECORD_TO_JSON(Log, LOG_FIELDS)

    // Reading ignores "dateTime": a line is stamped with the time it is read.
    void readJson(const Json &j);
    [[nodiscard]] static Log fromJson(const Json &j);
    friend void from_json(const Json &j, Log &v) { v.readJson(j); }
#undef LOG_FIELDS

    // A line of level info with the present local time.
    [[nodiscard]] static Log app(const QString &payload);
};

// The present local date and time to the second, as log lines carry it.
QString logDateTimeNow();
