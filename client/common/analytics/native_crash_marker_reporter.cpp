/*
 * Turns session and crash marker files into analytics events, keeps their folder within its
 * limits, and writes markers for errors caught in the client's own code. reportPending() runs one
 * pass at a time: it lists the folder, reports markers one by one, deletes those accepted, then
 * prunes minidumps and surplus markers and sends the tally of dropped ones. The pass does its file
 * and preference work in workers and awaits each step. recordVeskFailure() works synchronously
 * instead, shares the session id and version with the pass under _mutex, and leaves its marker for
 * a later pass.
 */
#include "common/analytics/native_crash_marker_reporter.h"

#include "common/analytics/analytics_ids.h"
#include "common/analytics/telemetry_environment.h"
#include "common/caught.h"
#include "common/clock.h"
#include "common/common_print.h"
#include "common/future_ext.h"
#include "common/json.h"
#include "common/json_fields.h"
#include "common/task/worker.h"
#include "platform/preferences_store.h"
#include "platform/signal_safe_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using pelko::task::runInWorker;

const QString NativeCrashMarkerReporter::kDropSummaryKey = u"windows_marker_drop_summary_v1"_s;

// `exists` tells a missing folder, which ends the pass, from an empty one, which still gets the
// pruning and flushing steps.
struct NativeCrashMarkerReporter::Listing {
    bool exists = false;
    QStringList sessions;  // full paths, ascending
    QStringList crashes;
};

// Tally of one pruning run. The two times stay empty when no dropped file had a timestamp in its
// name.
struct NativeCrashMarkerReporter::DropCount {
    qint64 sessions = 0;
    qint64 crashes = 0;
    std::optional<qint64> oldestMs;
    std::optional<qint64> newestMs;
};

namespace {

void log(const QString &message, LogLevel level = LogLevel::info) { CommonPrint::instance().log(message, level); }

// An unreadable file stays on disk for another pass, while an unparseable one has been deleted.
// The pass skips both.
enum class ReadState { parsed, unparseable, unreadable };
struct ReadOutcome {
    ReadState state = ReadState::unreadable;
    std::optional<NativeCrashMarker> marker;
};

// Runs in a worker. An unparseable marker is deleted here: it can never be
// reported, and leaving it would stop no pass but clutter every one.
ReadOutcome readMarkerFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 size = file.size();
    QByteArray bytes;
    if (size <= NativeCrashMarkerReporter::kMaxMarkerBytes)
        bytes = file.read(NativeCrashMarkerReporter::kMaxMarkerBytes + 1);
    // Must come before parsing: a read cut short by an error would look like a corrupt marker, and
    // a good file would be deleted.
    if (file.error() != QFileDevice::NoError) return {};
    file.close();
    std::optional<NativeCrashMarker> marker;
    // An oversized file is never parsed, so its marker stays empty and it is deleted below with
    // the corrupt ones.
    if (size <= NativeCrashMarkerReporter::kMaxMarkerBytes)
        marker = NativeCrashMarker::tryParse(QString::fromUtf8(bytes));
    if (!marker) {
        QFile::remove(path);
        return {ReadState::unparseable, std::nullopt};
    }
    return {ReadState::parsed, std::move(marker)};
}

void deleteIfPresent(const QString &path) {
    if (QFileInfo::exists(path)) QFile::remove(path);
}

// The drop summary as stored: integer members only.
struct DropSummary {
    qint64 sessions = 0;
    qint64 crashes = 0;
    std::optional<qint64> oldestMs;
    std::optional<qint64> newestMs;
};

// A missing, empty or corrupt summary reads as zero counts with no times, so adding to it simply
// starts a new one.
DropSummary readDropSummary(PreferencesStore &prefs) {
    DropSummary summary;
    const auto text = prefs.getString(NativeCrashMarkerReporter::kDropSummaryKey);
    if (!text || text->isEmpty()) return summary;
    const Json object = pelko::json::parseOrDiscarded(text->toUtf8());
    if (!object.is_object()) return summary;
    summary.sessions = pelko::json::integerAt(object, "sessions").value_or(0);
    summary.crashes = pelko::json::integerAt(object, "crashes").value_or(0);
    summary.oldestMs = pelko::json::integerAt(object, "oldest_ms");
    summary.newestMs = pelko::json::integerAt(object, "newest_ms");
    return summary;
}

