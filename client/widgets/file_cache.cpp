/*
 * Keeps downloaded files in one directory beside a JSON index that maps each address to its file
 * name, expiry and last use. The index is read and pruned at construction, then kept in memory and
 * written back whole after changes. A lookup consults only that index and the disk; a download
 * waits for a slot, writes the file, then records it and prunes. Expired entries are still
 * returned, with their expiry time for the caller to judge.
 */
#include "widgets/file_cache.h"

#include "common/app_path.h"
#include "common/clock.h"
#include "common/file_ext.h"
#include "common/helper_address.h"
#include "common/request/http_client.h"

#include <QCryptographicHash>
#include <QNetworkProxyFactory>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace {

const QString kIndexName = QStringLiteral("index.json");

// The same address gives the same 64 hex digits, so downloading it again overwrites its file
// instead of adding another.
QString fileNameFor(const QString &url) {
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
}

qint64 nowMs() { return Clock::instance().now().toMSecsSinceEpoch(); }

}  // namespace

FileCache::FileCache(QString directory, Limits limits, QObject *parent)
    : QObject(parent), _directory(std::move(directory)), _limits(limits),
      _http(std::make_unique<HttpClient>([] { return QString(); }, nullptr, HelperAddress::portFromEnvironment())) {
    load();
    prune();
}

FileCache::~FileCache() = default;

FileCache &FileCache::instance() {
    static FileCache cache(AppPath::instance().homeDirPath() + QStringLiteral("/cache/icons"), Limits{});
    return cache;
}

void FileCache::load() {
    QFile file(QDir(_directory).filePath(kIndexName));
    if (!file.open(QIODevice::ReadOnly)) return;
    // An index longer than 4 MiB is cut off here; the truncated JSON parses to an empty object,
    // and the cache starts with no records.
    const QJsonObject root = QJsonDocument::fromJson(file.read(4 * 1024 * 1024)).object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        const QString name = o.value(QStringLiteral("file")).toString();
        // Only names this cache made: anything else could point outside it.
        if (name != fileNameFor(it.key())) continue;
        _index.insert(it.key(), {name, qint64(o.value(QStringLiteral("validUntil")).toDouble()),
                                 qint64(o.value(QStringLiteral("lastUsed")).toDouble())});
    }
}

void FileCache::save() const {
    QJsonObject root;
    for (auto it = _index.begin(); it != _index.end(); ++it)
        root.insert(it.key(), QJsonObject{{QStringLiteral("file"), it->file},
                                          {QStringLiteral("validUntil"), double(it->validUntilMs)},
                                          {QStringLiteral("lastUsed"), double(it->lastUsedMs)}});
    (void)FileExt::safeWriteAsBytes(QDir(_directory).filePath(kIndexName), QJsonDocument(root).toJson());
}

void FileCache::prune() {
    const qint64 now = nowMs();
    bool changed = false;
    for (auto it = _index.begin(); it != _index.end();) {
        const bool gone = !QFile::exists(QDir(_directory).filePath(it->file));
        // The age test is strict: a file last used exactly `keepAfterUse` ago stays. A record
        // whose file has vanished goes too.
        if (gone || now - it->lastUsedMs > _limits.keepAfterUse.count()) {
            QFile::remove(QDir(_directory).filePath(it->file));
            it = _index.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    while (_index.size() > _limits.maxFiles) {
        // Each pass scans the whole index for the smallest last use. With a limit of 200 and 203
        // records, three passes drop the three oldest.
        auto oldest = std::min_element(_index.begin(), _index.end(),
                                       [](const Record &a, const Record &b) { return a.lastUsedMs < b.lastUsedMs; });
        QFile::remove(QDir(_directory).filePath(oldest->file));
        _index.erase(oldest);
        changed = true;
    }
    if (changed) save();
}

std::optional<FileCache::Entry> FileCache::fileFromCache(const QString &url) {
    auto it = _index.find(url);
    if (it == _index.end()) return std::nullopt;
    const QString path = QDir(_directory).filePath(it->file);
    if (!QFile::exists(path)) {
        _index.erase(it);
        save();
        return std::nullopt;
    }
    // A hit changes the eviction order, so it is saved at once and survives a restart.
    it->lastUsedMs = nowMs();
    save();
    return Entry{path, QDateTime::fromMSecsSinceEpoch(it->validUntilMs, Qt::UTC)};
}

// The address is taken by value because it is needed again after the coroutine has been suspended.
QCoro::Task<std::optional<FileCache::Entry>> FileCache::downloadFile(QString url) {
    const QUrl address(url);
    if (!address.isValid() || (address.scheme() != u"http" && address.scheme() != u"https")) co_return std::nullopt;
    // One signal reaches every waiting download but frees a single slot, so each waiter must test
    // the count again.
    while (_activeDownloads >= _limits.maxDownloads) {
        auto freed = qCoro(this, &FileCache::downloadSlotFreed);
        co_await freed;
    }
    ++_activeDownloads;
    GetOptions options;
    options.limit = _limits.downloadLimit;
    options.maxBodyBytes = _limits.maxFileBytes;
    auto request = _http->get(address, options);
    const HttpOutcome outcome = co_await request;
    // The slot is given back before the outcome is looked at, so failed downloads free theirs too.
    // The count drops before the signal, because a waiter tests it on waking.
    --_activeDownloads;
    Q_EMIT downloadSlotFreed();
    if (!outcome.ok()) co_return std::nullopt;

    const QString name = fileNameFor(url);
    const QString path = QDir(_directory).filePath(name);
    if (!FileExt::safeWriteAsBytes(path, outcome.response.body)) co_return std::nullopt;
    const qint64 now = nowMs();
    _index.insert(url, {name, now + _limits.validity.count(), now});
    prune();
    // prune() saves only when it dropped something, so the new record needs its own save.
    save();
    co_return Entry{path, QDateTime::fromMSecsSinceEpoch(now + _limits.validity.count(), Qt::UTC)};
}

#include "moc_file_cache.cpp"
