#pragma once

#include "enum/enums.h"
#include "common/log.h"

#include <QFile>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Where log entries go once the application controller is attached: the log
// screen's list. appendDirect adds to the list in place (for the entries
// buffered before attachment), addLog is the controller's own append.
struct LogListTarget {
    std::function<void(const Log &)> appendDirect;
    std::function<void(const Log &)> addLog;
};

// The one application log. Every message goes to the console, to the daily
// file logs/app-YYYY-MM-DD.log in the home directory (unless it carries
// "[CORE]") and to the log screen's list. URLs in messages lose user info and
// query before they go anywhere.
class CommonPrint {
public:
    static constexpr qint64 rotateLimit = 8'388'608;  // characters counted, UTF-16 units + 1 per line
    static constexpr int bufferLimit = 500;
    static constexpr int pruneAfterDays = 7;  // files more than 7 whole days old go

    static CommonPrint &instance();
    CommonPrint() = default;
    ~CommonPrint();
    CommonPrint(const CommonPrint &) = delete;
    CommonPrint &operator=(const CommonPrint &) = delete;

    void log(const QString &message, LogLevel level = LogLevel::info);
    // Prunes old files and opens the session's file; runs once, never throws.
    void initFile();
    // From now on entries go to the list instead of the buffer.
    void attach(LogListTarget target);
    // Back to the buffer: the list is going away.
    void detach();

    [[nodiscard]] std::optional<QString> filePath() const;
    [[nodiscard]] qsizetype bufferedCount() const;

private:
    void writeFile(const QString &text);
    void rotateIfNeeded();
    bool writeRaw(const QString &line);
    void fail(const QString &error);
    void deliver(const Log &entry);

    mutable QMutex _mutex;
    QList<Log> _buffer;
    std::unique_ptr<QFile> _sink;
    bool _initialized = false;
    std::optional<QString> _filePath;
    qint64 _writtenLength = 0;
    std::optional<LogListTarget> _target;
};

// The time stamp of the file: local ISO 8601, milliseconds, no zone.
QString logFileTime(const QDateTime &t);