bool writeDropSummary(PreferencesStore &prefs, const DropSummary &summary) {
    Json object = Json::object();
    object["sessions"] = summary.sessions;
    object["crashes"] = summary.crashes;
    // An unknown time is left out of the object, and readDropSummary() then finds it absent again.
    if (summary.oldestMs) object["oldest_ms"] = *summary.oldestMs;
    if (summary.newestMs) object["newest_ms"] = *summary.newestMs;
    return prefs.setString(NativeCrashMarkerReporter::kDropSummaryKey, QString::fromStdString(object.dump()));
}

// Unlike readMarkerFile() this never deletes anything. A file that cannot be opened or is too
// large gives an empty text, which tryParse() rejects for lack of a schema.
QString readCapped(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > NativeCrashMarkerReporter::kMaxMarkerBytes) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

NativeCrashMarkerReporter::NativeCrashMarkerReporter(Dependencies deps) : _deps(std::move(deps)) {}

QString NativeCrashMarkerReporter::currentSessionId() const {
    QMutexLocker lock(&_mutex);
    return _currentSessionId;
}

QString NativeCrashMarkerReporter::currentAppVersion() const {
    QMutexLocker lock(&_mutex);
    return _currentAppVersion;
}

// The leading underscore makes callers match the whole number: with pid 234 the suffix "_234.txt"
// does not fit a name ending in "_1234.txt".
QString NativeCrashMarkerReporter::pidSuffix() const { return u'_' + QString::number(_deps.pid); }

// ---- the reporting pass --------------------------------------------------

QCoro::Task<> NativeCrashMarkerReporter::reportPending(std::chrono::milliseconds budget, int maxMarkers,
                                                       std::optional<std::chrono::milliseconds> hardDeadline) {
    // A call made during a pass returns at once; it neither waits for that pass nor queues
    // another.
    if (_running) co_return;
    _running = true;
    QCoro::Task<bool> pass = _runGuarded(budget, maxMarkers);
    if (!hardDeadline) {
        co_await std::move(pass);
        co_return;
    }
    // _runGuarded() gives true even when the pass threw, so false can only come from the deadline.
    QCoro::Task<bool> limited = FutureExt::withTimeout<bool>(std::move(pass), *hardDeadline, [] { return false; });
    const bool finished = co_await std::move(limited);
    if (!finished) {
        log(u"[crash-marker] hard deadline "_s + QString::number(hardDeadline->count()) +
            u"ms hit, caller released; pass continues in background"_s);
    }
}

QCoro::Task<bool> NativeCrashMarkerReporter::_runGuarded(std::chrono::milliseconds budget, int maxMarkers) {
    try {
        QCoro::Task<> pass = _runPass(budget, maxMarkers);
        co_await std::move(pass);
    } catch (...) {
        // The pass never fails its caller; what it did not finish waits for the next one.
        logCaught(u"[crash-marker] pass stopped"_s);
    }
    // Cleared here and not in reportPending(): after a hard deadline the caller is gone but the
    // pass still runs, and a second pass beside it would report the same files again.
    _running = false;
    co_return true;
}

