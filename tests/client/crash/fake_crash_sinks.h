#pragma once

#include "common/analytics/crash_sinks.h"
#include "common/completer.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

// Records what reaches the analytics client and the report outbox. The
// answers and an optional delay per report (run before answering) are set by
// the test; `hold` makes every report wait until the test releases it.
class FakeCrashSinks final : public CrashSinks {
public:
    struct SessionStart {
        qint64 timeMs;
        QString sessionId;
        std::optional<QString> appVersion;
        std::optional<QString> environment;
    };
    struct MarkerDrop {
        qint64 crashes;
        qint64 sessions;
        std::optional<qint64> newestMs;
        std::optional<qint64> oldestMs;
    };
    struct CrashRecord {
        QString kind;
        QString name;
        qint64 occurredAtMs;
        std::optional<QString> reason;
        std::optional<QString> stack;
    };

    bool answer = true;  // of every track operation
    bool markerDropAnswer = true;
    std::function<void()> onReport;  // before each track answer (e.g. moves a fake clock)
    std::optional<Completer<bool>> hold;

    QList<CrashEvent> crashes;
    QList<SessionStart> sessions;
    QList<MarkerDrop> drops;
    QList<CrashRecord> records;
    QStringList calls;  // "session <id>" and "crash <kind> <time>", in call order

    QCoro::Task<bool> trackCrash(CrashEvent event) override {
        calls.append(QStringLiteral("crash ") + event.crashKind + u' ' + QString::number(event.timeMs));
        crashes.append(event);
        co_return co_await reply(answer);
    }
    QCoro::Task<bool> trackSessionStart(qint64 timeMs, QString sessionId, std::optional<QString> appVersion,
                                        std::optional<QString> environment) override {
        calls.append(QStringLiteral("session ") + sessionId);
        sessions.append({timeMs, sessionId, appVersion, environment});
        co_return co_await reply(answer);
    }
    QCoro::Task<bool> trackMarkerDrop(qint64 crashesDropped, qint64 sessionsDropped, std::optional<qint64> newestMs,
                                      std::optional<qint64> oldestMs) override {
        drops.append({crashesDropped, sessionsDropped, newestMs, oldestMs});
        co_return co_await reply(markerDropAnswer);
    }
    QCoro::Task<> recordCrash(QString kind, QString name, qint64 occurredAtMs, std::optional<QString> reason,
                              std::optional<QString> stack) override {
        records.append({kind, name, occurredAtMs, reason, stack});
        co_return;
    }

private:
    QCoro::Task<bool> reply(bool value) {
        if (onReport) onReport();
        if (hold) {
            Completer<bool> gate = *hold;
            co_await gate;
        }
        co_return value;
    }
};
