/*
 * Tries to open the preferences store and, when the file's bytes cannot be read as JSON text,
 * moves that file away and tries once more. ensureUsable() hands the work to a worker running
 * ensureUsableNow(), which describes the failure, quarantines, then reloads the same store object.
 * The description has to come before the quarantine, because the file is gone from its path
 * afterwards. reportPrefsGuard() turns the returned result into a log line and an event.
 */
#include "common/prefs_guard.h"

#include "common/caught.h"
#include "common/clock.h"
#include "common/task/worker.h"
#include "platform/preferences_store.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {
constexpr int kBriefLimit = 160;

// The decoder's message without its "[json.exception.parse_error.101] " tag.
QString parseMessage(QString text) {
    // Only a leading bracket is taken as a tag, and a text without "] " comes back whole.
    if (text.startsWith(u'[')) {
        const auto end = text.indexOf(u"] "_s);
        if (end > 0) text = text.mid(end + 2);
    }
    return text;
}

// The byte offset of the "line L, column C" the decoder names (columns count
// bytes from 1); none when the message names no place.
std::optional<qint64> offsetOf(const QByteArray &bytes, const QString &message) {
    static const QRegularExpression place(u"line (\\d+), column (\\d+)"_s);
    const QRegularExpressionMatch m = place.match(message);
    if (!m.hasMatch()) return std::nullopt;
    qint64 line = m.captured(1).toLongLong();
    qint64 start = 0;
    while (line > 1 && start < bytes.size()) {
        const qsizetype next = bytes.indexOf('\n', start);
        // With fewer newlines than the line number asks for, start stays at the last line found.
        if (next < 0) break;
        start = next + 1;
        --line;
    }
    return start + m.captured(2).toLongLong() - 1;
}
}  // namespace

PrefsGuard::FileOps PrefsGuard::systemFileOps() {
    return FileOps{[](const QString &from, const QString &to) { return QFile::rename(from, to); },
                   [](const QString &from, const QString &to) { return QFile::copy(from, to); },
                   [](const QString &path) { return QFile::remove(path); }};
}

PrefsGuard::PrefsGuard(QString storeFilePath, FileOps ops) : _path(std::move(storeFilePath)), _ops(std::move(ops)) {}

bool PrefsGuard::isStoreReadable(const QByteArray &bytes) {
    if (bytes.isEmpty()) return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    // Converting to QString above is what runs the decoder, so hasError() tells nothing before
    // that.
    if (decoder.hasError()) return false;
    // Bytes holding only a byte order mark decode to no text and count as an empty file.
    if (text.isEmpty()) return true;
    // Nesting too deep to be read counts as unreadable, like broken JSON.
    return !pelko::json::parseOrDiscarded(bytes).is_discarded();
}

QString PrefsGuard::brief(const PrefsStoreError &error) {
    QString text = error.type + u": "_s + error.message;
    if (error.format && error.offset) text += u" at "_s + QString::number(*error.offset);
    if (text.size() > kBriefLimit) text = text.left(kBriefLimit) + u'\u2026';
    return text;
}

QString PrefsGuard::quarantineName(const QString &file, const QDateTime &localTime, int microseconds) {
    QString stamp = localTime.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    // Just the part below a millisecond is added, padded to three digits: 123007 adds 007.
    if (microseconds % 1000 != 0) stamp += QString::number(microseconds % 1000).rightJustified(3, u'0');
    // Windows file names cannot hold colons. The stamp alone is stripped, so the path in front of
    // it keeps its own colons and points.
    stamp.remove(u':').remove(u'.').replace(u'T', u'-');
    return file + u".corrupt-"_s + stamp;
}

PrefsStoreError PrefsGuard::describeFailure(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {u"FileSystemException"_s, f.errorString(), std::nullopt, false};
    // Checked before readAll() so that an oversized file is not loaded into memory.
    if (f.size() > PreferencesStore::kMaxFileBytes)
        return {u"FileSystemException"_s, u"store file too large"_s, std::nullopt, false};
    const QByteArray bytes = f.readAll();
    const pelko::json::ParseOutcome parsed = pelko::json::parse(bytes);
    if (!parsed.value) {
        const QString message = parseMessage(parsed.error);
        return {u"FormatException"_s, message, offsetOf(bytes, message), true};
    }
    if (!parsed.value->is_object())
        return {u"TypeError"_s,
                u"the store holds a JSON "_s + pelko::json::kindName(*parsed.value) + u", not an object"_s,
                std::nullopt, false};
    return {u"StateError"_s, u"the store did not open"_s, std::nullopt, false};
}

