#include "common/prefs_guard.h"

#include "common/caught.h"
#include "common/clock.h"
#include "platform/preferences_store.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {
// Larger files are not read into memory: they are not a store of ours.
constexpr qint64 kMaxStoreBytes = 64LL * 1024 * 1024;
constexpr int kBriefLimit = 160;

QString jsonKind(const nlohmann::json &j) { return QString::fromLatin1(j.type_name()); }

// nlohmann's message without its "[json.exception.parse_error.101] " tag.
QString parseMessage(const char *what) {
    QString text = QString::fromUtf8(what);
    if (text.startsWith(u'[')) {
        const auto end = text.indexOf(u"] "_s);
        if (end > 0) text = text.mid(end + 2);
    }
    return text;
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
    if (decoder.hasError()) return false;
    if (text.isEmpty()) return true;
    // Nesting too deep to be read counts as unreadable, like broken JSON.
    return !pelko::json::parseOrDiscarded<nlohmann::json>(bytes).is_discarded();
}

QString PrefsGuard::brief(const StoreError &error) {
    QString text = error.type + u": "_s + error.message;
    if (error.format && error.offset) text += u" at "_s + QString::number(*error.offset);
    if (text.size() > kBriefLimit) text = text.left(kBriefLimit) + u'\u2026';
    return text;
}

QString PrefsGuard::quarantineName(const QString &file, const QDateTime &localTime, int microseconds) {
    QString stamp = localTime.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    if (microseconds % 1000 != 0) stamp += QString::number(microseconds % 1000).rightJustified(3, u'0');
    stamp.remove(u':').remove(u'.').replace(u'T', u'-');
    return file + u".corrupt-"_s + stamp;
}

StoreError PrefsGuard::describeFailure(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {u"FileSystemException"_s, f.errorString(), std::nullopt, false};
    if (f.size() > kMaxStoreBytes) return {u"FileSystemException"_s, u"store file too large"_s, std::nullopt, false};
    const QByteArray bytes = f.readAll();
    if (pelko::json::nestsDeeperThan(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        return {u"FormatException"_s,
                u"nesting deeper than "_s + QString::number(pelko::json::maxNestingDepth) + u" levels"_s, std::nullopt,
                true};
    try {
        const auto parsed = nlohmann::json::parse(bytes.begin(), bytes.end());
        if (!parsed.is_object())
            return {u"TypeError"_s, u"the store holds a JSON "_s + jsonKind(parsed) + u", not an object"_s,
                    std::nullopt, false};
        return {u"StateError"_s, u"the store did not open"_s, std::nullopt, false};
    } catch (const nlohmann::json::parse_error &e) {
        return {u"FormatException"_s, parseMessage(e.what()), qint64(e.byte), true};
    }
}

Result<QuarantineOutcome> PrefsGuard::quarantineIfCorrupt(const QString &file) const {
    QFile f(file);
    if (!f.exists()) return Result<QuarantineOutcome>::success({});
    if (f.size() <= kMaxStoreBytes) {
        if (!f.open(QIODevice::ReadOnly))
            return Result<QuarantineOutcome>::error(u"cannot read the store file: "_s + f.errorString());
        if (isStoreReadable(f.readAll())) return Result<QuarantineOutcome>::success({});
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
    if (!quarantine->quarantined) return {PrefsStoreState::unusable, first, std::nullopt};

    store.reload();
    if (!store.available()) return {PrefsStoreState::unusable, brief(describeFailure(_path)), std::nullopt};
    return {PrefsStoreState::repaired, first, quarantine->path};
}

QCoro::Task<PrefsGuardResult> PrefsGuard::ensureUsable() const {
    const PrefsGuard copy = *this;
    auto job = QtConcurrent::run([copy] { return copy.ensureUsableNow(); });
    co_return co_await job;
}

void reportPrefsGuard(const PrefsGuardResult &result, const std::function<void(const QString &, LogLevel)> &log,
                      const std::function<void(const QString &, const Json &)> &track) {
    if (result.state == PrefsStoreState::healthy) return;
    const QString name = pelko::enumName(result.state);
    try {
        QString line = u"prefs store "_s + name + u": "_s + result.detail;
        if (result.backupPath) line += u" (backup: "_s + *result.backupPath + u')';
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