QCoro::Task<> NativeCrashMarkerReporter::_runPass(std::chrono::milliseconds budget, int maxMarkers) {
    Clock &clock = Clock::instance();
    const auto started = clock.monotonic();
    const QString folder = _deps.crashDirectory();
    if (folder.isEmpty()) co_return;

    QCoro::Task<Listing> listing = runInWorker([folder] {
        Listing out;
        const QDir dir(folder);
        if (!dir.exists()) return out;
        out.exists = true;
        QStringList paths;
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden))
            paths.append(info.absoluteFilePath());
        std::sort(paths.begin(), paths.end());
        for (const QString &path : paths) {
            const QString name = QFileInfo(path).fileName();
            if (CrashMarkerNames::isSessionMarker(name)) out.sessions.append(path);
            else if (CrashMarkerNames::isCrashMarker(name)) out.crashes.append(path);
        }
        return out;
    });
    const Listing files = co_await std::move(listing);
    // Without a folder the pass also skips the drop summary, which stays in the preferences.
    if (!files.exists) co_return;

    // This process's own session first: it names the session of any crash
    // recorded from now on.
    const QString ownSuffix = pidSuffix() + u".txt"_s;
    QStringList order;
    QStringList otherSessions;
    // Own session, then crashes, then other sessions. With one own session, three crashes and two
    // others, crashesFrom is 1 and othersFrom is 4, so indexes 1 to 3 are the crashes.
    for (const QString &path : files.sessions) (path.endsWith(ownSuffix) ? order : otherSessions).append(path);
    const qsizetype crashesFrom = order.size();
    order += files.crashes;
    const qsizetype othersFrom = order.size();
    order += otherSessions;

    int processed = 0;
    for (qsizetype i = 0; i < order.size(); ++i) {
        // Both limits are tested between markers, so one already begun is finished even past the
        // budget. maxMarkers counts files tried, including those that turn out unreadable or
        // corrupt.
        if (processed >= maxMarkers || clock.monotonic() - started >= budget) break;
        ++processed;
        const QString path = order[i];
        QCoro::Task<ReadOutcome> reading = runInWorker([path] { return readMarkerFile(path); });
        const ReadOutcome read = co_await std::move(reading);
        if (!read.marker) continue;
        const bool isCrash = i >= crashesFrom && i < othersFrom;
        bool reported = false;
        if (isCrash) {
            QCoro::Task<bool> reporting = _reportCrash(*read.marker, path);
            reported = co_await std::move(reporting);
        } else {
            QCoro::Task<bool> reporting = _reportSession(*read.marker);
            reported = co_await std::move(reporting);
        }
        if (!reported) break;  // analytics is not taking events: the rest waits too
        // Deleted only after the report was accepted. If the process ends in between, the marker
        // is reported again next time and not lost.
        QCoro::Task<> deleting = runInWorker([path] { deleteIfPresent(path); });
        co_await std::move(deleting);
    }

    // From here on the steps run even when the loop stopped early, so the folder stays bounded
    // while analytics refuses events.
    const QDateTime now = clock.now();
    QCoro::Task<> pruningDumps = runInWorker([folder, now] {
        QFileInfoList dumps;
        for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden))
            if (CrashMarkerNames::isMinidump(info.fileName())) dumps.append(info);
        std::sort(dumps.begin(), dumps.end(),
                  [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
        const QDateTime cutoff = now.addMSecs(-std::chrono::milliseconds(kMaxMinidumpAge).count());
        // The list is newest first, so the index is a dump's rank by age. Either limit alone is
        // enough: a recent dump beyond the count goes, and so does an old one within it.
        for (qsizetype i = 0; i < dumps.size(); ++i)
            if (i >= kMaxMinidumps || dumps[i].lastModified() < cutoff) QFile::remove(dumps[i].absoluteFilePath());
    });
    co_await std::move(pruningDumps);

    QCoro::Task<> pruningMarkers = _pruneStaleMarkers(files.sessions, files.crashes);
    co_await std::move(pruningMarkers);
    QCoro::Task<> flushing = _flushDropSummary();
    co_await std::move(flushing);
}

QCoro::Task<bool> NativeCrashMarkerReporter::_reportSession(NativeCrashMarker marker) {
    // Only this process's marker sets the current session. The fields are stored before tracking,
    // so they are known even if the event is refused, and the lock is released before the
    // coroutine can suspend.
    if (marker.sessionId.endsWith(pidSuffix())) {
        QMutexLocker lock(&_mutex);
        _currentSessionId = marker.sessionId;
        _currentAppVersion = marker.appVersion;
    }
    QCoro::Task<bool> tracking = _deps.sinks->trackSessionStart(marker.occurredAtMs, marker.sessionId,
                                                                marker.appVersion, marker.telemetryEnvironment);
    co_return co_await std::move(tracking);
}