Result<QuarantineOutcome> PrefsGuard::quarantineIfCorrupt(const QString &file) const {
    QFile f(file);
    if (!f.exists()) return Result<QuarantineOutcome>::success({});
    // A file above the limit skips the readability test and is moved aside unread.
    if (f.size() <= PreferencesStore::kMaxFileBytes) {
        if (!f.open(QIODevice::ReadOnly))
            return Result<QuarantineOutcome>::error(u"cannot read the store file: "_s + f.errorString());
        if (isStoreReadable(f.readAll())) return Result<QuarantineOutcome>::success({});
        // Windows refuses to rename or delete a file that is still open here, so the handle goes
        // first.
        f.close();
    }

    const QString target = quarantineName(file, Clock::instance().now().toLocalTime());
    if (_ops.rename(file, target)) return Result<QuarantineOutcome>::success({target, true});
    // Renaming failed (a lock, a read-only folder entry): keep a copy where
    // one can be made before the file goes.
    const bool copied = _ops.copy(file, target);
    if (!_ops.remove(file))
        return Result<QuarantineOutcome>::error(u"cannot delete the corrupt store file "_s +
                                                QFileInfo(file).fileName());
    return Result<QuarantineOutcome>::success({copied ? std::optional<QString>(target) : std::nullopt, true});
}

PrefsGuardResult PrefsGuard::ensureUsableNow() const {
    PreferencesStore store(_path);
    if (store.available()) return {};
    const QString first = brief(describeFailure(_path));

    const Result<QuarantineOutcome> quarantine = quarantineIfCorrupt(_path);
    if (quarantine.isError())
        return {PrefsStoreState::unusable,
                first + u"; quarantine failed: "_s + brief({u"FileSystemException"_s, quarantine.message, {}, false}),
                std::nullopt};
    // A missing or readable file was left alone, so there is nothing new for a reload to find.
    if (!quarantine->quarantined) return {PrefsStoreState::unusable, first, std::nullopt};

    store.reload();
    // The path may hold something else or nothing by now, so the failure is described afresh
    // instead of repeating first.
    if (!store.available()) return {PrefsStoreState::unusable, brief(describeFailure(_path)), std::nullopt};
    return {PrefsStoreState::repaired, first, quarantine->path};
}

QCoro::Task<PrefsGuardResult> PrefsGuard::ensureUsable() const {
    // The job works on its own copy, so it does not depend on this guard outliving the worker.
    const PrefsGuard copy = *this;
    auto job = pelko::task::runInWorker([copy] { return copy.ensureUsableNow(); });
    co_return co_await std::move(job);
}

void reportPrefsGuard(const PrefsGuardResult &result, const std::function<void(const QString &, LogLevel)> &log,
                      const std::function<void(const QString &, const Json &)> &track) {
    if (result.state == PrefsStoreState::healthy) return;
    const QString name = pelko::enumName(result.state);
    try {
        QString line = u"prefs store "_s + name + u": "_s + result.detail;
        if (result.backupPath) line += u" (backup: "_s + *result.backupPath + u')';
        // An empty log or track function is skipped, since calling an empty std::function throws.
        if (log) log(line, LogLevel::warning);
    } catch (...) {
        // The event below still goes out; the log that failed cannot carry this.
        qWarning().noquote() << u"prefs store report: log line failed: "_s + currentExceptionText();
    }
    try {
        Json props = Json::object();
        props["detail"] = result.detail.toStdString();
        props["has_backup"] = result.backupPath.has_value();
        if (track) track(u"prefs_store_"_s + name, props);
    } catch (...) {
        // Reporting never stops the start.
        logCaught(u"prefs store report: event not queued"_s);
    }
}
