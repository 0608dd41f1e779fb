#pragma once

#include "common/analytics/crash_directory.h"
#include "common/analytics/crash_sinks.h"
#include "common/analytics/native_crash_marker.h"

#include <QCoreApplication>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class PreferencesStore;

// Reports the crash markers left on disk at the next start (session markers
// as session starts, crash markers as crashes), deletes what it reported and
// keeps the folder bounded; and writes the markers for errors caught in the
// client's own code. The pass runs on the UI thread and does its disk work in
// background workers; one pass runs at a time.
class NativeCrashMarkerReporter final {
public:
    static const QString kDropSummaryKey;  // "windows_marker_drop_summary_v1"
    static constexpr int kMaxSessionMarkers = 200;
    static constexpr int kMaxCrashMarkers = 500;
    static constexpr int kMaxMinidumps = 3;
    static constexpr std::chrono::hours kMaxMinidumpAge{24 * 30};
    // Markers are a few hundred bytes; anything far larger is not one of ours.
    static constexpr qint64 kMaxMarkerBytes = 64 * 1024;

    struct Dependencies {
        std::shared_ptr<CrashSinks> sinks;
        std::shared_ptr<PreferencesStore> prefs;  // holds the drop summary
        std::function<QString()> crashDirectory = crashDirectoryPath;
        qint64 pid = QCoreApplication::applicationPid();
    };

    explicit NativeCrashMarkerReporter(Dependencies deps);
    NativeCrashMarkerReporter(const NativeCrashMarkerReporter &) = delete;
    NativeCrashMarkerReporter &operator=(const NativeCrashMarkerReporter &) = delete;

    // The process-wide reporter over the analytics client, the report outbox
    // and the application's preferences; never freed.
    static NativeCrashMarkerReporter &instance();

    // Reports at most `maxMarkers` markers, starting none once `budget` has
    // passed, then prunes. Returns at once while a pass runs. With a hard
    // deadline the caller is released after it even though the pass goes on.
    QCoro::Task<> reportPending(std::chrono::milliseconds budget, int maxMarkers,
                                std::optional<std::chrono::milliseconds> hardDeadline = std::nullopt);

    // Writes a marker for an error caught in the client's code, at once and
    // durably (a dying process must leave it). Synchronous, never throws; may
    // be called from any thread.
    void recordVeskFailure(bool fatal, const QString &crashKind, const QString &errorType, qint64 timeMs,
                           const QString &reason, const std::optional<QString> &stack);

    [[nodiscard]] bool running() const { return _running; }
    // Set when the running process's own session marker is reported.
    [[nodiscard]] QString currentSessionId() const;
    [[nodiscard]] QString currentAppVersion() const;

private:
    struct Listing;
    struct DropCount;

    QCoro::Task<bool> _runGuarded(std::chrono::milliseconds budget, int maxMarkers);
    QCoro::Task<> _runPass(std::chrono::milliseconds budget, int maxMarkers);
    QCoro::Task<bool> _reportSession(NativeCrashMarker marker);
    QCoro::Task<bool> _reportCrash(NativeCrashMarker marker, QString path);
    QCoro::Task<> _pruneStaleMarkers(QStringList sessions, QStringList crashes);
    QCoro::Task<> _recordDrops(DropCount drops);
    QCoro::Task<> _flushDropSummary();
    [[nodiscard]] std::optional<NativeCrashMarker> _findCurrentSession(const QString &folder) const;
    [[nodiscard]] QString pidSuffix() const;

    Dependencies _deps;
    bool _running = false;
    mutable QMutex _mutex;  // guards the two fields below: crashes happen on any thread
    QString _currentSessionId;
    QString _currentAppVersion;
};