QCoro::Task<bool> NativeCrashMarkerReporter::_reportCrash(NativeCrashMarker marker, QString path) {
    // A module "a.dll" with offset "0x10" gives "a.dll+0x10". The place stands in below for a
    // missing reason and a missing stack.
    const QString place = marker.module.isEmpty() ? QString() : marker.module + u'+' + marker.moduleOffset;
    QString reason = marker.reason;
    if (reason.isEmpty()) {
        QStringList parts;
        if (!marker.exceptionCode.isEmpty()) parts.append(marker.exceptionCode);
        if (!place.isEmpty()) parts.append(place);
        // Code and place together give "0xc0000005 at a.dll+0x10"; when only one is known it
        // stands alone, and with neither the reason stays empty.
        reason = parts.join(u" at "_s);
    }

    struct Dump {
        std::optional<QString> name;
        std::optional<qint64> size;
    };
    Dump dump;
    if (marker.hasLocalMinidump) {
        QCoro::Task<Dump> probing = runInWorker([path] {
            const QFileInfo info(path);
            // The dump is looked for beside the marker under the same name: only the last
            // extension changes, from ".txt" to ".dmp".
            const QFileInfo dmp(info.dir().filePath(info.completeBaseName() + u".dmp"_s));
            if (!dmp.exists()) return Dump{};
            return Dump{dmp.fileName(), dmp.size()};
        });
        dump = co_await std::move(probing);
    }

    CrashEvent event;
    event.fatal = marker.fatal;
    event.crashKind = marker.kind.isEmpty() ? u"native_seh"_s : marker.kind;
    event.errorType = marker.exceptionName();
    event.timeMs = marker.occurredAtMs;
    event.reason = reason;
    event.sessionId = marker.sessionId;
    event.stack = marker.stack;
    if (!marker.exceptionCode.isEmpty()) event.properties["native_exception_code"] = marker.exceptionCode;
    if (!marker.module.isEmpty()) event.properties["native_module"] = marker.module;
    if (!marker.moduleOffset.isEmpty()) event.properties["native_module_offset"] = marker.moduleOffset;
    // This repeats what the marker says, while the name and size below are added only when the
    // dump was found on disk.
    event.properties["has_local_minidump"] = marker.hasLocalMinidump;
    if (dump.name) event.properties["minidump_name"] = *dump.name;
    if (dump.size) event.properties["minidump_size_bytes"] = *dump.size;
    event.sourceAppVersion = marker.appVersion;
    event.sourceTelemetryEnvironment = marker.telemetryEnvironment;
    QCoro::Task<bool> tracking = _deps.sinks->trackCrash(std::move(event));
    // A refusal leaves before recordCrash(), so the marker stays and the retry in a later pass
    // does not record the same crash twice.
    if (!co_await std::move(tracking)) co_return false;

    // The kind alone decides: "init_failed" is kept, an empty kind becomes "crash", and everything
    // else becomes "fatal".
    const QString reportKind = marker.kind == u"init_failed"_s ? marker.kind
                               : marker.kind.isEmpty()         ? u"crash"_s
                                                               : u"fatal"_s;
    std::optional<QString> stack;
    if (!marker.stack.isEmpty()) stack = marker.stack;
    else if (!place.isEmpty()) stack = place;
    QCoro::Task<> recording =
        _deps.sinks->recordCrash(reportKind, marker.exceptionName(), marker.occurredAtMs, reason, stack);
    co_await std::move(recording);
    co_return true;
}

// The caps count what is on disk after the reports: the files reported (or
// found unreadable) during this pass are gone and neither make room for
// nothing nor count as dropped.
QCoro::Task<> NativeCrashMarkerReporter::_pruneStaleMarkers(QStringList sessions, QStringList crashes) {
    QCoro::Task<DropCount> pruning = runInWorker([sessions = std::move(sessions), crashes = std::move(crashes)] {
        DropCount drops;
        const auto dropOldest = [&drops](const QStringList &listed, int cap) {
            // The lists date from the start of the pass, so files deleted since are filtered out
            // first. Markers written during the pass are not in them and wait for the next one.
            QStringList present;
            for (const QString &path : listed)
                if (QFileInfo::exists(path)) present.append(path);
            qint64 dropped = 0;
            // Removes from the front of the list: with a cap of 3 and five files present, the
            // first two go. At or below the cap the bound is zero or negative and nothing is
            // removed.
            for (qsizetype i = 0; i < present.size() - cap; ++i) {
                // A file that could not be removed is not counted; it is still on disk and may be
                // reported or dropped later.
                if (!QFile::remove(present[i])) continue;
                ++dropped;
                if (const auto ms = CrashMarkerNames::timestampOf(QFileInfo(present[i]).fileName())) {
                    // value_or(*ms) lets the first dated file set both ends of the range, and
                    // later ones can only widen it.
                    drops.oldestMs = std::min(drops.oldestMs.value_or(*ms), *ms);
                    drops.newestMs = std::max(drops.newestMs.value_or(*ms), *ms);
                }
            }
            return dropped;
        };
        drops.sessions = dropOldest(sessions, kMaxSessionMarkers);
        drops.crashes = dropOldest(crashes, kMaxCrashMarkers);
        return drops;
    });
    const DropCount drops = co_await std::move(pruning);
    if (drops.sessions == 0 && drops.crashes == 0) co_return;
    QCoro::Task<> recording = _recordDrops(drops);
    co_await std::move(recording);
    log(u"[crash-marker] retention cap hit: dropped "_s + QString::number(drops.sessions) + u" session / "_s +
        QString::number(drops.crashes) + u" crash marker(s)"_s);
}

