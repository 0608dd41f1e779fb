#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class HttpClient;

// A persistent cache of downloaded files, keyed by their address. Each file
// carries a validity time; a file unused for `keepAfterUse` is dropped, and
// beyond `maxFiles` the least recently used go first. File names are digests
// of the address, so a remote address never picks a path.
class FileCache : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileCache)

public:
    struct Limits {
        std::chrono::milliseconds validity = std::chrono::hours(24 * 7);
        std::chrono::milliseconds keepAfterUse = std::chrono::hours(24 * 30);
        int maxFiles = 200;
        int maxDownloads = 10;
        qint64 maxFileBytes = 8 * 1024 * 1024;
        std::chrono::milliseconds downloadLimit = std::chrono::seconds(30);
    };
    struct Entry {
        QString path;
        QDateTime validUntil;
    };

    FileCache(QString directory, Limits limits, QObject *parent = nullptr);
    ~FileCache() override;

    // The process-wide cache of downloaded icons.
    static FileCache &instance();

    // The cached file of `url`, valid or not; marks it used.
    [[nodiscard]] std::optional<Entry> fileFromCache(const QString &url);
    // Downloads `url` into the cache; nothing when the download failed.
    QCoro::Task<std::optional<Entry>> downloadFile(QString url);

    [[nodiscard]] int size() const { return int(_index.size()); }
    [[nodiscard]] QString directory() const { return _directory; }

Q_SIGNALS:
    void downloadSlotFreed();

private:
    struct Record {
        QString file;  // name inside the directory
        qint64 validUntilMs = 0;
        qint64 lastUsedMs = 0;
    };
    void load();
    void save() const;
    void prune();

    QString _directory;
    Limits _limits;
    QHash<QString, Record> _index;
    std::unique_ptr<HttpClient> _http;
    int _activeDownloads = 0;
};
