#include "widgets/file_cache.h"
#include "widgets/image_cache_loader.h"

#include "support/fake_clock.h"
#include "support/task_await.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A loopback web server that answers every GET with the body set for its
// path (404 for others) and counts the requests.
class IconServer {
public:
    IconServer() {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = _server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    _buffer[s] += s->readAll();
                    if (!_buffer[s].contains("\r\n\r\n")) return;
                    const QByteArray path = _buffer[s].split(' ').value(1);
                    ++requests;
                    const bool known = bodies.contains(path);
                    const QByteArray body = bodies.value(path);
                    s->write((known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                             QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const char *path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(QString::fromLatin1(path));
    }
    QHash<QByteArray, QByteArray> bodies;
    int requests = 0;

private:
    QTcpServer _server;
    QHash<QTcpSocket *, QByteArray> _buffer;
};

class FileCacheTest : public ::testing::Test {
protected:
    pelko::testing::FakeClock clock;
    pelko::testing::TempDir temp;
    const QString root = QString::fromStdString(temp.path().string());
    IconServer server;

    std::optional<FileCache::Entry> download(FileCache &cache, const QString &url) {
        auto task = cache.downloadFile(url);
        return awaitTask(task);
    }
};

TEST_F(FileCacheTest, DownloadIsKeptAcrossInstancesWithItsValidity) {
    server.bodies.insert("/a.png", "png-bytes");
    const QString url = server.url("/a.png");
    {
        FileCache cache(root, {.validity = 1h});
        const auto entry = download(cache, url);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->validUntil, clock.now().addSecs(3600));
        // The file name is the address's digest, inside the cache folder.
        EXPECT_TRUE(entry->path.startsWith(root + u'/'));
        EXPECT_FALSE(entry->path.contains(u"a.png"));
    }
    FileCache reopened(root, {});
    const auto cached = reopened.fileFromCache(url);
    ASSERT_TRUE(cached);
    QFile file(cached->path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "png-bytes");
    EXPECT_EQ(server.requests, 1);
}

TEST_F(FileCacheTest, FailedOrRefusedDownloadsStoreNothing) {
    FileCache cache(root, {});
    EXPECT_FALSE(download(cache, server.url("/missing.png")));
    EXPECT_EQ(server.requests, 1);
    // Only web addresses are fetched: a local path is never read through the cache.
    EXPECT_FALSE(download(cache, QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(download(cache, QString()));
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(cache.size(), 0);
}

// Beyond the file limit the least recently used file goes; a file unused for
// longer than the keep time is dropped when the cache opens.
TEST_F(FileCacheTest, EvictsLeastRecentlyUsedAndLongUnused) {
    for (const char *p : {"/1", "/2", "/3"}) server.bodies.insert(p, p);
    FileCache cache(root, {.keepAfterUse = 24h, .maxFiles = 2});
    ASSERT_TRUE(download(cache, server.url("/1")));
    clock.advance(1s);
    ASSERT_TRUE(download(cache, server.url("/2")));
    clock.advance(1s);
    ASSERT_TRUE(cache.fileFromCache(server.url("/1")));  // now /2 is the oldest use
    clock.advance(1s);
    ASSERT_TRUE(download(cache, server.url("/3")));
    EXPECT_EQ(cache.size(), 2);
    EXPECT_TRUE(cache.fileFromCache(server.url("/1")));
    EXPECT_FALSE(cache.fileFromCache(server.url("/2")));
    EXPECT_EQ(QDir(root).entryList(QDir::Files).size(), 3);  // two files and the index

    clock.advance(25h);
    FileCache later(root, {.keepAfterUse = 24h, .maxFiles = 2});
    EXPECT_EQ(later.size(), 0);
    EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList{QStringLiteral("index.json")});
}

// An index entry naming any other file (a tampered index) is ignored, so the
// cache never hands out or deletes a path it did not make.
TEST_F(FileCacheTest, IgnoresIndexEntriesItDidNotMake) {
    QFile index(QDir(root).filePath(QStringLiteral("index.json")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(R"({"http://x/a.png": {"file": "../../outside", "validUntil": 1e15, "lastUsed": 1e15}})");
    index.close();
    FileCache cache(root, {});
    EXPECT_EQ(cache.size(), 0);
    EXPECT_FALSE(cache.fileFromCache(QStringLiteral("http://x/a.png")));
}

// A valid copy is shown without a request; a stale one is shown at once and
// replaced by the download.
TEST_F(FileCacheTest, LoaderShowsCacheFirstAndRefreshesStaleCopies) {
    server.bodies.insert("/i.svg", "<svg/>");
    const QString url = server.url("/i.svg");
    FileCache cache(root, {.validity = 1h});
    ASSERT_TRUE(download(cache, url));
    ASSERT_EQ(server.requests, 1);

    ImageCacheLoader fresh;
    fresh.setCache(&cache);
    fresh.setUrl(url);
    fresh.componentComplete();
    EXPECT_TRUE(fresh.file().startsWith(u"file://"));
    EXPECT_TRUE(fresh.isSvg());
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests, 1);

    clock.advance(2h);
    ImageCacheLoader stale;
    stale.setCache(&cache);
    stale.setUrl(url);
    QSignalSpy changed(&stale, &ImageCacheLoader::fileChanged);
    stale.componentComplete();
    EXPECT_EQ(stale.file(), fresh.file());
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(spinUntil([&] { return cache.fileFromCache(url)->validUntil > clock.now(); }));
    EXPECT_EQ(server.requests, 2);
    // Later address changes are not followed.
    stale.setUrl(server.url("/other.png"));
    EXPECT_EQ(stale.url(), url);
}

// A loader destroyed during its download is left alone when it completes.
TEST_F(FileCacheTest, LoaderClosedDuringDownloadIsLeftAlone) {
    server.bodies.insert("/late.png", "x");
    FileCache cache(root, {});
    auto loader = std::make_unique<ImageCacheLoader>();
    loader->setCache(&cache);
    loader->setUrl(server.url("/late.png"));
    loader->componentComplete();
    loader.reset();
    ASSERT_TRUE(spinUntil([&] { return cache.size() == 1; }));
}

}  // namespace