QCoro::Task<> NativeCrashMarkerReporter::_recordDrops(DropCount drops) {
    if (!_deps.prefs) co_return;
    QCoro::Task<> writing = runInWorker([prefs = _deps.prefs, drops] {
        // Adds to what is stored, since an earlier summary may not have been accepted yet. A
        // stored range of 100 to 200 with drops from 50 to 150 becomes 50 to 200.
        DropSummary summary = readDropSummary(*prefs);
        summary.sessions += drops.sessions;
        summary.crashes += drops.crashes;
        if (drops.oldestMs) {
            // A stored time of zero or less counts as unknown; otherwise std::min would keep it
            // for good.
            const bool storedKnown = summary.oldestMs && *summary.oldestMs > 0;
            summary.oldestMs = storedKnown ? std::min(*summary.oldestMs, *drops.oldestMs) : *drops.oldestMs;
        }
        if (drops.newestMs) summary.newestMs = std::max(summary.newestMs.value_or(*drops.newestMs), *drops.newestMs);
        (void)writeDropSummary(*prefs, summary);
    });
    co_await std::move(writing);
}

// Runs after the pruning so that drops from this pass go out with any left from earlier ones.
QCoro::Task<> NativeCrashMarkerReporter::_flushDropSummary() {
    if (!_deps.prefs) co_return;
    QCoro::Task<DropSummary> reading = runInWorker([prefs = _deps.prefs] { return readDropSummary(*prefs); });
    const DropSummary summary = co_await std::move(reading);
    if (summary.sessions < 1 && summary.crashes < 1) co_return;
    QCoro::Task<bool> tracking =
        _deps.sinks->trackMarkerDrop(summary.crashes, summary.sessions, summary.newestMs, summary.oldestMs);
    if (!co_await std::move(tracking)) co_return;  // kept for the next pass
    // The summary is removed only once accepted, and the next drops then start counting from zero.
    QCoro::Task<> removing = runInWorker([prefs = _deps.prefs] { (void)prefs->remove(kDropSummaryKey); });
    co_await std::move(removing);
}

// ---- markers for errors caught in the client's code -----------------------

std::optional<NativeCrashMarker> NativeCrashMarkerReporter::_findCurrentSession(const QString &folder) const {
    const QString suffix = pidSuffix() + u".txt"_s;
    QStringList paths;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks)) {
        const QString name = info.fileName();
        if (CrashMarkerNames::isSessionMarker(name) && name.endsWith(suffix)) paths.append(info.absoluteFilePath());
    }
    if (paths.isEmpty()) return std::nullopt;
    // Several markers can end in the same pid, since systems reuse them. Descending order puts the
    // latest first as long as the timestamps have equally many digits.
    std::sort(paths.begin(), paths.end(), std::greater<>());
    return NativeCrashMarker::tryParse(readCapped(paths.first()));
}

void NativeCrashMarkerReporter::recordVeskFailure(bool fatal, const QString &crashKind, const QString &errorType,
                                                  qint64 timeMs, const QString &reason,
                                                  const std::optional<QString> &stack) {
    try {
        const QString folder = _deps.crashDirectory();
        if (folder.isEmpty() || !QDir().mkpath(folder)) return;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        const auto session = _findCurrentSession(folder);
        VeskMarkerFields fields;
        // The id the pass has read comes first, then the one in the session file on disk, for
        // failures before any pass. The last resort is built from the failure itself: time
        // 1700000000000 and pid 42 give "1700000000000_42", the form tryParse() demands.
        fields.sessionId = currentSessionId();
        if (fields.sessionId.isEmpty() && session) fields.sessionId = session->sessionId;
        if (fields.sessionId.isEmpty()) fields.sessionId = QString::number(timeMs) + pidSuffix();
        fields.appVersion = currentAppVersion();
        if (fields.appVersion.isEmpty() && session) fields.appVersion = session->appVersion;
        fields.occurredAtMs = timeMs;
        fields.crashKind = crashKind;
        fields.fatal = fatal;
        // The texts are sanitised and cut before they are encoded; cutting the Base64 form instead
        // could leave a value that no longer decodes.
        fields.errorType = AnalyticsIds::sanitizeCrashText(errorType, 128);
        fields.reason = AnalyticsIds::sanitizeCrashText(reason, 512);
        fields.stack = AnalyticsIds::sanitizeCrashText(stack.value_or(QString()), 1024);
        const QByteArray text = renderVeskMarker(fields);

        // O_DIRECTORY makes the call fail if the path is not a directory, and O_CLOEXEC keeps the
        // descriptor out of programs this process starts.
        const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) return;
        const QByteArray name = CrashMarkerNames::veskCrashFileName(timeMs, _deps.pid).toUtf8();
        SignalSafeFile::writeAt(dirFd, name.constData(), text.constData(), std::size_t(text.size()));
        ::close(dirFd);
    } catch (...) {
        // A crash report must never become a second crash.
        logCaught(u"[crash-marker] marker not written"_s, LogLevel::error);
    }
}
